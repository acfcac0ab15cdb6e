/*
 * Drives the settings dialog through its real widgets and checks what ends up in the
 * configuration. A test writes values into the in-memory configuration, calls prepare() to load
 * them into the form, changes widgets, and calls ok() to validate and store. Results are read from
 * that same object or, through onDisk(), from a second one that loads the file again. Message
 * boxes would block a test, so steps that can raise one run inside answerBoxes(), which answers
 * them and records their text in `boxes`. That record grows until a test clears it.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "support/tempfolder.h"
#include "ui_manualBlindsOrderDialog.h"
#include "ui_selectAvatarDialog.h"
#include "ui_settingsDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Ends with a slash because paths such as "gfx/avatars/default/" are appended to it directly.
const std::string DataDir = std::string(TAVOLEX_BUILD_DATA_DIR) + "/";

// Holds the configuration, the dialog and the replaced system services for one test. GoogleTest
// creates a new fixture object for each test, so neither widget state nor recorded boxes carry
// over from one test to the next.
class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Widgets need an application object, so this comes before anything that could build the
        // dialog.
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", DataDir);
        // Logs go to a temporary folder that exists, so the folder check passes in tests that
        // don't change it.
        config->writeConfigString("LogDir", logs.path() + "/");
    }

    // Built after the test has put its values into the configuration.
    settingsDialogImpl &dialog()
    {
        // The dialog is built on the first call and reused afterwards. Opening it again within a
        // test therefore means calling prepare() on the same object, which is how the tests notice
        // state left over from an earlier opening.
        if (!dlg) {
            avatars = std::make_unique<selectAvatarDialogImpl>(nullptr, config.get());
            dlg = std::make_unique<settingsDialogImpl>(nullptr, config.get(), avatars.get());
            // Both lambdas read the fixture's flags when they are called, not when they are set. A
            // test can flip `ipv6` after the dialog exists and see the effect at the next
            // prepare().
            dlg->setSocketTests([this] { return ipv6; }, [this] { return sctp; });
            // Both file pickers return `chosenFile` at once instead of opening a window. The first
            // one also notes the folder it was asked to start in.
            dlg->setFileDialogs([this](QWidget *, const QString &, const QString &dir, const QString &) {
                                    lastStartFolder = dir;
                                    return chosenFile;
                                },
                                [this](QWidget *, const QString &, const QString &) { return chosenFile; });
        }
        return *dlg;
    }
    Ui::settingsDialog &ui() { return dialog().form(); }

    // Every message box is recorded as "title|text" and answered with `yes` for a Yes/No
    // question, else with its first button; other modal windows go to `nested`.
    void answerBoxes(std::function<void()> step, bool yes = false, std::function<void(QWidget *)> nested = {})
    {
        // The answerer has to exist before step() runs, because a modal window keeps step() from
        // returning until something closes it.
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                boxes.push_back(box->windowTitle() + "|" + box->text());
                // button() returns null when the box has no such button. A box with only OK has
                // neither Yes nor No, so it falls through to its first button; a Yes/No question
                // gets No unless `yes` is set.
                QAbstractButton *button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
                if (!button)
                    button = box->buttons().first();
                button->click();
            } else if (nested) {
                nested(w);
            } else {
                // A modal window that the test gave no handler for is closed, so that the step can
                // go on.
                w->close();
            }
        });
        step();
    }
    // Loading can raise boxes too, for example when a stored first small blind is above the first
    // entry of the manual list, so opening is wrapped just like accepting.
    void prepare() { answerBoxes([this] { dialog().prepareDialog(); }); }
    void ok() { answerBoxes([this] { dialog().isAccepted(); }); }
    // Keeps the part before the first "|": "Blinds Error|some text" becomes "Blinds Error". Meant
    // for tests where the wording of the message doesn't matter.
    std::vector<QString> titles() const
    {
        std::vector<QString> result;
        for (const QString &b : boxes)
            result.push_back(b.section('|', 0, 0));
        return result;
    }

    // The configuration as the file holds it now.
    std::unique_ptr<ConfigFile> onDisk() { return std::make_unique<ConfigFile>("tavolex_gui_tests", false); }

    // The order of these members matters. They are destroyed from last to first, so `dlg` goes
    // before `avatars` and `config`, whose raw pointers it was given, and the temporary folders go
    // after all three.
    TempConfigHome home;
    TempFolder logs;
    TempFolder files;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<selectAvatarDialogImpl> avatars;
    std::unique_ptr<settingsDialogImpl> dlg;
    std::vector<QString> boxes;
    // What the replaced socket tests report. The defaults describe a system with IPv6 and without
    // SCTP.
    bool ipv6 = true;
    bool sctp = false;
    QString chosenFile;
    QString lastStartFolder;
};

const QString SettingsError = "Settings Error";

// ------------------------------------------------------------------ frame and Interface

TEST_F(SettingsDialogTest, OkStoresClampedAndNormalisedValuesAndWritesTheFile)
{
    // Each stored value is out of range or contradicts another one. Port 50 rises to 80, timeout 0
    // to 5, log duration 5000 drops to 3650 and the tool box value 5 to 1. Where two exclusive
    // options are both set, minutes win over hands and the manual order wins over doubling.
    // "de_AT" is reduced to the list entry "de".
    config->writeConfigInt("ServerPort", 50);
    config->writeConfigInt("NetTimeOutPlayerAction", 0);
    config->writeConfigInt("LogStoreDuration", 5000);
    config->writeConfigInt("ShowLeftToolBox", 5);
    config->writeConfigInt("RaiseBlindsAtHands", 1);
    config->writeConfigInt("RaiseBlindsAtMinutes", 1);
    config->writeConfigInt("AlwaysDoubleBlinds", 1);
    config->writeConfigInt("ManualBlindsOrder", 1);
    config->writeConfigInt("SoundVolume", 8);
    config->writeConfigString("Language", "de_AT");
    prepare();
    // The correction already shows in the form after loading, before anything is accepted.
    EXPECT_EQ(ui().spinBox_serverPort->value(), 80);
    EXPECT_EQ(ui().label_soundVolume->text(), "8");
    EXPECT_TRUE(ui().pushButton_editManualBlindsOrder->isEnabled());
    EXPECT_EQ(ui().comboBox_switchLanguage->currentData().toString(), "de");

    ok();
    // The streamed message is evaluated only if the check fails, so front() isn't called on an
    // empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_TRUE(dialog().getSettingsCorrect());
    EXPECT_EQ(dialog().result(), QDialog::Accepted);
    auto file = onDisk();
    EXPECT_EQ(file->readConfigInt("ServerPort"), 80);
    EXPECT_EQ(file->readConfigInt("NetTimeOutPlayerAction"), 5);
    EXPECT_EQ(file->readConfigInt("LogStoreDuration"), 3650);
    EXPECT_EQ(file->readConfigInt("ShowLeftToolBox"), 1);
    EXPECT_EQ(file->readConfigInt("RaiseBlindsAtHands"), 0);
    EXPECT_EQ(file->readConfigInt("RaiseBlindsAtMinutes"), 1);
    EXPECT_EQ(file->readConfigInt("AlwaysDoubleBlinds"), 0);
    EXPECT_EQ(file->readConfigInt("ManualBlindsOrder"), 1);
    EXPECT_EQ(file->readConfigString("Language"), "de");
}

TEST_F(SettingsDialogTest, DarkModeMapsBetweenValueAndItem)
{
    const struct
    {
        int stored;
        QString shown;
        int storedBack;
    } cases[] = {{0, "Light", 0}, {1, "Dark", 1}, {2, "Auto (System)", 2}, {7, "Dark", 1}};
    // One dialog serves all four rounds, so each prepare() must replace the item left by the round
    // before. The value 7 has no item of its own: it shows "Dark" and is stored back as 1.
    for (const auto &c : cases) {
        config->writeConfigInt("DarkMode", c.stored);
        prepare();
        EXPECT_EQ(ui().comboBox_darkMode->currentText(), c.shown) << c.stored;
        ok();
        EXPECT_EQ(config->readConfigInt("DarkMode"), c.storedBack) << c.stored;
    }
}

TEST_F(SettingsDialogTest, LanguageTableAndChangeNotice)
{
    prepare();
    ASSERT_EQ(ui().comboBox_switchLanguage->count(), 29);
    const int ptbr = ui().comboBox_switchLanguage->findData("ptbr");
    // findData() gives -1 for a missing entry, and the index is used for selecting below, so the
    // test stops here in that case.
    ASSERT_GE(ptbr, 0);
    EXPECT_EQ(ui().comboBox_switchLanguage->itemText(ptbr), "Portuguese-Brazilian (português brasileiro)");

    // Choosing a language and back still counts as a change.
    const int before = ui().comboBox_switchLanguage->currentIndex();
    ui().comboBox_switchLanguage->setCurrentIndex(ptbr);
    ui().comboBox_switchLanguage->setCurrentIndex(before);
    // The third change leaves the box on a different language than at the start. Three changes
    // still lead to a single notice, which names the final choice.
    ui().comboBox_switchLanguage->setCurrentIndex(ptbr);
    ok();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Language Changed|You have changed application language to Portuguese-Brazilian (português "
                        "brasileiro).\nPlease restart Tavolex to load new language!");
    EXPECT_EQ(config->readConfigString("Language"), "ptbr");

    // Opening again clears the change: no notice.
    boxes.clear();
    prepare();
    ok();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsDialogTest, LanguageOutsideTheListShowsEnglishAndIsKeptUntilTheUserPicks)
{
    // What a first start stores under a "C" or "POSIX" locale, a locale without a language of
    // the list, and nothing.
    const QString stored[] = {QLocale::c().name(), "POSIX", "cs_CZ", ""};
    // Accepting without touching the box must leave the stored text alone, although the form shows
    // English. With "cs_CZ", for instance, the file still says "cs_CZ" after the first ok() and
    // "de" after German is picked.
    for (const QString &language : stored) {
        SCOPED_TRACE(language.toStdString());
        config->writeConfigString("Language", language.toStdString());
        prepare();
        EXPECT_EQ(ui().comboBox_switchLanguage->currentText(), "English (English)");
        ok();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(onDisk()->readConfigString("Language"), language.toStdString());

        const int german = ui().comboBox_switchLanguage->findData("de");
        ui().comboBox_switchLanguage->setCurrentIndex(german);
        ok();
        EXPECT_EQ(onDisk()->readConfigString("Language"), "de");
        // Picking German changed the language, which brings up the restart notice. It is dropped
        // here so that the next round can again expect no boxes.
        boxes.clear();
    }
    // Picking English itself, away and back, is a choice too.
    config->writeConfigString("Language", "C");
    prepare();
    const int english = ui().comboBox_switchLanguage->currentIndex();
    // The index ends where it began, so only the change signals tell this apart from an untouched
    // box. The stored "C" must become "en".
    ui().comboBox_switchLanguage->setCurrentIndex(english + 1);
    ui().comboBox_switchLanguage->setCurrentIndex(english);
    ok();
    EXPECT_EQ(onDisk()->readConfigString("Language"), "en");
}

// A box narrower than its longest entry cuts it off ("Auto (Sys"): on every page and tab,
// each box the layout shows gets at least the width its entries ask for.
TEST_F(SettingsDialogTest, EveryChoiceBoxShowsItsLongestEntryWhole)
{
    prepare();
    // The dialog must really be shown: before that its children aren't visible, and every box
    // would be skipped below.
    dialog().show();
    for (int page = 0; page < ui().stackedWidget->count(); ++page) {
        ui().stackedWidget->setCurrentIndex(page);
        const QList<QTabWidget *> tabs = ui().stackedWidget->widget(page)->findChildren<QTabWidget *>();
        // A page without tabs is treated as having one, so its boxes are still measured once.
        const int tabCount = tabs.isEmpty() ? 1 : tabs.first()->count();
        for (int tab = 0; tab < tabCount; ++tab) {
            if (!tabs.isEmpty())
                tabs.first()->setCurrentIndex(tab);
            // Switching a page or tab only schedules the new layout. Handling the pending events
            // applies it; otherwise width() could still be the old value.
            QApplication::processEvents();
            for (QComboBox *box : ui().stackedWidget->widget(page)->findChildren<QComboBox *>()) {
                // findChildren() also returns boxes on tabs that are not in front. They are
                // skipped now and measured when their own tab is current.
                if (!box->isVisible())
                    continue;
                EXPECT_GE(box->width(), box->sizeHint().width())
                    << box->objectName().toStdString() << " on page " << page << ", tab " << tab
                    << " shows \"" << box->currentText().toStdString() << "\" cut off";
            }
        }
    }
    dialog().hide();
}

// A picture of the Interface page for a person to look at, made only on request and with
// the language that the configuration took from the system on its first start:
//   LC_ALL=C TAVOLEX_SCREENSHOT_DIR=/tmp/shots xvfb-run -a build/bin/tavolex_gui_tests
//       --gtest_filter='SettingsDialogTest.PictureOfTheLanguageBox'
// (one command line)
TEST_F(SettingsDialogTest, PictureOfTheLanguageBox)
{
    const QString folder = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TAVOLEX_SCREENSHOT_DIR to save the picture";
    QDir().mkpath(folder);
    prepare();
    QWidget *page = ui().comboBox_switchLanguage;
    // Climbs from the language box to the tab page that contains it. A QTabWidget keeps its pages
    // in an inner stacked widget, so the tab widget is the grandparent of a page, not its parent.
    while (page->parentWidget() && !qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
        page = page->parentWidget();
    // Without a tab widget above the box, the climb ends at a window that has no parent. The check
    // stops the test before that null pointer is used.
    ASSERT_NE(page->parentWidget(), nullptr);
    qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget())->setCurrentWidget(page);
    dialog().show();
    // Lets the event loop run for a moment, so that the shown window is laid out before its
    // picture is taken.
    QTest::qWait(200);
    EXPECT_TRUE(dialog().grab().save(folder + "/settings-language-box.png"));
    std::cout << "stored language: \"" << config->readConfigString("Language") << "\", box shows: \""
              << ui().comboBox_switchLanguage->currentText().toStdString() << "\"\n";
    dialog().hide();
}

TEST_F(SettingsDialogTest, RunningGameLocksNicksAndReset)
{
    // Builds the dialog first, because the steps below use `dlg` directly and it is null until
    // then.
    dialog();
    answerBoxes([this] {
        // exec() doesn't return while the dialog is open. The timer is queued beforehand and fires
        // inside the event loop of exec(), where it rejects the dialog.
        QTimer::singleShot(0, dlg.get(), [this] { dlg->reject(); });
        dlg->exec(true);
    });
    EXPECT_FALSE(ui().page_3->isEnabled());
    EXPECT_FALSE(ui().pushButton_resetSettings->isEnabled());
    // isHidden() tells whether the label itself was hidden, so the answer holds even though the
    // dialog is closed by now. isVisible() would be false in any case.
    EXPECT_FALSE(ui().label_resetNote->isHidden());
    // The second opening without a game shows that the lock is lifted again and not merely set
    // once.
    answerBoxes([this] {
        QTimer::singleShot(0, dlg.get(), [this] { dlg->reject(); });
        dlg->exec(false);
    });
    EXPECT_TRUE(ui().page_3->isEnabled());
    EXPECT_TRUE(ui().pushButton_resetSettings->isEnabled());
    EXPECT_TRUE(ui().label_resetNote->isHidden());
}

TEST_F(SettingsDialogTest, CancelWritesNothingAndTheNextOpeningReloads)
{
    config->writeConfigInt("GameSpeed", 4);
    // Puts 4 into the file, so that the check after cancelling compares with a known value on
    // disk.
    config->writeBuffer();
    prepare();
    ui().spinBox_gameSpeed->setValue(9);
    // The selected page is no setting: it survives cancel and reopening, while the game speed goes
    // back from 9 to 4.
    ui().listWidget->setCurrentRow(2);
    dialog().reject();
    EXPECT_EQ(onDisk()->readConfigInt("GameSpeed"), 4);
    prepare();
    EXPECT_EQ(ui().spinBox_gameSpeed->value(), 4);
    EXPECT_EQ(ui().stackedWidget->currentIndex(), 2);
}

TEST_F(SettingsDialogTest, FactoryResetAsksThenPreparesDeletesAndExits)
{
    // The reset deletes the configuration file, so one has to exist first. The check below makes
    // sure that it does.
    config->writeBuffer();
    const std::string file = home.configFile();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(file)));
    std::vector<std::string> steps;
    dialog().setFactoryResetPreparation([&] {
        // Noting whether the file is still there proves the order: the preparation has to run
        // before the deletion.
        steps.push_back(QFile::exists(QString::fromStdString(file)) ? "prepare with file" : "prepare without file");
    });
    // Replaces the real exit, which would end the whole test program. The status is recorded
    // instead.
    dialog().setProcessExit([&](int status) { steps.push_back("exit " + std::to_string(status)); });

    // Answering No must leave everything as it was: no preparation, no exit, and the file still in
    // place.
    answerBoxes([this] { ui().pushButton_resetSettings->click(); }, false);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file)));

    answerBoxes([this] { ui().pushButton_resetSettings->click(); }, true);
    EXPECT_EQ(steps, (std::vector<std::string>{"prepare with file", "exit 0"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    EXPECT_EQ(boxes.back(), "Tavolex - Settings|Attention: this will delete all your personal settings and close "
                            "Tavolex!\nDo you really want to reset factory settings?");
}

// ------------------------------------------------------------------ Nicks/Avatars

TEST_F(SettingsDialogTest, NamesMustBeUniqueAfterTrimmingElseNoneIsWrittenButOtherPagesAre)
{
    config->writeConfigString("MyName", "Ann");
    config->writeConfigString("Opponent1Avatar", "/nowhere/avatar.png");
    prepare();
    EXPECT_TRUE(dialog().getPlayerNickIsChanged()); // loading changed the empty fields
    // "Bob" and "  Bob " are equal once trimmed, so the names are refused. The game speed is on
    // another page and is changed too, to show that it is saved all the same.
    ui().lineEdit_HumanPlayerName->setText("Bob");
    ui().lineEdit_Opponent3Name->setText("  Bob ");
    ui().spinBox_gameSpeed->setValue(7);
    ok();
    EXPECT_EQ(boxes, (std::vector<QString>{SettingsError + "|The opponent names are not unique.\nPlease choose "
                                                           "different names for each Opponent!"}));
    EXPECT_FALSE(dialog().getSettingsCorrect());
    EXPECT_NE(dialog().result(), QDialog::Accepted);
    auto file = onDisk();
    // The human player's name stays "Ann" on disk although "Bob" itself is a usable name: one
    // duplicate holds back the whole group.
    EXPECT_EQ(file->readConfigString("MyName"), "Ann");
    EXPECT_EQ(file->readConfigInt("GameSpeed"), 7);

    // Letter case counts; names are stored trimmed and links unchanged.
    boxes.clear();
    ui().lineEdit_Opponent3Name->setText("  bob ");
    ok();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config->readConfigString("Opponent3Name"), "bob");
    EXPECT_EQ(config->readConfigString("Opponent1Avatar"), "/nowhere/avatar.png");
    EXPECT_EQ(dialog().avatarLink(1), "/nowhere/avatar.png");
    // playerName() returns the text as typed, with its spaces, while the configuration got the
    // trimmed "bob".
    EXPECT_EQ(dialog().playerName(3), "  bob ");
}

TEST_F(SettingsDialogTest, AvatarChoiceTakesOnlyAValidChoice)
{
    prepare();
    const QString before = dialog().avatarLink(4);
    // Cancel leaves the row as it was.
    answerBoxes([this] { ui().pushButton_Opponent4Avatar->click(); }, false,
                [](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(dialog().avatarLink(4), before);

    // OK without a selection warns and keeps the chooser open; then a built-in avatar is taken.
    answerBoxes([this] { ui().pushButton_Opponent4Avatar->click(); }, false, [this](QWidget *) {
        // The settings dialog was given this same chooser object, so its form can be operated from
        // here.
        Ui::selectAvatarDialog &chooser = avatars->form();
        // The handler is entered more than once. At first nothing is selected and no box is
        // recorded, so OK is clicked to provoke the warning. Once that is in `boxes`, the next
        // call selects the first avatar and accepts. Testing `boxes` as well keeps the warning
        // from being provoked twice.
        if (chooser.listWidget->selectedItems().isEmpty() && boxes.empty()) {
            // Later, so that the answerer is free for the warning that follows.
            QTimer::singleShot(0, chooser.buttonBox, [&chooser] { chooser.buttonBox->button(QDialogButtonBox::Ok)->click(); });
            return;
        }
        chooser.listWidget->setCurrentRow(0);
        chooser.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(boxes, (std::vector<QString>{"Avatar File Error|Please select an avatar from the list!"}));
    const QString link = dialog().avatarLink(4);
    EXPECT_TRUE(link.startsWith(QString::fromStdString(DataDir) + "gfx/avatars/default/")) << link.toStdString();
    EXPECT_FALSE(ui().pushButton_Opponent4Avatar->icon().isNull());
    ok();
    EXPECT_EQ(config->readConfigString("Opponent4Avatar"), link.toStdString());
}

// ------------------------------------------------------------------ Local and Network Game

TEST_F(SettingsDialogTest, MarginCheckWarnsWhileOpeningAndLowersBothFirstSmallBlinds)
{
    // In both games the first small blind is above the first manual entry: 50 against 10 locally
    // and 40 against 30 in the network game. Each gives one warning and is lowered to that entry.
    config->writeConfigInt("ManualBlindsOrder", 1);
    config->writeConfigIntList("ManualBlindsList", {10, 20});
    config->writeConfigInt("FirstSmallBlind", 50);
    config->writeConfigInt("NetManualBlindsOrder", 1);
    config->writeConfigIntList("NetManualBlindsList", {30});
    config->writeConfigInt("NetFirstSmallBlind", 40);
    prepare();
    ASSERT_EQ(titles(), (std::vector<QString>{"Blinds Error", "Blinds Error"}));
    EXPECT_EQ(ui().spinBox_firstSmallBlind->value(), 10);
    EXPECT_EQ(ui().spinBox_netFirstSmallBlind->value(), 30);

    // Back to doubling: the maximum is 9999 again, the value stays lowered.
    boxes.clear();
    // Switching the rule lifts the limit but doesn't bring back the 50 that was lowered to 10.
    answerBoxes([this] { ui().radioButton_alwaysDoubleBlinds->setChecked(true); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ui().spinBox_firstSmallBlind->maximum(), 9999);
    EXPECT_EQ(ui().spinBox_firstSmallBlind->value(), 10);
    EXPECT_FALSE(ui().pushButton_editManualBlindsOrder->isEnabled());
}

TEST_F(SettingsDialogTest, DoublingCapsTheFirstSmallBlindWithoutMessage)
{
    // 15000 is cut to the maximum of 9999. Unlike the check against a manual list, this happens
    // silently.
    config->writeConfigInt("FirstSmallBlind", 15000);
    config->writeConfigInt("AlwaysDoubleBlinds", 1);
    config->writeConfigInt("ManualBlindsOrder", 0);
    prepare();
    EXPECT_TRUE(boxes.empty());
    ok();
    EXPECT_EQ(config->readConfigInt("FirstSmallBlind"), 9999);
}

TEST_F(SettingsDialogTest, SharedBlindsEditorEditsEachListSeparately)
{
    // The local list is stored out of order on purpose: the editor has to show it as "100,300".
    // The different network list, and its own rule for what follows the list, reveal any mix-up
    // between the two games.
    config->writeConfigIntList("ManualBlindsList", {300, 100});
    config->writeConfigIntList("NetManualBlindsList", {70});
    config->writeConfigInt("FirstSmallBlind", 50);
    config->writeConfigInt("NetAfterMBAlwaysDoubleBlinds", 0);
    config->writeConfigInt("NetAfterMBAlwaysRaiseAbout", 1);
    config->writeConfigInt("NetAfterMBAlwaysRaiseValue", 25);
    prepare();
    answerBoxes([this] { ui().radioButton_manualBlindsOrder->setChecked(true); });
    Ui::manualBlindsOrderDialog *editor = nullptr;
    std::vector<QString> shown;
    // Joins the rows of the open editor into one text such as "100,300" and keeps it, so that the
    // contents at each opening can be compared at the end.
    auto showRows = [&](QWidget *w) {
        auto *form = w->findChild<QListWidget *>("listWidget_blinds");
        QStringList rows;
        for (int i = 0; i < form->count(); ++i)
            rows << form->item(i)->text();
        shown.push_back(rows.join(','));
        (void)editor;
    };

    // Cancel keeps the list even after an entry was added.
    answerBoxes([this] { ui().pushButton_editManualBlindsOrder->click(); }, false, [&](QWidget *w) {
        showRows(w);
        auto *input = w->findChild<QSpinBox *>("spinBox_input");
        // The smallest blind that can be entered equals the first small blind of this game, here
        // 50.
        EXPECT_EQ(input->minimum(), 50);
        w->findChild<QPushButton *>("pushButton_add")->click();
        static_cast<QDialog *>(w)->reject();
    });
    // OK takes the edited list (sorted) and the rule after it.
    answerBoxes([this] { ui().pushButton_editManualBlindsOrder->click(); }, false, [&](QWidget *w) {
        showRows(w);
        // 200 is added behind 300 in time but must be stored between 100 and 300, giving {100,
        // 200, 300}.
        w->findChild<QSpinBox *>("spinBox_input")->setValue(200);
        w->findChild<QPushButton *>("pushButton_add")->click();
        w->findChild<QRadioButton *>("radioButton_stayAtLastBlind")->setChecked(true);
        static_cast<QDialog *>(w)->accept();
    });
    answerBoxes([this] { ui().radioButton_netManualBlindsOrder->setChecked(true); });
    answerBoxes([this] { ui().pushButton_netEditManualBlindsOrder->click(); }, false, [&](QWidget *w) {
        showRows(w);
        // The local game has just been switched to staying at the last blind. The network editor
        // must still open with its own stored rule, raising by 25.
        EXPECT_TRUE(w->findChild<QRadioButton *>("radioButton_alwaysRaiseAbout")->isChecked());
        EXPECT_EQ(w->findChild<QSpinBox *>("spinBox_alwaysRaiseValue")->value(), 25);
        static_cast<QDialog *>(w)->accept();
    });
    // One text per opening. The second equals the first because the entry added before cancelling
    // was discarded, and the third comes from the network list.
    EXPECT_EQ(shown, (std::vector<QString>{"100,300", "100,300", "70"}));

    ok();
    EXPECT_EQ(config->readConfigIntList("ManualBlindsList"), (std::list<int>{100, 200, 300}));
    EXPECT_EQ(config->readConfigInt("AfterMBStayAtLastBlind"), 1);
    EXPECT_EQ(config->readConfigInt("AfterMBAlwaysDoubleBlinds"), 0);
    EXPECT_EQ(config->readConfigIntList("NetManualBlindsList"), (std::list<int>{70}));
    EXPECT_EQ(config->readConfigInt("NetAfterMBAlwaysRaiseAbout"), 1);
}

TEST_F(SettingsDialogTest, UnavailableProtocolsAreGreyedButKeepTheirValues)
{
    // Set before prepare(), which asks for the available protocols while it fills the form.
    ipv6 = false;
    sctp = false;
    config->writeConfigInt("ServerUseIpv6", 1);
    config->writeConfigInt("InternetServerUseIpv6", 1);
    config->writeConfigInt("InternetServerUseSctp", 1);
    prepare();
    EXPECT_FALSE(ui().checkBox_useIpv6->isEnabled());
    EXPECT_TRUE(ui().checkBox_useIpv6->isChecked());
    EXPECT_FALSE(ui().checkBox_useSctp->isEnabled());
    EXPECT_FALSE(ui().checkBox_InternetServerUseIpv6->isEnabled());
    // For the internet server the SCTP box and its explanation are hidden rather than greyed. The
    // stored 1 must survive there as well.
    EXPECT_TRUE(ui().checkBox_InternetServerUseSctp->isHidden());
    EXPECT_TRUE(ui().label_whatIsSctp->isHidden());
    ok();
    EXPECT_EQ(config->readConfigInt("ServerUseIpv6"), 1);
    EXPECT_EQ(config->readConfigInt("InternetServerUseIpv6"), 1);
    EXPECT_EQ(config->readConfigInt("InternetServerUseSctp"), 1);

    // The availability is asked for again at each opening, so the boxes come back without building
    // a new dialog.
    ipv6 = true;
    prepare();
    EXPECT_TRUE(ui().checkBox_useIpv6->isEnabled());
    EXPECT_TRUE(ui().checkBox_InternetServerUseIpv6->isEnabled());
}

// ------------------------------------------------------------------ Internet Game

TEST_F(SettingsDialogTest, AutomaticModeChecksTheListAddressAndStoresOnlyIt)
{
    config->writeConfigInt("InternetServerConfigMode", 0);
    config->writeConfigString("InternetServerListAddress", "https://example.org/list.xml");
    config->writeConfigString("InternetServerAddress", "old.example.org");
    prepare();
    EXPECT_TRUE(ui().groupBox_automaticServerConfig->isChecked());
    EXPECT_FALSE(ui().groupBox_manualServerConfig->isChecked());
    // "letters" is refused as a list address, so the stored one stays. The typed server address
    // belongs to manual mode and isn't stored either. The spectator option depends on neither and
    // is saved in spite of the error.
    ui().lineEdit_InternetServerListAddress->setText("letters");
    ui().lineEdit_InternetServerAddress->setText("typed.example.org");
    ui().checkBox_allowSpectators->setChecked(true);
    ok();
    EXPECT_EQ(boxes, (std::vector<QString>{SettingsError + "|The entered server list address is not a valid URL.\n"
                                                           "Please enter a valid server list address!"}));
    auto file = onDisk();
    EXPECT_EQ(file->readConfigString("InternetServerListAddress"), "https://example.org/list.xml");
    EXPECT_EQ(file->readConfigString("InternetServerAddress"), "old.example.org");
    EXPECT_EQ(file->readConfigInt("InternetGameAllowSpectators"), 1);

    boxes.clear();
    // The check is loose: "a/b.c" has no scheme and still passes.
    ui().lineEdit_InternetServerListAddress->setText("a/b.c");
    ok();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config->readConfigString("InternetServerListAddress"), "a/b.c");
}

TEST_F(SettingsDialogTest, ManualModeStoresServerFieldsAndTheBoxesExcludeEachOther)
{
    // Mode 2 opens as manual and is stored back as 1.
    config->writeConfigInt("InternetServerConfigMode", 2);
    config->writeConfigString("InternetServerListAddress", "kept/list.xml");
    prepare();
    EXPECT_TRUE(ui().groupBox_manualServerConfig->isChecked());
    EXPECT_FALSE(ui().groupBox_automaticServerConfig->isChecked());
    // Unchecking one group must check the other, in both directions, so that exactly one mode is
    // chosen at the end.
    ui().groupBox_manualServerConfig->setChecked(false);
    EXPECT_TRUE(ui().groupBox_automaticServerConfig->isChecked());
    ui().groupBox_automaticServerConfig->setChecked(false);
    EXPECT_TRUE(ui().groupBox_manualServerConfig->isChecked());

    // In manual mode the list address is neither checked nor stored: "no address" causes no
    // message and "kept/list.xml" remains. An empty server address is accepted too.
    ui().lineEdit_InternetServerListAddress->setText("no address");
    ui().lineEdit_InternetServerAddress->setText("");
    ui().spinBox_InternetServerPort->setValue(9000);
    ui().lineEdit_InternetServerPassword->setText("secret");
    ok();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config->readConfigInt("InternetServerConfigMode"), 1);
    EXPECT_EQ(config->readConfigString("InternetServerAddress"), "");
    EXPECT_EQ(config->readConfigInt("InternetServerPort"), 9000);
    EXPECT_EQ(config->readConfigString("ServerPassword"), "secret");
    EXPECT_EQ(config->readConfigString("InternetServerListAddress"), "kept/list.xml");
}

TEST_F(SettingsDialogTest, GamePasswordAvatarServerAndIgnoreList)
{
    config->writeConfigInt("UseInternetGamePassword", 1);
    config->writeConfigString("InternetGamePassword", "pw");
    config->writeConfigInt("UseAvatarServer", 0);
    config->writeConfigString("AvatarServerAddress", "avatars.example.org");
    config->writeConfigStringList("PlayerIgnoreList", {"zed", "amy", "kim"});
    prepare();
    EXPECT_EQ(ui().lineEdit_InternetGamePassword->text(), "pw");
    // Switching the password off empties the field at once, and accepting then stores an empty
    // password together with the 0.
    ui().checkBox_UseInternetGamePassword->setChecked(false);
    EXPECT_TRUE(ui().lineEdit_InternetGamePassword->text().isEmpty());
    EXPECT_FALSE(ui().lineEdit_InternetGamePassword->isEnabled());

    // The saved avatar server address is shown and can be used again.
    EXPECT_FALSE(ui().lineEdit_avatarServerAddress->isEnabled());
    ui().checkBox_useAvatarServer->setChecked(true);
    EXPECT_TRUE(ui().lineEdit_avatarServerAddress->isEnabled());
    EXPECT_EQ(ui().lineEdit_avatarServerAddress->text(), "avatars.example.org");

    QTreeWidget *ignored = ui().treeWidget_internetGameIgnoredPlayers;
    // With nothing selected, the remove button must do nothing, so the three names stay.
    ignored->clearSelection();
    ui().pushButton_internetGameRemoveIgnoredPlayer->click();
    EXPECT_EQ(ignored->topLevelItemCount(), 3);
    // The names are shown sorted as amy, kim, zed, so row 1 is "kim" and {"amy", "zed"} remain. In
    // stored order, row 1 would have been "amy".
    ignored->setCurrentItem(ignored->topLevelItem(1));
    ui().pushButton_internetGameRemoveIgnoredPlayer->click();
    ok();
    EXPECT_EQ(config->readConfigInt("UseInternetGamePassword"), 0);
    EXPECT_EQ(config->readConfigString("InternetGamePassword"), "");
    EXPECT_EQ(config->readConfigInt("UseAvatarServer"), 1);
    EXPECT_EQ(config->readConfigString("AvatarServerAddress"), "avatars.example.org");
    EXPECT_EQ(config->readConfigStringList("PlayerIgnoreList"), (std::list<std::string>{"amy", "zed"}));
}

// ------------------------------------------------------------------ Card back, Sound, Log

TEST_F(SettingsDialogTest, OwnCardBackMustExist)
{
    config->writeConfigString("FlipsideOwnFile", "/old/back.png");
    config->writeConfigInt("FlipsideTux", 1);
    config->writeConfigInt("FlipsideOwn", 0);
    prepare();
    EXPECT_FALSE(ui().lineEdit_OwnFlipsideFilename->isEnabled());
    EXPECT_EQ(ui().lineEdit_OwnFlipsideFilename->text(), "/old/back.png");
    ui().radioButton_flipsideOwn->setChecked(true);
    EXPECT_TRUE(ui().lineEdit_OwnFlipsideFilename->isEnabled());
    // An empty path counts as a missing picture. The choice of an own picture is saved even so,
    // and only the file name keeps its old value.
    ui().lineEdit_OwnFlipsideFilename->setText("");
    ok();
    EXPECT_EQ(boxes, (std::vector<QString>{SettingsError + "|The entered flipside picture doesn't exist.\nPlease "
                                                           "enter an valid picture!"}));
    auto file = onDisk();
    EXPECT_EQ(file->readConfigInt("FlipsideOwn"), 1);
    EXPECT_EQ(file->readConfigInt("FlipsideTux"), 0);
    EXPECT_EQ(file->readConfigString("FlipsideOwnFile"), "/old/back.png");

    // The browse button fills the field; an existing path (a folder too) passes.
    chosenFile = QString::fromStdString(files.path());
    ui().pushButton_openFlipsidePicture->click();
    EXPECT_EQ(lastStartFolder, QDir::homePath());
    boxes.clear();
    ok();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config->readConfigString("FlipsideOwnFile"), files.path());
}

TEST_F(SettingsDialogTest, LogFolderChecksAndTrailingSlash)
{
    config->writeConfigInt("LogOnOff", 1);
    prepare();
    // The folder is entered without a final slash, and one is added when it is stored.
    ui().lineEdit_logDir->setText(QString::fromStdString(files.path()));
    ok();
    EXPECT_EQ(config->readConfigString("LogDir"), files.path() + "/");

    // A missing folder holds back only the folder itself: duration 9 and interval 2 are saved with
    // the same ok(). The single title below also shows that the valid folder before it raised no
    // message.
    ui().lineEdit_logDir->setText("/no/such/folder");
    ui().spinBox_logStoreDuration->setValue(9);
    ui().comboBox_logInterval->setCurrentIndex(2);
    ok();
    EXPECT_EQ(titles(), (std::vector<QString>{SettingsError}));
    EXPECT_EQ(config->readConfigString("LogDir"), files.path() + "/");
    EXPECT_EQ(config->readConfigInt("LogStoreDuration"), 9);
    EXPECT_EQ(config->readConfigInt("LogInterval"), 2);

    // Logging off: folder, duration and interval stay as stored.
    boxes.clear();
    ui().groupBox_logOnOff->setChecked(false);
    // With logging off, the 3 typed here is ignored and the stored 9 stays.
    ui().spinBox_logStoreDuration->setValue(3);
    ok();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(config->readConfigInt("LogOnOff"), 0);
    EXPECT_EQ(config->readConfigInt("LogStoreDuration"), 9);
}

TEST_F(SettingsDialogTest, LogFolderPickerShowsTheRestartNotice)
{
    prepare();
    chosenFile = QString::fromStdString(files.path());
    // The notice appears during the click, so the click itself has to run inside answerBoxes().
    // The field holds the path just as picked, without an added slash.
    answerBoxes([this] { ui().pushButton_openLogDir->click(); });
    EXPECT_EQ(ui().lineEdit_logDir->text(), chosenFile);
    EXPECT_EQ(titles(), (std::vector<QString>{"Settings Information"}));
}

TEST_F(SettingsDialogTest, NoWriteAccessDisablesLogging)
{
    // This flag is read from the configuration when the dialog opens, so it has to be set before
    // prepare().
    config->writeConfigInt("CLA_NoWriteAccess", 1);
    prepare();
    EXPECT_FALSE(ui().groupBox_logOnOff->isEnabled());
}

} // namespace
