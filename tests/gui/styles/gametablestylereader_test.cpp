/*
 * Tests GameTableStyleReader in two halves: how readStyleFile() turns an XML file into values, a
 * state, gap lists and warnings, and which style sheets, pictures and window sizes the builders
 * make of those values. Most tests write a changed copy of the default style beside a set of
 * pictures, read it and compare. Builders use the values of the latest read, so the read comes
 * first except where its absence is the subject. Expected sheets are spelled out with the default
 * style's colours and compared character by character, so a change to that style or to a builder's
 * spacing shows up here.
 */
#include "gui/qt/styles/gametablestylereader.h"
#include "stylefixture.h"
#include "support/handnames.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

namespace {

using Reader = GameTableStyleReader;

class TableStyleTest : public StyleFixture
{
protected:
    // Ends in a slash, ready for a file name. A getter that returns a path below this folder shows
    // that the value came from the default style, not from the file under test.
    QString defaultFolder() const { return dataDir() + "gfx/gui/table/default/"; }
};

// A stand-in for the table's action button: the reader only needs setMyStyle.
class FakeActionButton : public QPushButton
{
public:
    void setMyStyle(GameTableStyleReader *s) { style = s; }
    // Not owned and never followed, just compared by address. It starts null so that a builder
    // which leaves out setMyStyle() is noticed.
    GameTableStyleReader *style = nullptr;
};

TEST_F(TableStyleTest, GeneratedDefaultStyleIsComplete)
{
    for (const QString &file : {defaultStyle(), dataDir() + "gfx/gui/table/tessel1/tessel1tablestyle.xml"}) {
        Reader reader(config.get(), parent.get());
        reader.readStyleFile(file);
        // The two gap lists are printed on failure, so a run names the missing fields and pictures
        // instead of only a state number.
        EXPECT_EQ(reader.getState(), styleStateOk) << file.toStdString() << " "
                                                   << reader.getLeftItems().join(",").toStdString()
                                                   << reader.getItemPicsLeft().join(",").toStdString();
        EXPECT_EQ(reader.getMyStateToolTipInfo(), "Everything OK!");
        EXPECT_TRUE(reader.getLoaded());
        EXPECT_FALSE(reader.getFallBack());
        EXPECT_TRUE(reader.getLeftItems().isEmpty());
        EXPECT_TRUE(reader.getItemPicsLeft().isEmpty());
        EXPECT_EQ(reader.getCurrentDir(), QFileInfo(file).absolutePath() + "/");
        EXPECT_EQ(reader.getTable(), reader.getCurrentDir() + "table.png");
    }
    EXPECT_TRUE(shown.empty());
}

TEST_F(TableStyleTest, MissingOrEmptyPathReadsTheDefaultStyle)
{
    // A null path and a path to a file that is not there are treated alike: both lead to the
    // default style without a gap in the state.
    for (const QString &path : {QString(), scratch.path() + "/nothing/here.xml"}) {
        Reader reader(config.get(), parent.get());
        reader.readStyleFile(path);
        EXPECT_TRUE(reader.getFallBack());
        EXPECT_EQ(reader.getCurrentFileName(), defaultStyle());
        EXPECT_EQ(reader.getState(), styleStateOk);
        // fallBack is sticky: a later good read keeps it
        reader.readStyleFile(defaultStyle());
        // So the flag tells that this reader once needed the default style, not that the latest
        // file was replaced; a false value needs a new reader.
        EXPECT_TRUE(reader.getFallBack());
    }
}

TEST_F(TableStyleTest, FolderPathEndsSilentlyWithoutChange)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    reader.readStyleFile(scratch.path());
    // This is the check that tells keeping from replacing. The earlier style is the default one,
    // so the table path below would be the same if the default had been read again, but then the
    // flag would be set.
    EXPECT_FALSE(reader.getFallBack());
    EXPECT_TRUE(reader.getLoaded());
    EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
    EXPECT_TRUE(shown.empty());
}

// A first style that cannot be read, parsed or used leaves no earlier style to keep: the
// default one stands in, so the table has its words and style sheets. The warnings of the
// damaged file are still shown.
TEST_F(TableStyleTest, DamagedFirstStyleFallsBackToTheDefault)
{
    // Supplies the expected texts and paths, so the cases need no copies of the default style's
    // wording.
    Reader reference(config.get(), parent.get());
    reference.readStyleFile(defaultStyle());
    // The last column counts the warnings. A folder yields none, as in the test above, but with no
    // earlier style to keep it still ends in the default one.
    const struct { const char *name; QString path; size_t warnings; } cases[] = {
        {"empty", write("empty.xml", QByteArray()), 1},
        {"not xml", write("text.xml", "this is not xml at all"), 1},
        {"truncated", write("truncated.xml", "<Tavolex><TableStyle><Table value=\"x.png\""), 1},
        {"card deck", defaultDeck(), 1},
        {"folder", scratch.path(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own warnings, so those of the case before must go first.
        shown.clear();
        Reader reader(config.get(), parent.get());
        reader.readStyleFile(c.path);
        EXPECT_EQ(shown.size(), c.warnings);
        EXPECT_TRUE(reader.getLoaded());
        EXPECT_TRUE(reader.getFallBack());
        EXPECT_EQ(reader.getState(), styleStateOk);
        EXPECT_EQ(reader.getCurrentFileName(), defaultStyle());
        EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
        // Comparing with the reference alone would also pass if both texts were empty, so a real
        // text is demanded first.
        EXPECT_FALSE(reader.getActionFoldI18NString().isEmpty());
        EXPECT_EQ(reader.getActionFoldI18NString(), reference.getActionFoldI18NString());
        EXPECT_EQ(reader.getFoldButtonDefault(), reference.getFoldButtonDefault());
    }
}

TEST_F(TableStyleTest, UnparseableFilesWarnAndKeepTheEarlierStyle)
{
    // The binary row needs its explicit length: the data starts with a zero byte, and an array
    // built from the bare pointer would end there and repeat the empty case. The 8 takes in seven
    // written bytes and the closing zero.
    const struct { const char *name; QByteArray content; } cases[] = {
        {"empty.xml", QByteArray()},
        {"text.xml", "this is not xml at all"},
        {"binary.xml", QByteArray("\x00\xff\xfe<<<\x01", 8)},
        {"truncated.xml", "<Tavolex><TableStyle><Table value=\"x.png\""},
    };
    for (const auto &c : cases) {
        shown.clear();
        Reader reader(config.get(), parent.get());
        // The earlier good read is what makes this differ from the damaged first style: now there
        // are values to keep, so the default style does not have to step in.
        reader.readStyleFile(defaultStyle());
        const QString table = reader.getTable();
        const QString path = write(c.name, c.content);
        reader.readStyleFile(path);
        // The flag speaks of the latest attempt, while the getters still give the earlier style. A
        // caller that needs to know whether its file was accepted has to ask here, since the state
        // stays at styleStateOk.
        EXPECT_FALSE(reader.getLoaded()) << c.name;
        EXPECT_EQ(reader.getTable(), table) << c.name;
        EXPECT_EQ(reader.getState(), styleStateOk) << c.name;
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_EQ(shown[0].title, "Game Table Style Error");
        EXPECT_EQ(shown[0].text, "Cannot load game table style file: " + path +
                                     " \n\nPlease check the style file or choose another style!");
    }
}

TEST_F(TableStyleTest, CardDeckFileIsRefused)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    // This file holds a usable table section as well, yet the CardDeck element alone is enough to
    // refuse it, and a.png must not get through to getTable().
    const QString both = write("both.xml", "<T><TableStyle><Table value=\"a.png\"/></TableStyle><CardDeck/></T>");
    for (const QString &file : {defaultDeck(), both}) {
        shown.clear();
        reader.readStyleFile(file);
        // Refusal for being the wrong kind leaves the loaded flag set, whereas an unparseable file
        // clears it.
        EXPECT_TRUE(reader.getLoaded());
        EXPECT_EQ(reader.getState(), styleStateOk);
        EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "A card deck style was selected instead of a game table style.\n"
                                 "Please select a game table style and try again!");
    }
}

