/*
 * Lets the user choose between a registered login, held in a checkable group box, and a guest
 * login, held in a check box. The toggled slots of the two widgets switch each other, so that one
 * of them is on at a time. exec() fills the form from the configuration, the slots refill or clear
 * it when the choice changes, and accept() writes the result back. The configuration is the state
 * that lasts between runs.
 */
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"

#include "core/configfile.h"
#include "core/tools.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_internetGameLoginDialog.h"

#include <QByteArray>

namespace {

// The configuration strings are UTF-8, as toStdString() writes them in accept(), so names beyond
// ASCII survive the round trip.
QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

internetGameLoginDialogImpl::internetGameLoginDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::internetGameLoginDialog>())
    , config(c)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);
    ui->label_createAnAccount->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                           .arg(QString::fromLatin1(AccountPageUrl), tr("Create new user account")));

    connect(ui->groupBox_reguser, &QGroupBox::toggled, this, &internetGameLoginDialogImpl::regUserToggled);
    connect(ui->checkBox_guest, &QCheckBox::toggled, this, &internetGameLoginDialogImpl::guestUserToggled);
    connect(ui->lineEdit_password, &QLineEdit::textEdited, this, &internetGameLoginDialogImpl::okButtonCheck);
    connect(ui->lineEdit_username, &QLineEdit::textEdited, this, &internetGameLoginDialogImpl::okButtonCheck);
    connect(ui->pushButton_login, &QPushButton::clicked, this, &internetGameLoginDialogImpl::accept);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &internetGameLoginDialogImpl::reject);
}

internetGameLoginDialogImpl::~internetGameLoginDialogImpl() = default;

// Undoes the encoding of accept(), which stores the Base64 form of the password's UTF-8 bytes. The
// two must change together.
void internetGameLoginDialogImpl::fillRememberedPassword()
{
    if (config->readConfigInt("InternetSavePassword")) {
        ui->checkBox_rememberPassword->setChecked(true);
        const QByteArray stored = QByteArray::fromStdString(config->readConfigString("InternetLoginPassword"));
        ui->lineEdit_password->setText(QString::fromUtf8(QByteArray::fromBase64(stored)));
    } else {
        ui->checkBox_rememberPassword->setChecked(false);
        ui->lineEdit_password->clear();
    }
}

int internetGameLoginDialogImpl::exec()
{
    if (config->readConfigInt("InternetLoginMode")) {
        ui->checkBox_guest->setChecked(true);
    } else {
        ui->groupBox_reguser->setChecked(true);
        // Set after the group box is checked: if that changes its state, regUserToggled() runs
        // first and may enter the remembered name. If the state does not change, no signal comes,
        // and these lines are what fills the fields.
        ui->lineEdit_username->setText(fromUtf8(config->readConfigString("MyName")));
        fillRememberedPassword();
    }
    okButtonCheck();
    if (ui->groupBox_reguser->isChecked() && !ui->checkBox_rememberPassword->isChecked() &&
        ui->lineEdit_password->text().isEmpty())
        ui->lineEdit_password->setFocus();
    return QDialog::exec();
}

void internetGameLoginDialogImpl::regUserToggled(bool checked)
{
    if (checked) {
        const QString remembered = fromUtf8(config->readConfigString("MyRememberedNameDuringGuestLogin"));
        // After a guest login "MyName" holds the random guest name, so the name saved when
        // switching to guest comes first.
        ui->lineEdit_username->setText(remembered.isEmpty() ? fromUtf8(config->readConfigString("MyName")) : remembered);
        fillRememberedPassword();
    }
    // setChecked() emits toggled only on a real change, which ends the mutual calls with
    // guestUserToggled().
    ui->checkBox_guest->setChecked(!checked);
    okButtonCheck();
}

void internetGameLoginDialogImpl::guestUserToggled(bool checked)
{
    if (checked) {
        // The name must be saved before the field is cleared below. An empty field does not
        // overwrite a name remembered earlier.
        if (!ui->lineEdit_username->text().isEmpty())
            config->writeConfigString("MyRememberedNameDuringGuestLogin", ui->lineEdit_username->text().toStdString());
        ui->checkBox_rememberPassword->setChecked(false);
        ui->lineEdit_password->clear();
        ui->lineEdit_username->clear();
        // Written at once, so the remembered name is kept even if the dialog is then cancelled.
        config->writeBuffer();
    }
    ui->groupBox_reguser->setChecked(!checked);
    okButtonCheck();
}

// A guest can always log in; a registered user needs both fields. textEdited reports typing but
// not setText(), so code that fills the fields has to call this itself.
void internetGameLoginDialogImpl::okButtonCheck()
{
    ui->pushButton_login->setEnabled(!ui->groupBox_reguser->isChecked() ||
                                     (!ui->lineEdit_username->text().isEmpty() &&
                                      !ui->lineEdit_password->text().isEmpty()));
}

void internetGameLoginDialogImpl::clickLoginButton()
{
    // click() does nothing while the button is disabled, so the check of okButtonCheck() holds
    // here too.
    ui->pushButton_login->click();
}

void internetGameLoginDialogImpl::accept()
{
    if (ui->groupBox_reguser->isChecked()) {
        config->writeConfigInt("InternetLoginMode", 0);
        config->writeConfigString("MyName", ui->lineEdit_username->text().toStdString());
        if (ui->checkBox_rememberPassword->isChecked()) {
            config->writeConfigInt("InternetSavePassword", 1);
            config->writeConfigString("InternetLoginPassword",
                                      ui->lineEdit_password->text().toUtf8().toBase64().toStdString());
        } else {
            // A password the user no longer wants remembered does not stay in the file.
            config->writeConfigInt("InternetSavePassword", 0);
            config->writeConfigString("InternetLoginPassword", std::string());
        }
    } else {
        config->writeConfigInt("InternetLoginMode", 1);
        int number = 0;
        Tools::GetRand(1, 99999, 1, &number);
        // Padded to five digits: the number 42 gives "Guest00042".
        config->writeConfigString("MyName", QString::asprintf("Guest%05d", number).toStdString());
    }
    config->writeBuffer();
    QDialog::accept();
}
