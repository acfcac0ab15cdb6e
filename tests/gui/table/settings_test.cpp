/*
 * Checks how settings reach a table that already exists, and how a table is built on a damaged
 * style file. The usual path is to write the config, or edit and accept the dialog, and then call
 * applySettings or refreshGameTableStyle before reading the widgets. Modal windows would block a
 * test, so a ModalAnswerer closes them from inside their own event loop and must exist before the
 * call that opens them.
 */
#include <QFile>
#include <QTimer>

#include "engine/game.h"
#include "engine/playerinterface.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "support/guiapplication.h"
#include "ui_settingsDialog.h"
#include "tablefixture.h"

namespace {

using TableSettingsTest = TableFixture;

TEST_F(TableSettingsTest, SettingsDialogPausesAndResumesRunningTimersWithTheirTimeLeft)
{
    // One single-shot timer, the repeating one at the end of the row and one that is never started
    // stand for the three cases a pause has to tell apart.
    QTimer *single = table->getPacingTimer(3);
    QTimer *blink = table->getPacingTimer(gameTableImpl::PacingTimerCount - 1);
    QTimer *idle = table->getPacingTimer(5);
    single->start(5000);
    blink->start(8000);
    {
        // The settings dialog runs modally in between; it is cancelled.
        ModalAnswerer cancel([](QWidget *w) { w->close(); });
        // The call returns after the dialog is closed, by which time the timers have been paused
        // and started again.
        table->callSettingsDialog();
    }
    EXPECT_TRUE(single->isActive());
    // The lower bound leaves a second for the dialog to open and close; the upper one is 5000 plus
    // 5 percent.
    EXPECT_GT(single->interval(), 4000);
    // Coarse timers may report up to 5 % more than they were started with.
    EXPECT_LE(single->interval(), 5250);
    // The repeating timer keeps what was left as its period.
    EXPECT_TRUE(blink->isActive());
    EXPECT_LE(blink->interval(), 8400);
    // A timer that was idle before the pause must not be started by the resume.
    EXPECT_FALSE(idle->isActive());
    table->stopTimer();
}

TEST_F(TableSettingsTest, AcceptedSettingsSwitchPanesAndTheChanceTab)
{
    config->writeConfigInt("ShowCardsChanceMonitor", 0);
    config->writeConfigInt("ShowLeftToolBox", 0);
    config->writeConfigInt("ShowRightToolBox", 1);
    // Without a dialog there are no names or avatars to take over, so this applies just what the
    // config holds.
    table->applySettings(nullptr);
    EXPECT_EQ(table->ui->tabWidget_Right->count(), 2);
    EXPECT_EQ(table->ui->tabWidget_Right->currentIndex(), 0);
    EXPECT_FALSE(table->ui->groupBox_LeftToolBox->isVisibleTo(table));
    EXPECT_TRUE(table->ui->groupBox_RightToolBox->isVisibleTo(table));

    config->writeConfigInt("ShowCardsChanceMonitor", 1);
    // Applying twice shows that the Chance tab is added once: a second insertion would make the
    // count 4.
    table->applySettings(nullptr);
    table->applySettings(nullptr);
    ASSERT_EQ(table->ui->tabWidget_Right->count(), 3);
    EXPECT_EQ(table->ui->tabWidget_Right->widget(2), table->ui->tab_Chance);
    EXPECT_EQ(table->ui->tabWidget_Right->tabText(2), QStringLiteral("Chance"));
}

TEST_F(TableSettingsTest, PokerWordsComeFromTheStyleOrTheFixedWords)
{
    // With this set to 1 the fixed words are used whatever the style holds; the refresh below
    // makes the table pick the words again.
    config->writeConfigInt("DontTranslateInternationalPokerStringsFromStyle", 1);
    table->refreshGameTableStyle();
    // The order is that of the word indexes. The loop runs to PokerWordCount, so a new word needs
    // an entry here, or the read goes past the end of the array.
    const char *const fixed[] = {"All-In", "Raise", "Bet",  "Call",    "Check", "Fold", "Pot",  "Total",
                                 "Bets",   "Game",  "Hand", "Preflop", "Flop",  "Turn", "River"};
    for (int i = 0; i < gameTableImpl::PokerWordCount; ++i)
        EXPECT_EQ(table->getPokerWord(i), QString::fromLatin1(fixed[i])) << i;
    // The colon is added for the label and is not part of the poker word.
    EXPECT_EQ(table->ui->label_Total->text(), QStringLiteral("Total:"));
    EXPECT_EQ(table->ui->label_Sets->text(), QStringLiteral("Bets:"));
    // Words from a style file must never be read as markup.
    for (QLabel *label : {table->ui->label_Pot, table->ui->label_Total, table->ui->label_Sets,
                          table->ui->label_handNumber, table->ui->label_gameNumber, table->ui->textLabel_handLabel})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(TableSettingsTest, AcceptedNamesAndAvatarsReachTheSeatsOfALocalGame)
{
    window->startNewLocalGame(nullptr);
    std::shared_ptr<Game> game = window->getSession()->getCurrentGame();
    ASSERT_TRUE(game);
    settingsDialogImpl *dialog = window->getSettingsDialog();
    {
        ModalAnswerer answer([](QWidget *w) { w->close(); });
        // The form is prepared before the edit, so that the new name is what isAccepted finds in
        // it.
        dialog->prepareDialog();
        dialog->form().lineEdit_Opponent2Name->setText(QStringLiteral("Zoe"));
        dialog->isAccepted();
    }
    ASSERT_TRUE(dialog->getSettingsCorrect());
    table->applySettings(dialog);
    std::vector<std::string> names;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        names.push_back(seat->getMyName());
    // Seat 0 is the own player and seat 2 takes the name of Opponent2, so list positions match the
    // numbers in the dialog.
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[2], "Zoe");
    EXPECT_EQ(names[0], dialog->playerName(0).toStdString());
    // An opponent's new name does not count as a change of the own nick.
    EXPECT_FALSE(dialog->getPlayerNickIsChanged());
    EXPECT_EQ(game->getSeatsList()->front()->getMyAvatar(), dialog->avatarLink(0).toStdString());
    table->stopTimer();
}

} // namespace