TEST_F(TableStyleTest, VersionDecidesOutdatedBeforeGaps)
{
    // With a wrong version the state is the same whether or not a field is dropped, so the version
    // is judged first. "three" is not a number and 99999999999 is beyond 32 bits; both count as
    // outdated. Without any version the style is merely incomplete.
    const struct { QByteArray version; bool dropField; int state; } cases[] = {
        {"2", false, styleStateOutdated},
        {"2", true, styleStateOutdated},
        {"three", true, styleStateOutdated},
        {"99999999999", false, styleStateOutdated},
        {"4294967299", false, styleStateOutdated}, // 3 modulo 2^32 must not pass
        {QByteArray(), false, styleStateFieldsMissing},
        {"3", false, styleStateOk},
    };
    // All pictures have to be in place, because a missing one would change the state and hide what
    // the version does.
    const QString folder = styleFolderWithPictures("versions");
    for (const auto &c : cases) {
        // A null value takes the element out of the written style, so the sixth case has no
        // version at all.
        QList<QPair<QByteArray, QByteArray>> changes{{"TavolexStyleFileVersion", c.version}};
        if (c.dropField)
            changes.append({"MenuBgColor", QByteArray()});
        const QString file = write("versions/style.xml", defaultStyleWith(changes));
        Reader reader(config.get(), parent.get());
        reader.readStyleFile(file);
        EXPECT_EQ(reader.getState(), c.state) << c.version.constData();
        // A version that is present but wrong is not a gap; only an absent one is listed.
        EXPECT_EQ(reader.getLeftItems().contains("TavolexStyleFileVersion"), c.version.isNull());
    }
    Q_UNUSED(folder);
}

TEST_F(TableStyleTest, OnlyDescriptionIsFilledFromTheDefault)
{
    const QString file = write("bare/style.xml", "<S><TableStyle><StyleDescription value=\"Bare\"/></TableStyle></S>");
    Reader reader(config.get(), nullptr); // the state does not depend on a dialog parent
    reader.readStyleFile(file);
    EXPECT_EQ(reader.getState(), styleStateFieldsMissing);
    const QStringList left = reader.getLeftItems();
    // A new field that the reader checks raises this number, since the bare file names nothing but
    // its description.
    EXPECT_EQ(left.size(), 125); // all but the description and the unchecked Preview
    EXPECT_EQ(left.first(), "StyleMaintainerName");
    // the three swapped pairs keep their check order in the list
    EXPECT_LT(left.indexOf("PlayerTopSeatActive"), left.indexOf("PlayerTopSeatInactive"));
    EXPECT_LT(left.indexOf("PlayerBottomSeatActive"), left.indexOf("PlayerBottomSeatInactive"));
    EXPECT_LT(left.indexOf("ChatLogTextColor"), left.indexOf("ChatTextNickNotifyColor"));
    EXPECT_LT(left.indexOf("ChatTextNickNotifyColor"), left.indexOf("ChatLogBgColor"));
    EXPECT_FALSE(left.contains("Preview"));
    // A picture field that is absent belongs to the missing fields. This other list is for
    // pictures that are named but cannot be used.
    EXPECT_TRUE(reader.getItemPicsLeft().isEmpty());
    // window, colour, size and picture fields come from the default; texts become NULL
    EXPECT_EQ(reader.getMinimumWindowWidth(), "1024");
    EXPECT_EQ(reader.getMenuBgColor(), "0b1710");
    EXPECT_EQ(reader.getChatLogTextSize(), "11");
    EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
    // The default folder is put in front of the placeholder as for any picture name, so code that
    // looks for the placeholder must search within the path, not compare the whole value.
    EXPECT_EQ(reader.getActionFoldI18NPic(), defaultFolder() + "NULL");
    EXPECT_EQ(reader.getPotI18NString(), "NULL");
    // Details of the maintainer are not borrowed from the default style, so a message cannot send
    // the user to the wrong person. They stay empty.
    EXPECT_EQ(reader.getStyleMaintainerName(), "");
    EXPECT_EQ(reader.getPreview(), "");
}

