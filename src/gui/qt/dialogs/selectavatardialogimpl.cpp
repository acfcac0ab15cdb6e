#include "gui/qt/dialogs/selectavatardialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_selectAvatarDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Built-in avatars live in two folders of the data folder; the list item keeps the path.
const char *const AvatarFolders[] = {"gfx/avatars/default/people/", "gfx/avatars/default/misc/"};
constexpr int PathRole = Qt::UserRole;

} // namespace

selectAvatarDialogImpl::selectAvatarDialogImpl(QWidget *parent, ConfigFile *config)
    : QDialog(parent)
    , ui(std::make_unique<Ui::selectAvatarDialog>())
    , myConfig(config)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    if (myConfig)
        myAppDataPath = QString::fromUtf8(myConfig->readConfigString("AppDataDir").c_str());

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &selectAvatarDialogImpl::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &selectAvatarDialogImpl::reject);
    connect(ui->listWidget_defaultAvatars, &QListWidget::itemDoubleClicked, this, &selectAvatarDialogImpl::accept);
    connect(ui->pushButton_openExternalAvatar, &QPushButton::clicked, this, &selectAvatarDialogImpl::setExternalAvatar);
}

selectAvatarDialogImpl::~selectAvatarDialogImpl() = default;

int selectAvatarDialogImpl::exec()
{
    ui->lineEdit_externalAvatarPath->clear();
    refreshAvatarsList();
    return QDialog::exec();
}

void selectAvatarDialogImpl::refreshAvatarsList()
{
    ui->listWidget_defaultAvatars->clear();
    for (const char *folder : AvatarFolders) {
        const QDir dir(myAppDataPath + QLatin1String(folder));
        for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
            auto *item = new QListWidgetItem(QIcon(file.filePath()), QString(), ui->listWidget_defaultAvatars);
            item->setData(PathRole, file.filePath());
            item->setToolTip(file.fileName());
        }
    }
}

void selectAvatarDialogImpl::setExternalAvatar()
{
    const QString file = QFileDialog::getOpenFileName(this, tr("Please select your avatar picture"), QDir::homePath(),
                                                      tr("Images (*.png)"));
    if (!file.isEmpty())
        ui->lineEdit_externalAvatarPath->setText(file);
}

QString selectAvatarDialogImpl::getAvatarLink() const
{
    if (ui->radioButton_useDefaultAvatar->isChecked()) {
        const QList<QListWidgetItem *> selected = ui->listWidget_defaultAvatars->selectedItems();
        return selected.size() == 1 ? selected.first()->data(PathRole).toString() : QString();
    }
    return QFileInfo::exists(ui->lineEdit_externalAvatarPath->text()) ? externalAvatar : QString();
}

void selectAvatarDialogImpl::accept()
{
    settingsCorrect = true;
    if (ui->radioButton_useDefaultAvatar->isChecked()) {
        if (ui->listWidget_defaultAvatars->selectedItems().size() != 1) {
            MyMessageBox::warning(this, tr("Avatar File Error"), tr("Please select an avatar from the list!"),
                                  QMessageBox::Ok);
            settingsCorrect = false;
        }
    } else {
        const QFileInfo file(ui->lineEdit_externalAvatarPath->text());
        if (ui->lineEdit_externalAvatarPath->text().isEmpty() || !file.exists()) {
            MyMessageBox::warning(this, tr("Avatar File Error"),
                                  tr("The entered avatar picture doesn't exist.\nPlease enter an valid picture!"),
                                  QMessageBox::Ok);
            settingsCorrect = false;
        } else if (file.size() > MaxAvatarFileSize) {
            MyMessageBox::warning(this, tr("Avatar File Error"),
                                  tr("The file size of the chosen picture is too big. (max. 30KB)\nPlease choose a "
                                     "smaller picture!"),
                                  QMessageBox::Ok);
            settingsCorrect = false;
        } else {
            externalAvatar = ui->lineEdit_externalAvatarPath->text();
        }
    }
    if (settingsCorrect)
        QDialog::accept();
}

void selectAvatarDialogImpl::reject()
{
    settingsCorrect = false;
    QDialog::reject();
}
