/*
 * Drives the style pages of the settings dialog with style files: the table and card deck lists,
 * adding and removing styles, and the preview and information panes. A test writes styles into a
 * temporary folder, lists or picks them, opens the dialog through prepare() and reads its widgets,
 * or accepts with ok() and reads the config keys back. The dialog is built on first use and kept
 * for the test, so keys it should load must be written before prepare(). No chooser or message box
 * waits for a user: chosenFile answers the one, answerBoxes() closes the other.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "gui/qt/settings/settingsdialogimpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "support/tempfolder.h"
#include "ui_settingsDialog.h"

#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString DataDir = QString::fromUtf8(TAVOLEX_BUILD_DATA_DIR) + "/";
// Tests compare these paths as exact strings with those held by the list rows and written to the
// config, so a different spelling of the same file would not match.
const QString DefaultTable = DataDir + "gfx/gui/table/default/defaulttablestyle.xml";
const QString DefaultDeck = DataDir + "gfx/cards/default_800x480/defaultdeckstyle_800x480.xml";

QString readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

class StyleListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt widgets need a QApplication, so this runs before any test can build the dialog.
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", DataDir.toStdString());
        config->writeConfigString("LogDir", files.path() + "/");
    }

    settingsDialogImpl &dialog()
    {
        // Built late, so that a test can still change the config first. Later calls return the
        // same object, so a second prepareDialog() meets the state left by the first.
        if (!dlg) {
            dlg = std::make_unique<settingsDialogImpl>(nullptr, config.get(), nullptr);
            dlg->setSocketTests([] { return true; }, [] { return false; });
            // The first chooser notes the folder it was asked to start in and returns chosenFile;
            // the second returns an empty path, as a cancelled one does.
            dlg->setFileDialogs([this](QWidget *, const QString &, const QString &dir,
                                       const QString &) { lastStartFolder = dir; return chosenFile; },
                                [](QWidget *, const QString &, const QString &) { return QString(); });
        }
        return *dlg;
    }
    Ui::settingsDialog &ui() { return dialog().form(); }

    void answerBoxes(std::function<void()> step)
    {
        ModalAnswerer answer([&](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                boxes.push_back(box->windowTitle());
            // Without this the modal window's own event loop would keep step from returning. Other
            // windows are closed too, but only message boxes leave a title, and boxes grows over
            // several calls until a test clears it.
            w->close();
        });
        step();
    }
    void prepare() { answerBoxes([this] { dialog().prepareDialog(); }); }
    void ok() { answerBoxes([this] { dialog().isAccepted(); }); }

    // A copy of the default table style under another description, with its own preview
    // picture of the given size; other fields replaced as asked.
    QString tableStyle(const std::string &folder, const QString &description, QSize preview = QSize(320, 240),
                       const std::vector<std::pair<QString, QString>> &fields = {})
    {
        QString xml = readAll(DefaultTable);
        xml.replace("Tavolex Default (green felt)", description);
        // Finds the opening quote after the field's name and replaces the text up to the closing
        // one. The field has to exist in the default style, and the new value goes in raw, so it
        // must already be escaped for XML.
        for (const auto &[field, value] : fields) {
            const int at = xml.indexOf("<" + field + " value=\"");
            const int start = xml.indexOf('"', at) + 1;
            xml.replace(start, xml.indexOf('"', start) - start, value);
        }
        const std::string path = files.write(folder + "/style.xml", xml.toStdString());
        QImage picture(preview, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(QString::fromStdString(files.file(folder + "/preview.png")));
        return QString::fromStdString(path);
    }

    std::vector<QString> rowPaths(QTreeWidget *tree)
    {
        std::vector<QString> paths;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            paths.push_back(tree->topLevelItem(i)->data(0, settingsDialogImpl::StylePathRole).toString());
        return paths;
    }
    // The rows that carry the current-style marker icon.
    std::vector<QString> markedPaths(QTreeWidget *tree)
    {
        // Rows are collected in display order, so comparing with a one-element vector proves both
        // which row is marked and that no second one is.
        std::vector<QString> paths;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (!tree->topLevelItem(i)->icon(0).isNull())
                paths.push_back(tree->topLevelItem(i)->data(0, settingsDialogImpl::StylePathRole).toString());
        return paths;
    }

    TempConfigHome home;
    TempFolder files;
    std::unique_ptr<ConfigFile> config;
    // Declared after config and so destroyed before it, as the dialog was given a raw pointer to
    // it.
    std::unique_ptr<settingsDialogImpl> dlg;
    std::vector<QString> boxes;
    QString chosenFile;
    QString lastStartFolder;
};

TEST_F(StyleListsTest, BuiltInStylesFillAndMissingUserStylesAreDroppedOnOk)
{
    const QString user = tableStyle("mine", "aaa Mine");
    // One file that exists, listed twice, around one that does not: the missing entry has to go
    // while the duplicate stays.
    config->writeConfigStringList("GameTableStylesList",
                                  {user.toStdString(), files.file("gone/style.xml"), user.toStdString()});
    config->writeConfigString("CurrentGameTableStyle", files.file("gone/style.xml"));
    config->writeConfigString("CurrentCardDeckStyle", files.file("gone/deck.xml"));
    prepare();
    QTreeWidget *tables = ui().treeWidget_gameTableStyles;
    QTreeWidget *decks = ui().treeWidget_cardDeckStyles;
    EXPECT_EQ(tables->topLevelItemCount(), 4); // two built-in, the user style twice
    EXPECT_EQ(decks->topLevelItemCount(), 3);
    EXPECT_EQ(tables->topLevelItem(0)->text(0), "aaa Mine"); // sorted by description
    // A current style that is gone selects the built-in default.
    EXPECT_EQ(markedPaths(tables), (std::vector<QString>{DefaultTable}));
    EXPECT_EQ(tables->currentItem()->data(0, settingsDialogImpl::StylePathRole).toString(), DefaultTable);
    EXPECT_EQ(markedPaths(decks), (std::vector<QString>{DefaultDeck}));
    EXPECT_FALSE(ui().pushButton_removeGameTableStyle->isEnabled());
    for (int row = 0; row < tables->topLevelItemCount(); ++row) {
        if (tables->topLevelItem(row)->data(0, settingsDialogImpl::StylePathRole).toString() == DefaultTable) {
            EXPECT_EQ(tables->topLevelItem(row)->toolTip(2), "Everything OK!");
        }
    }

    ok();
    // Built-in styles are shown in the list but not saved under this key, so just the two user
    // entries remain.
    EXPECT_EQ(config->readConfigStringList("GameTableStylesList"),
              (std::list<std::string>{user.toStdString(), user.toStdString()}));
    // The fallback chosen on opening replaces the missing paths in the config once the dialog is
    // accepted.
    EXPECT_EQ(config->readConfigString("CurrentGameTableStyle"), DefaultTable.toStdString());
    EXPECT_EQ(config->readConfigString("CurrentCardDeckStyle"), DefaultDeck.toStdString());
}

TEST_F(StyleListsTest, AddedStyleBecomesCurrentAndRemoveMovesTheMarker)
{
    prepare();
    QTreeWidget *tables = ui().treeWidget_gameTableStyles;
    chosenFile = tableStyle("added", "Zebra");
    answerBoxes([this] { ui().pushButton_addGameTableStyle->click(); });
    ASSERT_EQ(tables->topLevelItemCount(), 3);
    EXPECT_EQ(tables->currentItem()->data(0, settingsDialogImpl::StylePathRole).toString(), chosenFile);
    EXPECT_EQ(markedPaths(tables), (std::vector<QString>{chosenFile}));
    EXPECT_EQ(tables->topLevelItem(2)->text(0), "Zebra");
    EXPECT_TRUE(ui().pushButton_removeGameTableStyle->isEnabled());
    EXPECT_EQ(config->readConfigString("LastGameTableStyleDir"), files.file("added"));

    // The exact path again is a duplicate; a card deck file is refused after the reader's box.
    boxes.clear();
    // chosenFile still names the style just added, so this click gives the duplicate's one box;
    // the deck file below gives two more, which makes three.
    answerBoxes([this] { ui().pushButton_addGameTableStyle->click(); });
    chosenFile = DefaultDeck;
    answerBoxes([this] { ui().pushButton_addGameTableStyle->click(); });
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Game Table Style Error");
    EXPECT_EQ(boxes[2], "Game Table Style File Error");
    EXPECT_EQ(tables->topLevelItemCount(), 3);
    EXPECT_EQ(lastStartFolder, QString::fromStdString(files.file("added")));

    // Cancelling the file dialog changes nothing, not even the last folder.
    chosenFile.clear();
    answerBoxes([this] { ui().pushButton_addGameTableStyle->click(); });
    // The key names the deck's folder: a file that was picked and then refused still moves it,
    // while the empty answer does not.
    EXPECT_EQ(config->readConfigString("LastGameTableStyleDir"),
              (DataDir + "gfx/cards/default_800x480").toStdString());

    // Removing the marked user style leaves the marker on the row that becomes current.
    tables->setCurrentItem(tables->topLevelItem(2));
    ui().pushButton_removeGameTableStyle->click();
    ASSERT_EQ(tables->topLevelItemCount(), 2);
    ASSERT_EQ(markedPaths(tables).size(), 1u);
    EXPECT_EQ(markedPaths(tables)[0], tables->currentItem()->data(0, settingsDialogImpl::StylePathRole).toString());
    // A built-in row cannot be removed.
    ui().pushButton_removeGameTableStyle->click();
    EXPECT_EQ(tables->topLevelItemCount(), 2);
    ok();
    EXPECT_TRUE(config->readConfigStringList("GameTableStylesList").empty());
}

TEST_F(StyleListsTest, CancelledAddKeepsTheListKey)
{
    prepare();
    chosenFile = tableStyle("added", "Added");
    answerBoxes([this] { ui().pushButton_addGameTableStyle->click(); });
    dialog().reject();
    prepare();
    // Reopening reads the list from the config again: a saved add would give three rows, so two
    // show that reject() dropped it.
    EXPECT_EQ(ui().treeWidget_gameTableStyles->topLevelItemCount(), 2);
}

TEST_F(StyleListsTest, PreviewScalesThePictureIntoTheBox)
{
    // The box is 160 by 120 and the aspect ratio is kept. 200x100 is limited by its width, 160/200
    // = 0.8, giving 160x80; 100x150 by its height, 120/150 = 0.8, giving 80x120; 150x100 already
    // fits and is not enlarged.
    const struct
    {
        QSize picture;
        QSize shown;
    } cases[] = {{{320, 240}, {160, 120}}, {{200, 100}, {160, 80}}, {{100, 150}, {80, 120}}, {{150, 100}, {150, 100}}};
    int n = 0;
    for (const auto &c : cases) {
        const QString style = tableStyle("p" + std::to_string(n++), "Preview", c.picture);
        config->writeConfigStringList("GameTableStylesList", {style.toStdString()});
        config->writeConfigString("CurrentGameTableStyle", style.toStdString());
        prepare();
        EXPECT_EQ(ui().label_gameTableStylePreview->pixmap().size(), c.shown) << c.picture.width();
    }
}

TEST_F(StyleListsTest, PreviewInformationLines)
{
    // The text NULL hides the mail line, while null in small letters is printed. A window size
    // flag of 0 or the non-number x gives scaleable, -3 gives fixed. In the name case the XML
    // reader removes one level of escaping and the pane adds it back, so the text looks the same
    // in the file and in the label.
    const struct
    {
        std::vector<std::pair<QString, QString>> fields;
        std::vector<QString> present;
        std::vector<QString> absent;
    } cases[] = {
        {{{"StyleMaintainerEMail", "NULL"}, {"IfFixedWindowSize", "0"}},
         {"<b>Windows Behaviour:</b> scaleable<br><b>Minimum Size:</b> 1024x621<br><b>Maximum Size:</b> 1920x1280",
          "<br><b>State: </b>"},
         {"Maintainer EMail"}},
        {{{"StyleMaintainerEMail", "null"}, {"IfFixedWindowSize", "-3"}},
         {"<b>Maintainer EMail:</b> null<br>", "<b>Windows Behaviour:</b> fixed<br><b>Fixed Size:</b> 1024x621"},
         {"scaleable"}},
        // The file holds the name <i>Eve</i> &amp; co, which reaches the pane as text.
        {{{"StyleMaintainerName", "&lt;i&gt;Eve&lt;/i&gt; &amp;amp; co"}, {"IfFixedWindowSize", "x"}},
         {"<b>Maintainer Name:</b> &lt;i&gt;Eve&lt;/i&gt; &amp;amp; co<br>", "scaleable"},
         {"<i>Eve"}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString style = tableStyle("i" + std::to_string(n++), "Info", QSize(10, 10), c.fields);
        config->writeConfigStringList("GameTableStylesList", {style.toStdString()});
        config->writeConfigString("CurrentGameTableStyle", style.toStdString());
        prepare();
        const QString info = ui().label_gameTableStyleInfo->text();
        for (const QString &text : c.present)
            EXPECT_TRUE(info.contains(text)) << info.toStdString();
        for (const QString &text : c.absent)
            EXPECT_FALSE(info.contains(text)) << info.toStdString();
    }
    // The card deck pane has no window or state lines.
    const QString deckInfo = ui().label_cardDeckStyleInfo->text();
    EXPECT_TRUE(deckInfo.startsWith("<b>Maintainer Name:</b> ")) << deckInfo.toStdString();
    EXPECT_FALSE(deckInfo.contains("State"));
    EXPECT_FALSE(deckInfo.contains("Windows Behaviour"));
}

} // namespace
