/*
 * Checks the about dialog against a data directory made for each test. The fixture stores that
 * directory in the config, a test writes the data files it wants, and only then is the dialog
 * built, which fills its tabs from them. The files must therefore exist before the constructor
 * runs.
 */
#include "core/configfile.h"
#include "gui/qt/dialogs/abouttavoleximpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"
#include "ui_aboutTavolex.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AboutDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        ASSERT_TRUE(dataDir.isValid());
        // QFile doesn't create directories, so misc must be there before writeData puts a file in
        // it.
        QDir().mkpath(dataDir.filePath("misc"));
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", (dataDir.path() + "/").toStdString());
    }

    // Takes a name relative to the data directory. The file is closed when the function returns,
    // so the dialog finds its full content. A failed open ends only this helper and marks the test
    // as failed; the test itself runs on.
    void writeData(const char *name, const QByteArray &content)
    {
        QFile file(dataDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Declared first, so it is in place before SetUp makes the config and is destroyed after it.
    TempConfigHome home;
    QTemporaryDir dataDir;
    std::unique_ptr<ConfigFile> config;
};

TEST_F(AboutDialogTest, ShowsVersionFeaturesAndTheDataFiles)
{
    writeData("misc/agpl.html", "<html><body><h1>GNU AFFERO GENERAL PUBLIC LICENSE</h1></body></html>");
    writeData("misc/third_party_libs.txt", "Qt <6>\nBoost & friends\n");
    aboutTavolexImpl about(nullptr, config.get());
    auto &ui = about.form();

    EXPECT_EQ(about.windowTitle(), "About Tavolex 2.1.3");
    EXPECT_EQ(ui.label_tavolexVersion->text(), "Tavolex 2.1.3");
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    EXPECT_EQ(ui.tabWidget->count(), 6);
    EXPECT_TRUE(ui.label_infotext->text().startsWith("- Poker engine for the popular Texas Hold'em Poker\n"));
    EXPECT_TRUE(ui.label_infotext->text().contains(QDate::currentDate().toString("yyyy")));
    EXPECT_TRUE(ui.textBrowser_licence->toPlainText().contains("GNU AFFERO GENERAL PUBLIC LICENSE"));
    // Plain text: the list's brackets and ampersands are shown, not read as markup.
    EXPECT_EQ(ui.textBrowser_thirdPartyLicenceText->toPlainText(), "Qt <6>\nBoost & friends\n");
    EXPECT_EQ(ui.textBrowser_3->toPlainText().count("- "), 10);
    EXPECT_FALSE(ui.textBrowser_3->openLinks());
    EXPECT_FALSE(ui.label_logo->pixmap().isNull());
}

TEST_F(AboutDialogTest, MissingDataFilesLeaveTheirTabsEmpty)
{
    // The misc directory exists but is empty. The dialog must still open, with no text in the two
    // tabs.
    aboutTavolexImpl about(nullptr, config.get());
    EXPECT_TRUE(about.form().textBrowser_licence->toPlainText().isEmpty());
    EXPECT_TRUE(about.form().textBrowser_thirdPartyLicenceText->toPlainText().isEmpty());
}

} // namespace
