/*
 * Shows messages that the user can silence one by one. The configuration keeps a list of "flag,id"
 * entries, where 1 means show and 0 means silenced. prepare() looks up the id and fills the form,
 * exec() or show() displays it, and closing the dialog records a ticked check box. messageList and
 * currentMessageId carry the state from the lookup to that last step.
 */
#include "gui/qt/dialogs/mymessagedialogimpl.h"

#include "core/configfile.h"
#include "ui_myMessageDialog.h"

#include <QLayout>

#include <list>
#include <string>

namespace {
const char *showListKey = "IfInfoMessageShowList";
}

myMessageDialogImpl::myMessageDialogImpl(ConfigFile *c, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::myMessageDialog>())
    , config(c)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &myMessageDialogImpl::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &myMessageDialogImpl::reject);
}

myMessageDialogImpl::~myMessageDialogImpl() = default;

// Compares the whole id field, so the id 1 does not match an entry "1,12". Entries without a comma
// are skipped.
int myMessageDialogImpl::findItem(int id) const
{
    const QString idText = QString::number(id);
    for (int i = 0; i < messageList.size(); ++i) {
        const QStringList parts = messageList.at(i).split(QLatin1Char(','));
        if (parts.size() >= 2 && parts.at(1) == idText)
            return i;
    }
    return -1;
}

bool myMessageDialogImpl::lookUp(int id)
{
    // Read anew each time, so changes made elsewhere to the configuration are seen.
    messageList.clear();
    if (config) {
        for (const std::string &item : config->readConfigStringList(showListKey))
            messageList << QString::fromUtf8(item.c_str());
    }
    const int found = findItem(id);
    if (found >= 0) {
        bool ok = false;
        const int flag = messageList.at(found).split(QLatin1Char(',')).at(0).toInt(&ok);
        // A flag that is not a number counts as silenced.
        return ok && flag != 0;
    }
    // An id seen for the first time is entered as shown: the id 7 adds "1,7". writeConfig() relies
    // on this entry being there.
    messageList << QStringLiteral("1,%1").arg(id);
    storeList();
    return true;
}

void myMessageDialogImpl::storeList()
{
    // The dialog shows or silences the message whatever the write gives.
    if (!config)
        return;
    std::list<std::string> items;
    for (const QString &s : messageList)
        items.push_back(s.toStdString());
    config->writeConfigStringList(showListKey, items);
    config->writeBuffer();
}

// Not a pure query: an unknown id is added to the stored list.
bool myMessageDialogImpl::checkIfMesssageWillBeDisplayed(int id)
{
    return lookUp(id);
}

bool myMessageDialogImpl::prepare(int messageId, const QString &msg, const QString &title, const QPixmap &pix,
                                  QDialogButtonBox::StandardButtons buttons, bool showCheckBox)
{
    ui->checkBox->setVisible(showCheckBox);
    currentMessageId = messageId;
    if (!lookUp(messageId))
        return false;
    setWindowTitle(title);
    // A null pixmap is passed on unscaled, which simply clears the icon of the previous message.
    ui->label_icon->setPixmap(pix.isNull() ? pix : pix.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->label->setText(msg);
    ui->buttonBox->setStandardButtons(buttons);
    // One dialog shows many messages, and a window keeps the size it was first shown at: fit
    // it to this text, so that no line hides behind the check box or the buttons.
    layout()->activate();
    adjustSize();
    return true;
}

int myMessageDialogImpl::exec(int messageId, QString msg, QString title, QPixmap pix,
                              QDialogButtonBox::StandardButtons buttons, bool showCheckBox)
{
    if (!prepare(messageId, msg, title, pix, buttons, showCheckBox))
        return -1;
    return QDialog::exec();
}

void myMessageDialogImpl::show(int messageId, QString msg, QString title, QPixmap pix,
                               QDialogButtonBox::StandardButtons buttons, bool showCheckBox)
{
    if (prepare(messageId, msg, title, pix, buttons, showCheckBox))
        QDialog::show();
}

void myMessageDialogImpl::accept()
{
    writeConfig();
    QDialog::accept();
}

// Closing by refusal stores the tick as well; the answer and the wish not to see the message again
// are independent.
void myMessageDialogImpl::reject()
{
    writeConfig();
    QDialog::reject();
}

void myMessageDialogImpl::writeConfig()
{
    if (!ui->checkBox->isChecked())
        return;
    // For the id 7 the entry "1,7" becomes "0,7" at the same position, and the whole list is
    // written back.
    const int found = findItem(currentMessageId);
    if (found >= 0)
        messageList[found] = QStringLiteral("0,%1").arg(currentMessageId);
    storeList();
}
