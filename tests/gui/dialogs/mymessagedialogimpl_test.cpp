/*
 * Checks a message dialog that keeps in the configuration which messages the user has silenced,
 * and the static message boxes that stand beside it. The memory is the string list
 * IfInfoMessageShowList with items of the form flag,id, such as 1,7 for shown and 0,13 for
 * silenced; the tests plant items there or compare what the dialog stored. A modal exec blocks its
 * caller, so a ModalAnswerer must exist before the call: its handler examines the open window and
 * then closes it. The application object comes before the first widget, and the configuration goes
 * to a temporary home.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "../gamelog/urlrecorder.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The order of the members matters: home exists before SetUp opens config, and since members are
// destroyed in reverse, config goes before the folder it belongs to. A dialog under test gets the
// raw pointer, so it is a local of the test body and ends before the fixture does.
class MessageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
    }

    // Gives the items in stored order, so a comparison with a literal list also checks where a new
    // item was put.
    QStringList list() const
    {
        QStringList result;
        for (const std::string &s : config->readConfigStringList("IfInfoMessageShowList"))
            result << QString::fromStdString(s);
        return result;
    }
    void setList(const std::list<std::string> &items) { config->writeConfigStringList("IfInfoMessageShowList", items); }

    // Runs exec while a timer plays the user: optionally ticks the box, then presses `role`.
    int execAnswering(myMessageDialogImpl &dialog, int id, bool tick, QDialogButtonBox::StandardButton press,
                      bool showCheckBox = true, QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Yes | QDialogButtonBox::No)
    {
        // Stays false if exec returns without opening a window, as it does for a silenced id,
        // because the handler then has nothing to answer.
        bool seen = false;
        ModalAnswerer answer([&](QWidget *w) {
            seen = true;
            auto *box = w->findChild<QCheckBox *>("checkBox");
            checkBoxVisible = box->isVisible();
            // The tick has to come before the click: the click ends exec, and by then the state of
            // the box decides whether the id is silenced.
            if (tick)
                box->setChecked(true);
            // button() gives null for a button that the box does not have, so press must be one of
            // buttons.
            w->findChild<QDialogButtonBox *>("buttonBox")->button(press)->click();
        });
        const int result = dialog.exec(id, "Text of " + QString::number(id), "Title", QPixmap(), buttons, showCheckBox);
        // Set after every call, not just when a window opened, so a silenced message turns a true
        // left by the call before back to false.
        displayed = seen;
        return result;
    }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    bool displayed = false;
    bool checkBoxVisible = false;
};

TEST_F(MessageDialogTest, NewIdIsRegisteredAndWrittenToTheFile)
{
    myMessageDialogImpl dialog(config.get(), nullptr);
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(7));
    EXPECT_EQ(list(), QStringList({"1,7"}));
    // Reads the file while config is still alive, which shows that registering an id writes at
    // once and does not wait for the ConfigFile to end. The second question below finds the item
    // and adds no duplicate.
    QFile file(QString::fromStdString(home.configFile()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("1,7"));
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(7));
    EXPECT_EQ(list(), QStringList({"1,7"}));
}

TEST_F(MessageDialogTest, TickedBoxSilencesWhicheverButtonCloses)
{
    myMessageDialogImpl dialog(config.get(), nullptr);
    // exec gives 1 for Yes, 0 for No and -1 when the message is silenced. The answer No does not
    // stop the tick from being stored: the item becomes 0,13.
    EXPECT_EQ(execAnswering(dialog, 13, true, QDialogButtonBox::No), 0);
    EXPECT_TRUE(displayed);
    EXPECT_EQ(list(), QStringList({"0,13"}));
    // Yes is not pressed here, as no window opens. Should one open after all, the handler would
    // answer it and displayed would be true, so the test fails instead of hanging.
    EXPECT_EQ(execAnswering(dialog, 13, false, QDialogButtonBox::Yes), -1);
    EXPECT_FALSE(displayed);
    EXPECT_FALSE(dialog.checkIfMesssageWillBeDisplayed(13));

    // a fresh dialog: the box is unticked, so closing writes nothing beyond the registration
    myMessageDialogImpl other(config.get(), nullptr);
    EXPECT_EQ(execAnswering(other, 1, false, QDialogButtonBox::Yes), 1);
    EXPECT_EQ(list(), QStringList({"0,13", "1,1"}));
}

TEST_F(MessageDialogTest, ListItemsAreMatchedByWholeId)
{
    // One item for each way of reading the list: another id that contains the digit 1, a flag that
    // is no number, a duplicate id, an item without a comma and one with a third part.
    setList({"0,13", "x,5", "1,9", "0,9", "7", "1,12,extra"});
    myMessageDialogImpl dialog(config.get(), nullptr);
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(1));   // "0,13" is not id 1
    EXPECT_FALSE(dialog.checkIfMesssageWillBeDisplayed(5));  // a flag that is no number counts as 0
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(9));   // the first item counts
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(7));   // "7" has one part: no id
    EXPECT_TRUE(dialog.checkIfMesssageWillBeDisplayed(12));
    // Asking adds just 1,1 and 1,7, at the end and in the order of the questions. The planted
    // items keep their text, the malformed ones too.
    EXPECT_EQ(list(), QStringList({"0,13", "x,5", "1,9", "0,9", "7", "1,12,extra", "1,1", "1,7"}));

    // silencing id 9 changes its first item only
    EXPECT_EQ(execAnswering(dialog, 9, true, QDialogButtonBox::Yes), 1);
    // mid(2, 2) takes the third and fourth items, both of id 9. The third went from 1,9 to 0,9 and
    // the fourth was 0,9 from the start.
    EXPECT_EQ(list().mid(2, 2), QStringList({"0,9", "0,9"}));
}

TEST_F(MessageDialogTest, DisplaySettings)
{
    myMessageDialogImpl dialog(config.get(), nullptr);
    // Twice as wide as high, so the expected 50 x 25 shows that the icon is scaled down with its
    // proportions kept; a stretched one would be square.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ModalAnswerer answer([&](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), "Question");
        EXPECT_EQ(w->findChild<QLabel *>("label")->text(), "Body");
        EXPECT_EQ(w->findChild<QLabel *>("label_icon")->pixmap().size(), QSize(50, 25));
        EXPECT_FALSE(w->findChild<QCheckBox *>("checkBox")->isVisible());
        auto *buttons = w->findChild<QDialogButtonBox *>("buttonBox");
        EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok);
        w->close(); // the window's close button rejects
    });
    EXPECT_EQ(dialog.exec(4, "Body", "Question", QPixmap::fromImage(wide), QDialogButtonBox::Ok, false), 0);
    EXPECT_EQ(answer.answered(), 1);
    // The id is registered although the check box was hidden and the window was rejected.
    EXPECT_EQ(list(), QStringList({"1,4"}));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.findChild<QCheckBox *>("checkBox")->text(), "Do not show this message again.");
}

TEST_F(MessageDialogTest, NonModalShowRegistersAndSilencedShowStaysHidden)
{
    myMessageDialogImpl dialog(config.get(), nullptr);
    // Done before show, since Qt ignores a change of modality on a visible window. show returns at
    // once, so this test needs no answerer.
    dialog.setModal(false);
    dialog.show(2, "Info", "Title", QPixmap(), QDialogButtonBox::Ok, true);
    EXPECT_TRUE(dialog.isVisible());
    dialog.hide();
    // Changes the list without telling the dialog: the second show has to look the id up again and
    // cannot rely on the first answer.
    setList({"0,2"});
    dialog.show(2, "Info", "Title", QPixmap(), QDialogButtonBox::Ok, true);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(MyMessageBoxTest, StaticBoxesReturnTheClosingButton)
{
    guiApplication();
    // The results are written as plain numbers to pin what callers receive: 0x4000 is the value of
    // QMessageBox::Yes and 0x10000 that of QMessageBox::No.
    const struct { QMessageBox::StandardButton press; int result; } cases[] = {
        {QMessageBox::Yes, 0x4000}, {QMessageBox::No, 0x10000}};
    for (const auto &c : cases) {
        // Starts with a value that no case expects, so a handler that did not run is noticed.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        ModalAnswerer answer([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            icon = box->icon();
            box->button(c.press)->click();
        });
        EXPECT_EQ(MyMessageBox::question(nullptr, "Q", "Sure?", QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton), c.result);
        EXPECT_EQ(icon, QMessageBox::Question);
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // This one answerer serves both boxes below. Each box overwrites icon, so it is compared
    // before the next one opens.
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MyMessageBox::warning(nullptr, "W", "Careful", QMessageBox::Ok, QMessageBox::NoButton), int(QMessageBox::Ok));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(MyMessageBox::information(nullptr, "I", "Note", QMessageBox::Ok, QMessageBox::NoButton), int(QMessageBox::Ok));
    EXPECT_EQ(icon, QMessageBox::Information);
}

// One dialog shows one message after another: each time the whole text stands above the
// check box and the buttons, whether it is short, the table's leave question or a long
// translation, and also after a longer or shorter message before it.
TEST_F(MessageDialogTest, GrowsToEveryTextItShows)
{
    const QString leave = QStringLiteral(
        "Note: Closing this window will leave the current game and return you to the lobby.\nTavolex itself "
        "will NOT be closed.\n\nDo you really want to leave the game?");
    const QString translated = QStringLiteral(
        "Hinweis: Wenn Sie dieses Fenster schließen, verlassen Sie das laufende Spiel und kehren in die "
        "Lobby zurück.\nTavolex selbst wird NICHT beendet.\n\nMöchten Sie das Spiel wirklich verlassen? "
        "Alle Einsätze dieser Hand bleiben im Topf, und Ihr Platz wird bis zum Ende der Hand als gefoldet "
        "geführt.");
    // The order makes the texts grow, shrink, lose the check box and end short again. The ids
    // differ and no box is ticked, so no row silences a later one.
    const struct
    {
        int id;
        QString text;
        bool checkBox;
    } cases[] = {{2, QStringLiteral("Short."), true},
                 {13, leave, true},
                 {14, translated, true},
                 {1, QStringLiteral("Attention! Do you really want to leave the current game\nand go back to the lobby?"), true},
                 {3, leave, false},
                 {4, QStringLiteral("Short again."), true}};
    // Shared by all rows, so a size left over from the text before would show up in the next.
    myMessageDialogImpl dialog(config.get(), nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        bool seen = false;
        ModalAnswerer answer([&](QWidget *w) {
            seen = true;
            auto *label = w->findChild<QLabel *>("label");
            auto *box = w->findChild<QCheckBox *>("checkBox");
            auto *buttons = w->findChild<QDialogButtonBox *>("buttonBox");
            const QRect text = label->geometry();
            // heightForWidth tells how high the wrapped text must be at the label's present width;
            // a lower label would cut lines off.
            EXPECT_GE(text.height(), label->heightForWidth(text.width())) << text.width() << "x" << text.height();
            // Without a check box the buttons are the next thing under the text. The cast gives
            // both branches a common type, as the two widget classes are unrelated.
            const QWidget *below = c.checkBox ? static_cast<QWidget *>(box) : buttons;
            // QRect::bottom() is the last row inside: a text at top 10 with height 40 ends at 49,
            // and a widget right below it starts at 50.
            EXPECT_LE(text.bottom(), below->geometry().top());
            EXPECT_LE(buttons->geometry().bottom(), w->height());
            // An upper limit, so that a dialog cannot pass the checks above just by being far too
            // high.
            EXPECT_LE(w->height(), 600);
            // A picture for a person to look at, made only on request.
            const QString shots = qEnvironmentVariable("TAVOLEX_SCREENSHOT_DIR");
            if (!shots.isEmpty())
                w->grab().save(QStringLiteral("%1/message-%2.png").arg(shots).arg(c.id));
            buttons->button(QDialogButtonBox::No)->click();
        });
        dialog.exec(c.id, c.text, "Title", QPixmap(QStringLiteral(":/gfx/logoChip3D.png")),
                    QDialogButtonBox::Yes | QDialogButtonBox::No, c.checkBox);
        // The checks stand inside the handler; without this line a dialog that did not open would
        // pass unexamined.
        EXPECT_TRUE(seen);
    }
}

// A box's text may hold a link written by somebody else: only web addresses open.
TEST(MyMessageBoxTest, OnlyWebLinksOpen)
{
    guiApplication();
    UrlRecorder web("https"), files("file");
    // web and files are the openings expected for one box.
    const struct { const char *href; size_t web, files; } cases[] = {
        {"https://example.org/", 1, 0}, {"file:///etc/passwd", 0, 0}};
    for (const auto &c : cases) {
        web.opened.clear();
        files.opened.clear();
        const QString text = QStringLiteral("<a href=\"%1\">a link that fills the label</a>").arg(c.href);
        // The boxes of the static functions and the ones that callers build themselves.
        ModalAnswerer answer([&](QWidget *w) {
            // Qt gives the text label of a QMessageBox this object name; were it to change, label
            // would be null.
            auto *label = w->findChild<QLabel *>("qt_msgbox_label");
            // The link is the whole text, so a point near the left edge at half height lies on it.
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(8, label->height() / 2));
            qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
        });
        MyMessageBox::warning(nullptr, "W", text, QMessageBox::Ok, QMessageBox::NoButton);
        MyMessageBox own(QMessageBox::Information, "I", text, QMessageBox::Ok);
        own.exec();
        // Two boxes are clicked for each row, hence the factor: the https row gives 2 openings.
        // The files count needs none, as both rows expect 0.
        EXPECT_EQ(web.opened.size(), 2 * c.web) << c.href;
        EXPECT_EQ(files.opened.size(), c.files) << c.href;
    }
}

} // namespace
