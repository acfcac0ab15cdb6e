#include "gui/qt/dialogs/serverlistdialogimpl.h"

#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "ui_ServerListDialog.h"

serverListDialogImpl::serverListDialogImpl(startWindowImpl *w, QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ServerListDialog>())
    , config(c)
    , startWindow(w)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &serverListDialogImpl::accept);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &serverListDialogImpl::connectToServer);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &serverListDialogImpl::reject);
    connect(ui->treeWidget_serverList, &QTreeWidget::itemDoubleClicked, this, &serverListDialogImpl::connectToServer);
    connect(this, &QDialog::rejected, this, &serverListDialogImpl::closeNetworkClient);
}

serverListDialogImpl::~serverListDialogImpl() = default;

std::shared_ptr<Session> serverListDialogImpl::session() const
{
    if (mySession)
        return mySession;
    return startWindow ? startWindow->getSession() : nullptr;
}

int serverListDialogImpl::exec()
{
    return QDialog::exec();
}

void serverListDialogImpl::clearList()
{
    ui->treeWidget_serverList->clear();
}

ServerInfo serverListDialogImpl::serverInfo(unsigned serverId) const
{
    const std::shared_ptr<Session> s = session();
    return s ? s->getClientServerInfo(serverId) : ServerInfo();
}

void serverListDialogImpl::selectServer(unsigned serverId)
{
    if (const std::shared_ptr<Session> s = session())
        s->selectServer(serverId);
}

void serverListDialogImpl::addServerItem(unsigned serverId)
{
    const ServerInfo info = serverInfo(serverId);
    auto *item = new QTreeWidgetItem(ui->treeWidget_serverList);
    item->setText(0, QString::fromStdString(info.name));
    item->setData(0, Qt::UserRole, serverId);
    item->setText(1, QString::fromStdString(info.country));
    ui->treeWidget_serverList->resizeColumnToContents(0);
    ui->treeWidget_serverList->setCurrentItem(ui->treeWidget_serverList->topLevelItem(0));
}

void serverListDialogImpl::connectToServer()
{
    if (QTreeWidgetItem *current = ui->treeWidget_serverList->currentItem())
        selectServer(current->data(0, Qt::UserRole).toUInt());
    // Hidden rather than accepted or rejected: the client keeps running.
    hide();
}

void serverListDialogImpl::closeNetworkClient()
{
    if (const std::shared_ptr<Session> s = session())
        s->terminateNetworkClient();
    if (connectDialog)
        connectDialog->reject();
}