TEST_F(TableStyleTest, MissingPicturesAreListedAndReplaced)
{
    styleFolderWithPictures("pics");
    QFile::remove(scratch.path() + "/pics/table.png");
    // One change names a picture that is not there and the other drops a colour, so both kinds of
    // gap are present and the state has to choose between them.
    const QString file = write("pics/style.xml", defaultStyleWith({{"DealerPuck", "sub/puck.png"}, {"MenuBgColor", QByteArray()}}));
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(file);
    const QString dir = scratch.path() + "/pics/";
    // An entry pairs the field with the full path that was tried. The first keeps the subfolder
    // from the file, which shows a maintainer where the picture was expected.
    EXPECT_EQ(reader.getItemPicsLeft(),
              QStringList({"DealerPuck = " + dir + "sub/puck.png", "Table = " + dir + "table.png"}));
    // The replacement uses the default style's own file name, not the name sub/puck.png asked for
    // in the file.
    EXPECT_EQ(reader.getDealerPuck(), defaultFolder() + "puck_dealer.png");
    EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
    EXPECT_EQ(reader.getState(), styleStatePicturesMissing); // pictures win over fields
    EXPECT_EQ(reader.getMyStateToolTipInfo(), "Some pictures are missing, please contact style maintainer for this issue.");
}

TEST_F(TableStyleTest, PictureValuesNullEmptyDuplicateAndCase)
{
    styleFolderWithPictures("values");
    // An empty string here is a value, unlike the null array that removes a field: BigBlindPuck
    // stays in the file with nothing in it.
    QByteArray xml = defaultStyleWith({{"DealerPuck", "NULL"}, {"BigBlindPuck", ""}});
    // Adds a second ShowMyCardsButtonHover and a lower-case table just before the closing tag, so
    // they come after the regular elements and would win if order or spelling allowed it.
    xml.replace("</TableStyle>", "<ShowMyCardsButtonHover value=\"puck_dealer.png\"/><table value=\"x.png\"/></TableStyle>");
    const QString file = write("values/style.xml", xml);
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(file);
    const QString dir = scratch.path() + "/values/";
    EXPECT_EQ(reader.getState(), styleStateOk);
    // No file of this name exists, yet the state is fine: the placeholder is exempt from the
    // existence check and just gets the style folder in front.
    EXPECT_EQ(reader.getDealerPuck(), dir + "NULL");
    EXPECT_EQ(reader.getBigBlindPuck(), dir); // the folder itself exists
    EXPECT_EQ(reader.getShowMyCardsButtonHover(), dir + "puck_dealer.png"); // the later element wins
    EXPECT_EQ(reader.getTable(), dir + "table.png");                        // "table" is not "Table"
}

// Style files come from strangers: nothing in them may reach outside the style folder or
// break a style sheet; such values are reported and replaced by the default style's.
TEST_F(TableStyleTest, HostileValuesAreReportedAndReplaced)
{
    styleFolderWithPictures("evil");
    // A real picture one level above the style folder. Since it exists, the refusal of the two
    // paths that lead to it must rest on where it lies.
    write("outside.png", readAll(defaultFolder() + "table.png"));
    // This file exists as well, so its name alone decides. The quote would end the url("...") text
    // in a style sheet early.
    write("evil/quote\".png", readAll(defaultFolder() + "table.png"));
    // The colours and sizes are refused for what the builders would make of them. They add "#" and
    // "px" themselves, so "#ffffff" would become "##ffffff" and "11px" would become "11pxpx", and
    // the first colour would close its rule and open another for all widgets.
    const QString file = write("evil/style.xml",
                               defaultStyleWith({{"Table", "../outside.png"},
                                                 {"HandRanking", scratch.path().toUtf8() + "/outside.png"},
                                                 {"ToolBoxBackground", "quote&quot;.png"},
                                                 {"MenuBgColor", "000000; } QWidget { background: red"},
                                                 {"MenuTextColor", "#ffffff"},
                                                 {"ChatLogTextSize", "11px"},
                                                 {"IfFixedWindowSize", "yes"},
                                                 {"Preview", "../outside.png"}}));
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(file);
    EXPECT_EQ(reader.getState(), styleStatePicturesMissing);
    // Table, HandRanking and ToolBoxBackground. The first two reach the same outside picture, once
    // by a relative and once by an absolute path.
    EXPECT_EQ(reader.getItemPicsLeft().size(), 3);
    EXPECT_EQ(reader.getTable(), defaultFolder() + "table.png");
    EXPECT_EQ(reader.getHandRanking(), defaultFolder() + "handranking.png");
    EXPECT_EQ(reader.getToolBoxBackground(), defaultFolder() + "toolbox.png");
    EXPECT_EQ(reader.getMenuBgColor(), "0b1710");
    EXPECT_EQ(reader.getMenuTextColor(), "e6eee8");
    EXPECT_EQ(reader.getChatLogTextSize(), "11");
    EXPECT_EQ(reader.getIfFixedWindowSize(), "0");
    EXPECT_EQ(reader.getPreview(), ""); // not checked, so not reported: just not shown
    // The order is that of the reader's own checks: IfFixedWindowSize comes first here though it
    // is changed after the colours above. The refused pictures are not repeated in this list.
    EXPECT_EQ(reader.getLeftItems(),
              QStringList({"IfFixedWindowSize", "MenuBgColor", "MenuTextColor", "ChatLogTextSize"}));
}