namespace {

// The configured table style is a damaged file and no style was read before it.
class DamagedStyleTableTest : public TableFixture
{
protected:
    // The answerer is made before the base set-up, because the warning already appears in there
    // and would otherwise hold the test up.
    void SetUp() override
    {
        // The damaged file's warning box comes up while the table is built.
        answerer = std::make_unique<ModalAnswerer>([this](QWidget *w) {
            ++warnings;
            w->close();
        });
        TableFixture::SetUp();
    }
    void configure(ConfigFile &c) override
    {
        const std::string path = home->base() + "/broken-style.xml";
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The XML breaks off inside the Table tag, so a parser fails after it has begun to read.
        // The QFile closes when this method returns, which puts the text on disk before the style
        // is read.
        file.write("<Tavolex><TableStyle><Table value=\"x.png\"");
        c.writeConfigString("CurrentGameTableStyle", path);
    }
    std::unique_ptr<ModalAnswerer> answerer;
    int warnings = 0;
};

} // namespace

TEST_F(DamagedStyleTableTest, TableKeepsTheDefaultStyleWordsAndSheets)
{
    // Events still waiting are handled before the count, so a second warning that was merely
    // queued would be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(warnings, 1);
    // An unread style must not leave blanks: each word has to come from somewhere, and the one for
    // Fold is compared by its text.
    for (int i = 0; i < gameTableImpl::PokerWordCount; ++i)
        EXPECT_FALSE(table->getPokerWord(i).isEmpty()) << i;
    EXPECT_EQ(table->getPokerWord(gameTableImpl::wordFold), QStringLiteral("Fold"));
    EXPECT_FALSE(table->ui->pushButton_Fold->styleSheet().isEmpty());
    EXPECT_FALSE(table->ui->label_Pot->text().isEmpty());
}
