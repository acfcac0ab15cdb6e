/*
 * Shows a message that fits the reason a name was refused and offers the stored name for editing.
 * The dialog type decides everything: the message, the label, the length limit, the configuration
 * key, and whether the user is asked if the new name should be kept. Accepting the dialog triggers
 * saveContent, while getContent gives the text to the caller.
 */
#include "gui/qt/dialogs/changecontentdialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_changeContentDialog.h"

namespace {

constexpr int MaxNickLength = 12;
constexpr int MaxGameNameLength = 48;

// Relies on the order of the enum: the nick types 0 to 2 come before the game name types 3 and 4.
// A new nick type placed after NET_NICK_INVALID would be taken for a game name.
bool isNickType(changeContentDialogImpl::DialogType type)
{
    return type <= changeContentDialogImpl::NET_NICK_INVALID;
}

} // namespace

changeContentDialogImpl::changeContentDialogImpl(QWidget *parent, ConfigFile *c, DialogType t)
    : QDialog(parent)
    , ui(std::make_unique<Ui::changeContentDialog>())
    , config(c)
    , type(t)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);

    QString message;
    switch (type) {
    case CONFIG_NICK_IS_DEFAULT:
        message = tr("You cannot join Internet-Game-Lobby with \"Human Player\" as nickname.\nPlease choose another one.");
        break;
    case NET_NICK_IN_USE:
        message = tr("Your player name is already used by another player.\nPlease choose a different name.");
        break;
    case NET_NICK_INVALID:
        message = tr("The player name is too short, too long or invalid. Please choose another one.");
        break;
    case NET_GAME_NAME_FORBIDDEN:
        message = tr("There is a forbidden word in your chosen game name.\nPlease choose another one!");
        break;
    case NET_GAME_NAME_IN_USE:
        message = tr("There is already a game with your chosen game name.\nPlease choose another one!");
        break;
    }
    ui->label_Message->setText(message);
    const bool nick = isNickType(type);
    ui->label_lineLabel->setText(nick ? tr("Nick name:") : tr("Game name:"));
    ui->lineEdit->setMaxLength(nick ? MaxNickLength : MaxGameNameLength);
    // The limit is already set, so a longer stored name is cut to 12 or 48 characters.
    ui->lineEdit->setText(QString::fromStdString(config->readConfigString(nick ? "MyName" : "InternetGameName")));
    // This type is stored without asking, so the check box has no use and the dialog shrinks by 20
    // pixels.
    if (type == CONFIG_NICK_IS_DEFAULT) {
        ui->checkBox->hide();
        setGeometry(x(), y(), width(), height() - 20);
    }

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &changeContentDialogImpl::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &changeContentDialogImpl::reject);
    // QDialog emits accepted only for an accepted result, so cancelling stores nothing.
    connect(this, &QDialog::accepted, this, &changeContentDialogImpl::saveContent);
}

changeContentDialogImpl::~changeContentDialogImpl() = default;

QString changeContentDialogImpl::getContent() const
{
    return ui->lineEdit->text();
}

void changeContentDialogImpl::saveContent()
{
    const std::string text = ui->lineEdit->text().toStdString();
    // Type 0 always replaces "MyName"; types 1 and 2 do so only with the box checked. Types 3 and
    // 4 write "InternetGameName" under the same condition.
    if (type == CONFIG_NICK_IS_DEFAULT || (isNickType(type) && ui->checkBox->isChecked()))
        config->writeConfigString("MyName", text);
    else if (!isNickType(type) && ui->checkBox->isChecked())
        config->writeConfigString("InternetGameName", text);
    config->writeBuffer();
}