TEST_F(TableStyleTest, MessagesNameTheGapsAndCanBeSilenced)
{
    styleFolderWithPictures("msg");
    QFile::remove(scratch.path() + "/msg/toolbox.png");
    // The XML parser turns the escaped signs into real angle brackets, so the description in
    // memory holds the markup that the message must show as plain text.
    const QString pics = write("msg/pics.xml", defaultStyleWith({{"StyleDescription", "Night &lt;b&gt;Owl&lt;/b&gt;"},
                                                                 {"StyleMaintainerEMail", "owl@example.org"}}));
    // A second folder with every picture, since msg now lacks one and missing pictures would
    // outrank the gaps tested next.
    styleFolderWithPictures("complete");
    const QString fields = write("complete/fields.xml", defaultStyleWith({{"StyleMaintainerName", QByteArray()},
                                                                     {"RiverI18NString", QByteArray()}}));
    const QString old = write("complete/old.xml", defaultStyleWith({{"TavolexStyleFileVersion", "2"}}));

    // One reader goes through all three files, so a message that still named gaps of the file
    // before would show up in the exact texts below.
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(pics);
    reader.showErrorMessage();
    reader.readStyleFile(fields);
    reader.showErrorMessage();
    reader.readStyleFile(old);
    reader.showErrorMessage();
    // One message for each showErrorMessage() call and none from the reads. The assertion also
    // guards the indexing that follows.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Game Table Style Error - Pictures missing");
    // the description is shown as text, never as markup
    EXPECT_EQ(shown[0].text, "One or more pictures from current game table style \"Night <b>Owl</b>\" were not found: \n\n"
                             "ToolBoxBackground = " + scratch.path() + "/msg/toolbox.png \n\nAnyway you can play with this "
                             "style, because the missing content will be filled up by Tavolex default style. \n\nPlease "
                             "contact the game table style builder via \"owl@example.org\".");
    EXPECT_EQ(shown[1].title, "Game Table Style Error - Fields content missing");
    // Only two elements were removed, so the description is the default style's own and the mail
    // address is that style's empty one. The names are listed one to a line.
    EXPECT_EQ(shown[1].text, "Selected game table style \"Tavolex Default (green felt)\" seems to be incomplete or defective. "
                             "\n\nThe value(s) of: \nStyleMaintainerName\nRiverI18NString \nis/are missing. \n\nAnyway you "
                             "can play with this style, because the missing content will be filled up by Tavolex default "
                             "style. \n\nPlease contact the game table style builder via \"\".");
    EXPECT_EQ(shown[2].title, "Game Table Style Error - Outdated");
    EXPECT_EQ(shown[2].text, "Selected game table style \"Tavolex Default (green felt)\" seems to be outdated. \nThe current "
                             "Tavolex game table style version is \"3\", but this style has version \"2\" set. \n\nAnyway "
                             "you can play with this style, because the missing content will be filled up by Tavolex "
                             "default style. \n\nPlease contact the game table style builder  via \"\".");

    // silenced through the list: nothing is shown any more
    config->writeConfigStringList("IfInfoMessageShowList", {"1,5", "0,8"});
    shown.clear();
    // The reader still holds the outdated style that spoke a moment ago, so the silence comes from
    // the list alone.
    reader.showErrorMessage();
    EXPECT_TRUE(shown.empty());
    reader.readStyleFile(defaultStyle());
    reader.showErrorMessage(); // state 0 shows nothing
    EXPECT_TRUE(shown.empty());
}

// ---- style sheets: the texts built from the default style ----

