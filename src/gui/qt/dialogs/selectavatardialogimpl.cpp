#include "gui/qt/dialogs/selectavatardialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "net/avatarmanager.h"
#include "ui_selectAvatarDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace {

const char PeopleFolder[] = "gfx/avatars/default/people/";
const char MiscFolder[] = "gfx/avatars/default/misc/";
// The ordered list that the data folder's generator writes beside the pictures: the order
// of the chooser and of its numbers, the same in every run.
const char AvatarListFile[] = "gfx/avatars/default/avatarlist.txt";

} // namespace

selectAvatarDialogImpl::selectAvatarDialogImpl(QWidget *parent, ConfigFile *config)
    : QDialog(parent)
    , ui(std::make_unique<Ui::selectAvatarDialog>())
    , myConfig(config)
    , fileDialog([](QWidget *p, const QString &title, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(p, title, folder, filter);
    })
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);
    if (myConfig)
        myAppDataPath = QString::fromStdString(myConfig->readConfigString("AppDataDir"));
    ui->pushButton_OpenAvatarFile->setIcon(QIcon(myAppDataPath + QStringLiteral("gfx/gui/misc/fileopen16.png")));
    ui->listWidget->setViewMode(QListView::IconMode);
    ui->listWidget->setIconSize(QSize(50, 50));
    ui->listWidget->setSpacing(20);
    ui->listWidget->setDragEnabled(false);
    ui->listWidget->setResizeMode(QListView::Adjust);

    QFile list(myAppDataPath + QLatin1String(AvatarListFile));
    if (list.open(QIODevice::ReadOnly)) {
        const QStringList entries = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &entry : entries) {
            const QString rel = entry.trimmed();
            if (rel.startsWith(QLatin1String(PeopleFolder)))
                peopleList << myAppDataPath + rel;
            else if (rel.startsWith(QLatin1String(MiscFolder)))
                miscList << myAppDataPath + rel;
        }
    }

    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &selectAvatarDialogImpl::reject);
    connect(ui->groupBox, &QGroupBox::toggled, ui->listWidget, &QWidget::setEnabled);
    connect(ui->groupBox, &QGroupBox::toggled, ui->comboBox_avatarViewCategorie, &QWidget::setEnabled);
    connect(ui->groupBox_2, &QGroupBox::toggled, ui->lineEdit, &QWidget::setEnabled);
    connect(ui->groupBox_2, &QGroupBox::toggled, ui->pushButton_OpenAvatarFile, &QWidget::setEnabled);
    connect(ui->groupBox, &QGroupBox::toggled, this, &selectAvatarDialogImpl::toggleGroupBox1);
    connect(ui->groupBox_2, &QGroupBox::toggled, this, &selectAvatarDialogImpl::toggleGroupBox2);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &selectAvatarDialogImpl::isAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &selectAvatarDialogImpl::isRejected);
    connect(ui->pushButton_OpenAvatarFile, &QPushButton::clicked, this, &selectAvatarDialogImpl::setExternalAvatar);
    connect(ui->listWidget, &QListWidget::doubleClicked, this, &selectAvatarDialogImpl::isAccepted);
    connect(ui->comboBox_avatarViewCategorie, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &selectAvatarDialogImpl::refreshAvatarView);
    refreshAvatarView();
}

selectAvatarDialogImpl::~selectAvatarDialogImpl() = default;

int selectAvatarDialogImpl::exec()
{
    ui->lineEdit->clear();
    refreshAvatarView();
    return QDialog::exec();
}

void selectAvatarDialogImpl::refreshAvatarView()
{
    ui->listWidget->clear();
    const int category = ui->comboBox_avatarViewCategorie->currentIndex();
    const QStringList *files = category == 0 ? &peopleList : category == 1 ? &miscList : nullptr;
    if (!files)
        return;
    int number = 0;
    for (const QString &file : *files) {
        const QPixmap picture(file);
        const QIcon icon(picture.isNull() ? QPixmap()
                                          : picture.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        new MyAvatarListItem(icon, QStringLiteral("No. ") + QString::number(++number), ui->listWidget, file);
    }
}

void selectAvatarDialogImpl::toggleGroupBox1(bool checked)
{
    if (checked)
        ui->groupBox_2->setChecked(false);
}

void selectAvatarDialogImpl::toggleGroupBox2(bool checked)
{
    if (checked)
        ui->groupBox->setChecked(false);
}

void selectAvatarDialogImpl::setExternalAvatar()
{
    if (fileDialogFolder.isEmpty())
        fileDialogFolder = QDir::homePath();
    const QString file =
        fileDialog(this, tr("Select external avatar picture"), fileDialogFolder, tr("Images (*.png *.jpg *.gif)"));
    if (file.isEmpty())
        return;
    ui->lineEdit->setText(file);
    fileDialogFolder = file;
}

QString selectAvatarDialogImpl::checkExternalFile(const QString &path) const
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return tr("The entered avatar picture doesn't exist.\nPlease enter an valid picture!");
    if (file.size() > MaxAvatarFileSize)
        return tr("The file size of the chosen picture is too big. (max. 30KB)\nPlease choose a smaller picture!");
    // The avatar goes to other players, who take it by its type: only a real picture of a
    // type the avatar store knows is accepted.
    const AvatarFileType type = AvatarManager::GetAvatarFileType(path.toStdString());
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const bool formatMatches = (type == AvatarFileTypePng && format == "png") ||
                               (type == AvatarFileTypeJpg && format == "jpeg") ||
                               (type == AvatarFileTypeGif && format == "gif");
    if (!formatMatches || !reader.canRead())
        return tr("The chosen file is not a PNG, JPEG or GIF picture.\nPlease choose another picture!");
    return QString();
}

void selectAvatarDialogImpl::warn(const QString &text)
{
    MyMessageBox::warning(this, tr("Avatar File Error"), text, QMessageBox::Ok);
}

void selectAvatarDialogImpl::isAccepted()
{
    settingsCorrect = true;
    if (ui->groupBox->isChecked()) {
        if (ui->listWidget->selectedItems().isEmpty()) {
            warn(tr("Please select an avatar from the list!"));
            settingsCorrect = false;
        }
    } else if (ui->groupBox_2->isChecked()) {
        const QString problem = checkExternalFile(ui->lineEdit->text());
        if (problem.isEmpty()) {
            externalAvatar = ui->lineEdit->text();
        } else {
            warn(problem);
            settingsCorrect = false;
            externalAvatar.clear();
        }
    }
    if (settingsCorrect)
        QDialog::accept();
}

void selectAvatarDialogImpl::isRejected()
{
    settingsCorrect = false;
}

void selectAvatarDialogImpl::reject()
{
    settingsCorrect = false;
    QDialog::reject();
}

QString selectAvatarDialogImpl::getAvatarLink() const
{
    if (ui->groupBox->isChecked()) {
        const QList<QListWidgetItem *> selected = ui->listWidget->selectedItems();
        if (selected.size() != 1 || selected.first()->type() != MyAvatarListItem::ItemType)
            return QString();
        return static_cast<MyAvatarListItem *>(selected.first())->getMyLink();
    }
    if (ui->groupBox_2->isChecked() && QFileInfo::exists(ui->lineEdit->text()))
        return externalAvatar;
    return QString();
}
