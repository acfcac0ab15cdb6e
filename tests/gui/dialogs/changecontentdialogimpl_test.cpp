/*
 * Checks the dialog that asks for another player or game name after the first was refused. Its
 * type decides the message, the config value shown, the length limit and whether the save box
 * appears. The fixture puts both names on disk, runs a new dialog for each answer, and reads the
 * result from disk with a second config object, so a value changed only in memory would be
 * noticed.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/changecontentdialogimpl.h"
#include "support/tempconfighome.h"
#include "ui_changeContentDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ChangeContentDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("MyName", "Human Player");
        config->writeConfigString("InternetGameName", "Old game");
        // Puts the start values on disk, so the later checks compare with a known file.
        config->writeBuffer();
    }
    // Runs a dialog of the type, types `text`, sets the box and closes it with Ok or Cancel.
    void answer(changeContentDialogImpl::DialogType type, const QString &text, bool save, bool ok)
    {
        // Built anew for each answer, so it starts from the names the config holds after the
        // answer before.
        changeContentDialogImpl dialog(nullptr, config.get(), type);
        // Runs the dialog and performs these steps while it is open; the call returns once a
        // button has closed it.
        runner.run(&dialog, [&] {
            dialog.form().lineEdit->setText(text);
            dialog.form().checkBox->setChecked(save);
            dialog.form().buttonBox->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        // Taken after closing, whatever the button was, so a test can see the text even when it
        // wasn't stored.
        edited = dialog.getContent();
    }
    // Opens the config again for each call and so sees only what was really written.
    std::string onDisk(const char *key) const { return ConfigFile("tavolex_gui_tests", false).readConfigString(key); }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    DialogRunner runner;
    QString edited;
};

TEST_F(ChangeContentDialogTest, EachTypeShowsItsReasonFieldAndLimit)
{
    struct Case {
        changeContentDialogImpl::DialogType type;
        const char *message, *label, *value;
        int maxLength;
        bool box;
    };
    // "Human Player" has exactly 12 characters and just fits the limit for nicknames. Game names
    // may have 48. Only the default nickname type hides the box.
    const Case cases[] = {
        {changeContentDialogImpl::CONFIG_NICK_IS_DEFAULT,
         "You cannot join Internet-Game-Lobby with \"Human Player\" as nickname.\nPlease choose another one.",
         "Nick name:", "Human Player", 12, false},
        {changeContentDialogImpl::NET_NICK_IN_USE,
         "Your player name is already used by another player.\nPlease choose a different name.", "Nick name:",
         "Human Player", 12, true},
        {changeContentDialogImpl::NET_NICK_INVALID,
         "The player name is too short, too long or invalid. Please choose another one.", "Nick name:",
         "Human Player", 12, true},
        {changeContentDialogImpl::NET_GAME_NAME_FORBIDDEN,
         "There is a forbidden word in your chosen game name.\nPlease choose another one!", "Game name:", "Old game",
         48, true},
        {changeContentDialogImpl::NET_GAME_NAME_IN_USE,
         "There is already a game with your chosen game name.\nPlease choose another one!", "Game name:", "Old game",
         48, true},
    };
    for (const Case &c : cases) {
        changeContentDialogImpl dialog(nullptr, config.get(), c.type);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(dialog.windowTitle(), "Network Error");
        EXPECT_EQ(dialog.form().label_Message->text(), c.message);
        EXPECT_EQ(dialog.form().label_lineLabel->text(), c.label);
        EXPECT_EQ(dialog.form().lineEdit->text(), c.value);
        EXPECT_EQ(dialog.form().lineEdit->maxLength(), c.maxLength);
        // The dialog is never shown here, so isVisible() would be false for each box. isHidden()
        // tells whether the box itself was hidden.
        EXPECT_EQ(dialog.form().checkBox->isHidden(), !c.box);
    }
}

TEST_F(ChangeContentDialogTest, OkStoresWhatTheTypeAndBoxSay)
{
    // The default nick is always stored, whatever the hidden box says.
    answer(changeContentDialogImpl::CONFIG_NICK_IS_DEFAULT, "Ann", false, true);
    EXPECT_EQ(onDisk("MyName"), "Ann");

    answer(changeContentDialogImpl::NET_NICK_IN_USE, "Bob", true, true);
    EXPECT_EQ(onDisk("MyName"), "Bob");
    // With the box clear the name serves this attempt only: the disk keeps "Bob" while the dialog
    // returns "Cid".
    answer(changeContentDialogImpl::NET_NICK_INVALID, "Cid", false, true);
    EXPECT_EQ(onDisk("MyName"), "Bob");
    EXPECT_EQ(edited, "Cid"); // still there for the retry

    answer(changeContentDialogImpl::NET_GAME_NAME_IN_USE, "New game", true, true);
    EXPECT_EQ(onDisk("InternetGameName"), "New game");
    // A game name type writes its own key and leaves the player name alone.
    EXPECT_EQ(onDisk("MyName"), "Bob");

    // Cancel stores nothing.
    answer(changeContentDialogImpl::NET_GAME_NAME_FORBIDDEN, "Other", true, false);
    // The box was ticked, so it is Cancel alone that kept "Other" from the disk.
    EXPECT_EQ(onDisk("InternetGameName"), "New game");
}

} // namespace