TEST_F(TableStyleTest, LabelAndBoardSheets)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    QLabel label;
    // The builders are run through member pointers on one shared label, so each must replace the
    // whole sheet and not add to it. The style file holds bare digits, such as e6eee8; "#" and
    // "px" come from the builder.
    const struct { void (Reader::*builder)(QLabel *); const char *sheet; } cases[] = {
        {&Reader::setCashLabelStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 10px; font-weight: bold; color: #f4f4f0; }"},
        {&Reader::setSetLabelStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 10px; font-weight: bold; color: #ffe07a; }"},
        {&Reader::setPlayerNameLabelStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 11px; font-weight: bold; color: #ffffff; }"},
        {&Reader::setSmallFontBoardStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 13px; font-weight: bold; color: #d6e6da; }"},
        {&Reader::setBigFontBoardStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 17px; font-weight: bold; color: #ffffff; }"},
        {&Reader::setSpectatorNumberLabelStyle, "QLabel { font-family: \"Lucida Grande\"; font-size: 12px; font-weight: bold; color: #e6eee8; }"},
        {&Reader::setSpeedStringStyle, "QLabel { color: #f0f0f0;}"},
        {&Reader::setVoteStringsStyle, "QLabel { color: #e6eee8; font-size: 11px;}"},
    };
    for (const auto &c : cases) {
        (reader.*c.builder)(&label);
        EXPECT_EQ(label.styleSheet(), QString::fromUtf8(c.sheet));
    }
    // The check comes after the loop, so the alignment has also outlived the two builders that ran
    // after the spectator one.
    EXPECT_EQ(label.alignment(), Qt::AlignHCenter); // set by the spectator builder
}

TEST_F(TableStyleTest, ChatLogAndInputSheets)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    QTextBrowser browser;
    QPlainTextEdit edit;
    QLineEdit input;
    reader.setChatLogStyle(&browser);
    reader.setChatLogStyle(&edit);
    reader.setChatInputStyle(&input);
    // Everything after the opening brace is the same for both kinds of chat log. The selector in
    // front is the only difference, and it has to match the widget class or the first rule would
    // not apply.
    const QString rest = " font-family: \"Lucida Grande\"; font-size: 11px; color: #e6eee8; background-color: #0f1f15; border:none; } "
        "QScrollBar:vertical { border: 1px solid #23412e; background: #14281b; width: 15px; margin: 17px -1px 17px 0px; } "
        "QScrollBar::handle:vertical { border-radius: 1px; border: 1px solid #4f7d5d; background: #35603f; min-height: 20px; } "
        "QScrollBar::add-line:vertical { margin-right: 0px; margin-left: 1px; border-bottom-right-radius: 2px; border-bottom-left-radius: 2px; "
        "border-top-right-radius: 1px; border-top-left-radius: 1px; border: 1px solid #4f7d5d; background: #35603f; height: 15px; "
        "subcontrol-position: bottom; subcontrol-origin: margin; } QScrollBar::sub-line:vertical { margin-right: 0px; margin-left: 1px; "
        "border-bottom-right-radius: 1px; border-bottom-left-radius: 1px; border-top-right-radius: 2px; border-top-left-radius: 2px; "
        "border: 1px solid #4f7d5d; background: #35603f; height: 15px; subcontrol-position: top; subcontrol-origin: margin; } "
        "QScrollBar:up-arrow:vertical, QScrollBar::down-arrow:vertical { border: 1px solid #4f7d5d; height: 3px; width: 3px; "
        "background: #a8c8b0; } QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }";
    EXPECT_EQ(browser.styleSheet(), "QTextBrowser {" + rest);
    EXPECT_EQ(edit.styleSheet(), "QPlainTextEdit {" + rest);
    // The input line shares font, size and colours with the log but has no scroll bar rules, and
    // it gets a top border to set it off from the text above.
    EXPECT_EQ(input.styleSheet(), "QLineEdit { font-family: \"Lucida Grande\"; font-size: 11px; color: #e6eee8; "
                                  "background-color: #0f1f15; border-top: 2px solid #2d5a3b; }");
}

TEST_F(TableStyleTest, ControlSheets)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    QMenuBar menu;
    reader.setMenuBarStyle(&menu);
    // The transparent item background in the sheet is paired with this widget attribute, which a
    // style sheet cannot set.
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    // Selected and pressed items swap the two colours of the bar, so both stay readable with
    // whatever pair a style chooses.
    EXPECT_EQ(menu.styleSheet(), "QMenuBar { background-color: #0b1710; font-size:12px; border-width: 0px;} QMenuBar::item "
                                 "{ background: transparent; color: #e6eee8; } QMenuBar::item:selected { background: #e6eee8; "
                                 "color: #0b1710; } QMenuBar::item:pressed { background: #e6eee8; color: #0b1710; }");

    QPushButton button;
    const QString normal = "QPushButton:enabled { background-color: #2d5a3b; color: #f4f4f0;} QPushButton:disabled { "
                           "background-color: #1d2e23; color: #76867b; font-weight: 900;}";
    // Mode 1 is the highlighted look and comes first, so that the next call has to undo it
    // completely. Modes 0 and 2 give the same normal sheet.
    reader.setBreakButtonStyle(&button, 1);
    EXPECT_EQ(button.styleSheet(), "QPushButton { background-color: #f2c94c; color: #1a1a1a;}");
    // The highlighted sheet has no rule for the enabled state, while the normal one begins with
    // it, so the current look can be told from the sheet text.
    EXPECT_FALSE(button.styleSheet().contains("QPushButton:enabled"));
    reader.setBreakButtonStyle(&button, 0);
    EXPECT_EQ(button.styleSheet(), normal);
    EXPECT_TRUE(button.styleSheet().startsWith("QPushButton:enabled { background-color: #" + reader.getBreakLobbyButtonBgColor()));
    reader.setBreakButtonStyle(&button, 2);
    EXPECT_EQ(button.styleSheet(), normal);

    reader.setVoteButtonStyle(&button);
    // The same colours as the normal break button but no rule for the disabled state. The closing
    // space belongs to the expected text.
    EXPECT_EQ(button.styleSheet(), "QPushButton:enabled { background-color: #2d5a3b; color: #f4f4f0;} ");

    QSpinBox spin;
    reader.setBetValueInputStyle(&spin);
    EXPECT_EQ(spin.styleSheet(), "QSpinBox { font-family: \"Lucida Grande\"; font-size: 10px; font-weight: bold; "
                                 "background-color: #f6f4ea; color: #141414; } QSpinBox:disabled { background-color: "
                                 "#2a3a30; color: #7a847d }");
    QSlider slider;
    reader.setSliderStyle(&slider);
    EXPECT_EQ(slider.styleSheet(), "QSlider::groove:horizontal { border: 1px solid #5d8c6a; height: 3px; background: #14281b; "
                                   "margin: 4px 0; border-radius: 2px; } QSlider::handle:horizontal { background: #f2c94c; "
                                   "border: 1px solid #8a6a1c; width: 12px; margin: -7px 0; border-radius: 4px;}");

    QRadioButton radio;
    reader.setAwayRadioButtonsStyle(&radio);
    const QString d = defaultFolder();
    // Six states of the indicator are served by five pictures, because both pressed states share
    // radio_pressed.png. The paths are complete and quoted, so the sheet does not depend on the
    // working folder and a space in the path does no harm.
    EXPECT_EQ(radio.styleSheet(),
              "QRadioButton { color: #e6eee8; } QRadioButton::indicator { width: 13px; height: 13px;} "
              "QRadioButton::indicator::checked { image: url(\"" + d + "radio_checked.png\");}  "
              "QRadioButton::indicator::unchecked { image: url(\"" + d + "radio_unchecked.png\");} "
              "QRadioButton::indicator:unchecked:hover { image: url(\"" + d + "radio_uncheckedhover.png\");} "
              "QRadioButton::indicator:unchecked:pressed { image: url(\"" + d + "radio_pressed.png\");} "
              "QRadioButton::indicator::checked { image: url(\"" + d + "radio_checked.png\");} "
              "QRadioButton::indicator:checked:hover { image: url(\"" + d + "radio_checkedhover.png\");} "
              "QRadioButton::indicator:checked:pressed { image: url(\"" + d + "radio_pressed.png\");}");

    QTabWidget tabs;
    QTabBar bar;
    reader.setTabWidgetStyle(&tabs, &bar);
    EXPECT_EQ(tabs.styleSheet(), "QTabWidget::pane { border: 2px solid #2d5a3b; border-radius: 2px; background-color: "
                                 "#0f1f15; }  QTabWidget::tab-bar { left: 5px; } ");
    // This padding is repeated in seven of the rules below and is left out of the one for a single
    // tab.
    const QString p = "padding-top: 1px; padding-left:9px; padding-right:9px;";
    // The selected tab takes the background colour for its bottom border, #0f1f15 in place of
    // #2d5a3b, so it seems to open into the pane below. The negative margins let it overlap its
    // neighbours, except at the outer edge of the first and last tab.
    EXPECT_EQ(bar.styleSheet(),
              "QTabBar::tab{ font-family: \"Lucida Grande\";font-size: 11px;  color: #e6eee8; background-color: #0f1f15; "
              "border: 2px solid #2d5a3b; border-bottom-color: #2d5a3b; border-top-left-radius: 4px; border-top-right-radius: 4px; " + p +
              "} QTabBar::tab:selected, QTabBar::tab:hover { background-color: #0f1f15; " + p +
              "} QTabBar::tab:selected { border-color: #2d5a3b; border-bottom-color: #0f1f15; " + p +
              "}  QTabBar::tab:!selected { margin-top: 2px; " + p +
              "} QTabBar::tab:selected { margin-left: -4px; margin-right: -4px; " + p +
              "} QTabBar::tab:first:selected { margin-left: 0; " + p +
              "} QTabBar::tab:last:selected { margin-right: 0; " + p + "} QTabBar::tab:only-one { margin: 0; } ");
}

TEST_F(TableStyleTest, SeatSheetsFollowRowAndPictureRule)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    QGroupBox seat8, seat3, other;
    // The builders choose the row by object name, so the names have to be set before the first
    // call. A name that is not recognised as a bottom seat gets the top picture.
    seat8.setObjectName("groupBox8");
    seat3.setObjectName("groupBox3");
    other.setObjectName("GroupBox0"); // case matters: a top seat
    const QString d = defaultFolder();
    reader.setPlayerSeatInactiveStyle(&seat8);
    EXPECT_EQ(seat8.styleSheet(), "QGroupBox { border:none; background-image: url(\"" + d + "seat_bottom_inactive.png\") }");
    reader.setPlayerSeatActiveStyle(&seat8);
    EXPECT_EQ(seat8.styleSheet(), "QGroupBox { border:none; background-image: url(\"" + d + "seat_bottom_active.png\") }");
    reader.setPlayerSeatActiveStyle(&seat3);
    EXPECT_EQ(seat3.styleSheet(), "QGroupBox { border:none; background-image: url(\"" + d + "seat_top_active.png\") }");
    reader.setPlayerSeatInactiveStyle(&other);
    EXPECT_EQ(other.styleSheet(), "QGroupBox { border:none; background-image: url(\"" + d + "seat_top_inactive.png\") }");

    // a path containing NULL anywhere, even when a file is there, gives the plain sheet
    const QString folder = styleFolderWithPictures("NULLseats");
    // The style is an unchanged copy and all its pictures are there. Just the folder name differs
    // from the normal case.
    reader.readStyleFile(write("NULLseats/style.xml", readAll(defaultStyle())));
    // The seat had a picture sheet from the calls above, so the plain sheet must really replace
    // it.
    reader.setPlayerSeatInactiveStyle(&seat8);
    EXPECT_TRUE(QFile::exists(folder + "seat_bottom_inactive.png"));
    EXPECT_EQ(seat8.styleSheet(), "QGroupBox { border:none; }");
}

TEST_F(TableStyleTest, BuildersBeforeAnyReadLeaveValuesEmpty)
{
    Reader reader(config.get(), parent.get());
    QLabel label;
    reader.setCashLabelStyle(&label);
    // Without a read the colour is empty and leaves a lone "#", but the font and the size are
    // there, so those do not depend on the style file.
    EXPECT_EQ(label.styleSheet(), "QLabel { font-family: \"Lucida Grande\"; font-size: 10px; font-weight: bold; color: #; }");
    label.setText("keep");
    // The text acts as a witness: setting a pixmap on a QLabel clears its text, so indexes outside
    // the range must return before they touch the label.
    reader.setCardHolderStyle(&label, 3);
    reader.setCardHolderStyle(&label, -1);
    EXPECT_EQ(label.text(), "keep");
    reader.readStyleFile(defaultStyle());
    reader.setCardHolderStyle(&label, 2);
    // The size also proves that the picture was loaded, since a null pixmap measures 0 by 0.
    EXPECT_EQ(label.pixmap().size(), QImage(defaultFolder() + "cardholder_river.png").size());
}

TEST_F(TableStyleTest, ActionButtonSheetsByMode)
{
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(defaultStyle());
    FakeActionButton betRaise, callCheck, fold, allIn;
    const QString d = defaultFolder();
    // Arguments after the colour are the pictures for unchecked, checked, hover and checked with
    // hover. The first one, b, goes into the basic rule, which also carries the font and colour.
    auto sheet = [&](const char *b, const char *colour, const char *u, const char *k, const char *h, const char *kh) {
        const QString rule = "background-repeat: no-repeat; background-position: center center; background-image: url(\"";
        return "QPushButton { border:none; " + rule + d + b + "\"); font-family: \"Lucida Grande\"; font-size: 12px; "
               "font-weight: bold; color: #" + colour + ";} QPushButton:unchecked { " + rule + d + u +
               "\"); } QPushButton:checked { " + rule + d + k + "\");} QPushButton:hover { " + rule + d + h +
               "\"); } QPushButton:checked:hover { " + rule + d + kh + "\");}";
    };
    reader.setButtonsStyle(&betRaise, &callCheck, &fold, &allIn, 0);
    EXPECT_EQ(fold.styleSheet(), sheet("button_fold_default.png", "ffffff", "button_fold_default.png", "button_fold_checked.png",
                                       "button_fold_hover.png", "button_fold_checkedhover.png"));
    // Mode 1 puts the resting pictures into the hover rules, so the button no longer changes under
    // the mouse pointer.
    reader.setButtonsStyle(&betRaise, &callCheck, &fold, &allIn, 1);
    EXPECT_EQ(fold.styleSheet(), sheet("button_fold_default.png", "ffffff", "button_fold_default.png", "button_fold_checked.png",
                                       "button_fold_default.png", "button_fold_checked.png"));
    // Mode 2 brings the hover pictures back and gives each action its own text colour: ffd6d2 for
    // fold here and ffd8f4 for all-in below, against ffffff in modes 0 and 1.
    reader.setButtonsStyle(&betRaise, &callCheck, &fold, &allIn, 2);
    EXPECT_EQ(fold.styleSheet(), sheet("button_fold_default.png", "ffd6d2", "button_fold_default.png", "button_fold_checked.png",
                                       "button_fold_hover.png", "button_fold_checkedhover.png"));
    EXPECT_EQ(allIn.styleSheet(), sheet("button_allin_default.png", "ffd8f4", "button_allin_default.png", "button_allin_checked.png",
                                        "button_allin_hover.png", "button_allin_checkedhover.png"));

    Reader other(config.get(), parent.get());
    // This reader has not read a style. Had mode 3 built sheets, their colours and paths would be
    // empty, so the fold colour checked below could not have survived.
    other.setButtonsStyle(&betRaise, &callCheck, &fold, &allIn, 3); // pointer only
    for (FakeActionButton *b : {&betRaise, &callCheck, &fold, &allIn})
        EXPECT_EQ(b->style, &other);
    EXPECT_TRUE(fold.styleSheet().contains("ffd6d2"));

    FakeActionButton show;
    reader.setShowMyCardsButtonStyle(&show);
    EXPECT_EQ(show.style, &reader);
    // This button has no picture of its own for the checked state: checked, hover and both
    // together use the hover picture.
    EXPECT_EQ(show.styleSheet(), sheet("button_showmycards_default.png", "ffffff", "button_showmycards_default.png",
                                       "button_showmycards_hover.png", "button_showmycards_hover.png",
                                       "button_showmycards_hover.png"));
}

TEST_F(TableStyleTest, ActionPictures)
{
    styleFolderWithPictures("own");
    // The fold and call texts are pointed at the dealer puck because any picture that exists will
    // do here; only the returned path matters.
    const QString file = write("own/style.xml", defaultStyleWith({{"ActionFoldI18NPic", "puck_dealer.png"},
                                                                  {"ActionCallI18NPic", "NULLdir/puck_dealer.png"}}));
    // Folder and picture must exist before the read, or the value would be reported as missing and
    // replaced by the default style's.
    QDir().mkpath(scratch.path() + "/own/NULLdir");
    QFile::copy(defaultFolder() + "puck_dealer.png", scratch.path() + "/own/NULLdir/puck_dealer.png");
    Reader reader(config.get(), parent.get());
    reader.readStyleFile(file);
    const QString own = scratch.path() + "/own/";
    EXPECT_EQ(reader.getActionPic(1), own + "puck_dealer.png");
    // A folder name that merely contains the placeholder does not disqualify an action picture,
    // whereas the seat builders fall back to the plain sheet in that case.
    EXPECT_EQ(reader.getActionPic(3), own + "NULLdir/puck_dealer.png");
    // Action 7 uses a built-in picture even while the style's own pictures are in force. Numbers
    // outside 1 to 7 give an empty path.
    EXPECT_EQ(reader.getActionPic(7), dataDir() + "gfx/gui/misc/actionpics/action_winner.png");
    EXPECT_EQ(reader.getActionPic(0), "");
    EXPECT_EQ(reader.getActionPic(8), "");
    const char *builtIns[] = {"fold", "check", "call", "bet", "raise", "allin", "winner"};
    // Written after the read, so the setting is looked up on each call. It makes the built-in
    // pictures win even for fold and call, which this style supplies itself.
    config->writeConfigInt("DontTranslateInternationalPokerStringsFromStyle", 1);
    for (int a = 1; a <= 7; ++a) {
        const QString pic = reader.getActionPic(a);
        EXPECT_EQ(pic, dataDir() + "gfx/gui/misc/actionpics/action_" + builtIns[a - 1] + ".png");
        // A file that cannot be decoded would measure 0 by 0, so this covers presence, format and
        // size at once.
        EXPECT_EQ(QImage(pic).size(), QSize(111, 40)) << pic.toStdString();
    }
}

TEST_F(TableStyleTest, RenderedActionText)
{
    Reader reader(config.get(), parent.get());
    // Rendering works without any style read; an empty text gives a null pixmap rather than an
    // empty margin.
    EXPECT_TRUE(reader.renderActionStyleText("").isNull());
    // Family, size and weight have to equal those the renderer uses, otherwise the measured box
    // and the pixmap cannot agree.
    QFont font("DejaVu Sans");
    font.setPixelSize(17);
    font.setWeight(QFont::Bold);
    // The huge rectangle keeps the text from being limited or wrapped, so the result is its
    // natural size.
    const QRectF box = QFontMetricsF(font).boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, "W");
    const QPixmap pix = reader.renderActionStyleText("W");
    // The fraction is cut off before the margin is added: a letter box 15.7 px wide would give 15
    // + 18 = 33.
    EXPECT_EQ(pix.size(), QSize(int(box.width()) + 18, int(box.height()) + 18));
    const QImage img = pix.toImage();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0); // transparent margin
    int black = 0, yellow = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Only nearly opaque pixels count, with some tolerance in colour, so smoothed edges
            // are ignored. The letters are yellow with black around them, and each colour has to
            // cover more than 20 pixels.
            if (c.alpha() > 250 && c.red() < 20 && c.green() < 20) ++black;
            if (c.alpha() > 250 && c.red() > 230 && c.green() > 230 && c.blue() < 30) ++yellow;
        }
    EXPECT_GT(black, 20);
    EXPECT_GT(yellow, 20);
}

