/*
 * Drives the internet login dialog through registered and guest logins and checks what each leaves
 * in the configuration file. One dialog object is run several times within a test, so a later run
 * shows whether it takes up what the earlier one stored. Results are read through a second
 * ConfigFile, which tells apart what reached the disk from what the dialog's own config merely
 * holds in memory.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/internetgamelogindialogimpl.h"
#include "support/tempconfighome.h"
#include "ui_internetGameLoginDialog.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

class LoginDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        // Written before the dialog is built, so that a registered login has a name to offer.
        config->writeConfigString("MyName", "Ann");
        dialog = std::make_unique<internetGameLoginDialogImpl>(nullptr, config.get());
    }
    Ui::internetGameLoginDialog &ui() { return dialog->form(); }
    int run(std::function<void()> user) { return runner.run(dialog.get(), std::move(user)); }
    // Each call makes a new reader. An object obtained earlier does not follow later writes, so a
    // test must fetch another one after the next run.
    std::unique_ptr<ConfigFile> onDisk() const { return std::make_unique<ConfigFile>("tavolex_gui_tests", false); }
    // Gives the raw bytes of the config file, or an empty array if it cannot be opened.
    QByteArray fileBytes() const
    {
        QFile f(QString::fromStdString(config->getConfigFileName()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<internetGameLoginDialogImpl> dialog;
    DialogRunner runner;
};

TEST_F(LoginDialogTest, RegisteredLoginNeedsNameAndPasswordAndRemembersItAsAsked)
{
    // Characters outside ASCII show that the encoding survives the round trip: these 9 characters
    // are 13 bytes in UTF-8 and 20 characters in Base64.
    const QString password = QString::fromUtf8("pässwörd€");
    const int result = run([&] {
        EXPECT_TRUE(ui().groupBox_reguser->isChecked());
        EXPECT_EQ(ui().lineEdit_username->text(), "Ann");
        EXPECT_FALSE(ui().pushButton_login->isEnabled());
        ui().lineEdit_password->setText(password);
        // QLineEdit sends textEdited only for edits by the user, not for setText, so the signal is
        // emitted by hand to make the dialog check its fields again.
        emit ui().lineEdit_password->textEdited(password);
        EXPECT_TRUE(ui().pushButton_login->isEnabled());
        ui().lineEdit_username->clear();
        emit ui().lineEdit_username->textEdited(QString());
        EXPECT_FALSE(ui().pushButton_login->isEnabled());
        ui().lineEdit_username->setText("Bea");
        emit ui().lineEdit_username->textEdited("Bea");
        ui().checkBox_rememberPassword->setChecked(true);
        ui().pushButton_login->click();
    });
    ASSERT_EQ(result, QDialog::Accepted);
    auto file = onDisk();
    EXPECT_EQ(file->readConfigInt("InternetLoginMode"), 0);
    EXPECT_EQ(file->readConfigString("MyName"), "Bea");
    EXPECT_EQ(file->readConfigInt("InternetSavePassword"), 1);
    // The stored form is Base64 over the UTF-8 bytes, which is an encoding and not encryption.
    EXPECT_EQ(file->readConfigString("InternetLoginPassword"), password.toUtf8().toBase64().toStdString());
    EXPECT_FALSE(fileBytes().contains(password.toUtf8())); // never as plain text

    // The next run offers the remembered password, unchanged.
    run([&] {
        EXPECT_TRUE(ui().checkBox_rememberPassword->isChecked());
        EXPECT_EQ(ui().lineEdit_password->text(), password);
        EXPECT_TRUE(ui().pushButton_login->isEnabled());
        // No longer remembered: the stored password goes too.
        ui().checkBox_rememberPassword->setChecked(false);
        ui().pushButton_login->click();
    });
    file = onDisk();
    EXPECT_EQ(file->readConfigInt("InternetSavePassword"), 0);
    // Clearing the tick must empty the stored password as well as reset the flag, or the next run
    // would still offer it.
    EXPECT_EQ(file->readConfigString("InternetLoginPassword"), "");
    run([&] {
        EXPECT_TRUE(ui().lineEdit_password->text().isEmpty());
        ui().pushButton_cancel->click();
    });
}

TEST_F(LoginDialogTest, GuestLoginTakesAGuestNameAndKeepsTheRegisteredOne)
{
    const int result = run([&] {
        ui().checkBox_guest->setChecked(true);
        EXPECT_FALSE(ui().groupBox_reguser->isChecked());
        // The name field is emptied for a guest, yet login stays possible, because a guest needs
        // neither name nor password.
        EXPECT_TRUE(ui().lineEdit_username->text().isEmpty());
        EXPECT_TRUE(ui().pushButton_login->isEnabled());
        // Switching back offers the name typed before the switch.
        ui().groupBox_reguser->setChecked(true);
        EXPECT_FALSE(ui().checkBox_guest->isChecked());
        EXPECT_EQ(ui().lineEdit_username->text(), "Ann");
        ui().checkBox_guest->setChecked(true);
        ui().pushButton_login->click();
    });
    ASSERT_EQ(result, QDialog::Accepted);
    auto file = onDisk();
    EXPECT_EQ(file->readConfigInt("InternetLoginMode"), 1);
    // The guest name takes over MyName, so the registered name has to be kept under a key of its
    // own.
    EXPECT_EQ(file->readConfigString("MyRememberedNameDuringGuestLogin"), "Ann");
    const QString guest = QString::fromStdString(file->readConfigString("MyName"));
    // The anchors demand exactly five digits after the prefix: Guest04217 would pass, Guest421
    // would not.
    EXPECT_TRUE(QRegularExpression("^Guest\\d{5}$").match(guest).hasMatch()) << guest.toStdString();
    EXPECT_NE(guest, "Guest00000");

    // The next run starts as a guest; going back to a registered login offers "Ann", not
    // the guest name.
    run([&] {
        EXPECT_TRUE(ui().checkBox_guest->isChecked());
        EXPECT_TRUE(ui().pushButton_login->isEnabled());
        ui().groupBox_reguser->setChecked(true);
        EXPECT_EQ(ui().lineEdit_username->text(), "Ann");
        ui().pushButton_cancel->click();
    });
    // Cancel writes nothing of the run (the guest switch had written its name at once).
    EXPECT_EQ(onDisk()->readConfigInt("InternetLoginMode"), 1);
}

} // namespace