// A text too long for its box is broken after its commas, or set smaller, and never cut: its
// lines give the whole text back, its picture fits the box, and its letters stay at least as
// large as the counters beside the board (13 px) wherever that is possible.
TEST_F(TableStyleTest, ActionTextFitsItsBox)
{
    Reader reader(config.get(), parent.get());
    // The room that the table window leaves between the pot and the counters.
    const QSize box(296, 96);
    struct Case
    {
        QString text;
        QStringList lines; // empty: any lines that give the text back
        int pixelSize;     // 0: at least 13
    };
    // Two texts with a known result. The first fits on one line; the second is broken after its
    // second comma, since both lines then fit at the full 17 px and no smaller size is needed.
    std::vector<Case> cases = {
        {"Full House, Kings full of Tens", {"Full House, Kings full of Tens"}, 17},
        {"Two Pair, Eights and Sevens, fifth card Queen", {"Two Pair, Eights and Sevens,", "fifth card Queen"}, 17},
    };
    QFont font("DejaVu Sans");
    font.setPixelSize(17);
    font.setWeight(QFont::Bold);
    const QFontMetricsF metrics(font);
    // Adds the names that widestHandNames() picks by their width in this very font, so the hardest
    // texts are tried without being listed here. For them only the lower size limit is fixed.
    for (const std::string &name :
         widestHandNames([&](const std::string &n) { return metrics.horizontalAdvance(QString::fromStdString(n)); }))
        cases.push_back({QString::fromStdString(name), {}, 0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Reader::ActionTextLayout layout = reader.fitActionStyleText(c.text, box);
        // Joining with one space must restore the text, so a break may swallow a space but has to
        // leave the comma at the end of its line.
        EXPECT_EQ(layout.lines.join(' '), c.text);
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(layout.lines, c.lines);
        }
        if (c.pixelSize) {
            EXPECT_EQ(layout.pixelSize, c.pixelSize);
        } else {
            EXPECT_GE(layout.pixelSize, 13);
        }
        // The picture is larger than the bare text because of its margin, so a layout that fits by
        // text width alone could still exceed the box here.
        const QPixmap pix = reader.renderActionStyleText(c.text, box);
        EXPECT_LE(pix.width(), box.width());
        EXPECT_LE(pix.height(), box.height());
    }
    // A word wider than the box at every legible size is set smaller still, and still whole.
    const QString word(60, QLatin1Char('W'));
    // There is no comma or space to break at, and 60 letters in 296 px leave less than 5 px for
    // each. Legibility has to give way so that the word stays whole.
    const Reader::ActionTextLayout squeezed = reader.fitActionStyleText(word, box);
    EXPECT_EQ(squeezed.lines, QStringList{word});
    EXPECT_LT(squeezed.pixelSize, 13);
    EXPECT_LE(reader.renderActionStyleText(word, box).width(), box.width());
}

TEST_F(TableStyleTest, WindowGeometryAndBackgrounds)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString folder = styleFolderWithPictures("geo");
    // Only the dimensions count here, not the contents. They give the ratio 700 / 1000 from which
    // the minimum window height is worked out.
    QImage(1000, 700, QImage::Format_ARGB32).save(folder + "table.png");
    // Rewrites the same style file and reads it again. The assertion ends just this lambda on
    // failure, not the test around it.
    auto readWith = [&](Reader &reader, const QList<QPair<QByteArray, QByteArray>> &changes) {
        reader.readStyleFile(write("geo/style.xml", defaultStyleWith(changes)));
        ASSERT_EQ(reader.getState(), styleStateOk);
    };
    QMainWindow window;
    auto *fullScreen = new QAction(&window);
    // The reader is handed only the window, so it has to find the action through this name among
    // the window's children.
    fullScreen->setObjectName("actionFullScreen");

    Reader reader(config.get(), parent.get());
    const QByteArray w = QByteArray::number(screen.width()), h = QByteArray::number(screen.height());
    // A fixed size exactly as large as the screen still counts as filling it, so full screen stays
    // enabled, and minimum and maximum become equal.
    readWith(reader, {{"IfFixedWindowSize", "1"}, {"FixedWindowWidth", w}, {"FixedWindowHeight", h}});
    reader.setWindowsGeometry(&window);
    EXPECT_TRUE(fullScreen->isEnabled());
    EXPECT_EQ(window.minimumSize(), screen.size());
    EXPECT_EQ(window.maximumSize(), screen.size());
    EXPECT_EQ(window.size(), screen.size());

    // "-1" switches the fixed size on just as "1" does. At 700 by 500 the window cannot cover the
    // test screen, so the full screen action is disabled.
    readWith(reader, {{"IfFixedWindowSize", "-1"}, {"FixedWindowWidth", "700"}, {"FixedWindowHeight", "500"}});
    reader.setWindowsGeometry(&window);
    EXPECT_FALSE(fullScreen->isEnabled());
    EXPECT_EQ(window.size(), QSize(700, 500));
    EXPECT_EQ(window.maximumSize(), QSize(700, 500));

    // The table picture demands 800 * 700 / 1000 = 560 px of height. A minimum of 500 is raised to
    // that, while 600 is enough already and stays. In the last row the maximum width is one pixel
    // short of the screen, which rules out full screen.
    const struct { QByteArray minH; QByteArray maxW; int expectedMinH; bool full; } cases[] = {
        {"500", "9000", 560, true},
        {"600", "9000", 600, true},
        {"500", QByteArray::number(screen.width() - 1), 560, false},
    };
    for (const auto &c : cases) {
        readWith(reader, {{"MinimumWindowWidth", "800"}, {"MinimumWindowHeight", c.minH},
                          {"MaximumWindowWidth", c.maxW}, {"MaximumWindowHeight", "9000"}});
        // Lifts the limits left by the fixed sizes and by the round before, so the values checked
        // below come from this call.
        window.setMinimumSize(0, 0);
        window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        reader.setWindowsGeometry(&window);
        EXPECT_EQ(window.minimumSize(), QSize(800, c.expectedMinH));
        // Limits beyond the screen are cut back to it: 9000 becomes the screen's width or height.
        EXPECT_EQ(window.maximumSize(), QSize(qMin(c.maxW.toInt(), screen.width()), screen.height()));
        EXPECT_EQ(fullScreen->isEnabled(), c.full);
    }
    // One row less changes the product to 800 * 0.699 = 559.2. The picture is replaced under the
    // same name, so its size must be taken anew and not remembered from the earlier reads.
    QImage(1000, 699, QImage::Format_ARGB32).save(folder + "table.png");
    readWith(reader, {{"MinimumWindowWidth", "800"}, {"MinimumWindowHeight", "500"}});
    reader.setWindowsGeometry(&window);
    EXPECT_EQ(window.minimumHeight(), 560); // 559.2 rounded up

    reader.setTableBackground(&window);
    // Here the paths come from the test's own folder, which shows that the builders follow the
    // style that was read and not the default one.
    EXPECT_EQ(window.styleSheet(), "QMainWindow { background-image: url(\"" + folder + "table.png\"); background-position: "
                                   "bottom center; background-origin: content;  background-repeat: no-repeat;}");
    QGroupBox box;
    reader.setToolBoxBackground(&box);
    EXPECT_EQ(box.styleSheet(), "QGroupBox { border:none; background-image: url(\"" + folder + "toolbox.png\") }");
}

} // namespace
