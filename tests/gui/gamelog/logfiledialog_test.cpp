// The log file dialog: listing, preview, export, copy, delete and the upload for analysis.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/configfile.h"
#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/gamelog/logfiledialog.h"
#include "historyfixture.h"
#include "support/guiapplication.h"
#include "support/httptestserver.h"
#include "support/tempconfighome.h"
#include "support/testca.h"
#include "support/trustedtestca.h"
#include "urlrecorder.h"

namespace {

// Answers the save dialog with a scripted name and remembers what it was asked.
class ScriptedLogFileDialog : public LogFileDialog
{
public:
    using LogFileDialog::LogFileDialog;
    // The path the next save dialog returns. An empty one stands for a cancelled dialog.
    QString answer;
    QStringList asked;

protected:
    QString askSaveFileName(const QString &caption, const QString &proposed, const QString &filter) override
    {
        // Replaced on each call, so it describes the latest dialog only: caption, proposed path,
        // filter.
        asked = QStringList{caption, proposed, filter};
        return answer;
    }
};

// Message boxes as they were shown; each is answered with `button`.
struct BoxAnswers
{
    // The callback keeps a pointer to this object, so a BoxAnswers must stay where it was created.
    // It works for as long as the object lives, which is why tests limit it to a block when the
    // answer has to change.
    explicit BoxAnswers(QMessageBox::StandardButton button = QMessageBox::Close)
        : answerer([this, button](QWidget *w) {
            // Other modal widgets, such as the log file dialog itself while it runs in exec(), are
            // not message boxes and are left alone.
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            // Title and text are noted before the click, because the click closes the box.
            shown.push_back({box->windowTitle(), box->text()});
            // QMessageBox::button returns null for a button the box does not have, so `button` has
            // to be one that the expected box offers: Yes or No for the delete question, Close for
            // the messages.
            box->button(button)->click();
            if (afterAnswer)
                afterAnswer();
        })
    {
    }
    std::vector<std::pair<QString, QString>> shown;
    // Optional. Tests that run the dialog's own event loop use it to close the dialog once the
    // message has been answered.
    std::function<void()> afterAnswer;
    // Declared last so that it is destroyed first; the callback uses the two members above.
    ModalAnswerer answerer;
};

class LogFileDialogTest : public ::testing::Test
{
protected:
    // The application object has to exist before any widget. The configuration is filled in before
    // the log and the dialog are built on it, and the dialog gets its log before a test refreshes
    // the list. The child widgets are found by object name, so renaming one in the dialog leaves a
    // null pointer here.
    void SetUp() override
    {
        guiApplication();
        // The closing slash matters: the helpers and tests append file names directly.
        logDir = QString::fromStdString(home.base() + "/logs/");
        QDir().mkpath(logDir);
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigInt("LogOnOff", 0);
        config->writeConfigString("LogDir", logDir.toStdString());
        log = std::make_unique<guiLog>(nullptr, config.get());
        dialog = std::make_unique<ScriptedLogFileDialog>(nullptr, config.get());
        dialog->setGuiLog(log.get());
        tree = dialog->findChild<QTreeWidget *>("treeWidget_logFiles");
        combo = dialog->findChild<QComboBox *>("comboBox");
        preview = dialog->findChild<QTextBrowser *>("textBrowser_logPreview");
        analyse = dialog->findChild<QPushButton *>("pushButton_analyseLogfile");
        animation = dialog->findChild<QLabel *>("label_animation");
    }

    // Writes a history with the worked hand as game 1 and returns its path. Extra games are
    // numbered from 2, so extraGames = 2 adds games 2 and 3, which have no hands. The fixture is
    // closed on return, leaving the file free for the dialog.
    QString addHistory(const QString &name, int extraGames = 0)
    {
        const QString path = logDir + name;
        HistoryFixture fixture(path);
        fixture.addAliceAndBob();
        for (int g = 0; g < extraGames; ++g)
            fixture.exec(QStringLiteral("INSERT INTO Game (UniqueGameID, GameID) VALUES (%1, %1)").arg(g + 2));
        return path;
    }

    void touch(const QString &name)
    {
        QFile file(logDir + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // File names in the order the list shows them, whereas files() below gives what is on disk,
    // sorted by name.
    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(0);
        return names;
    }

    QStringList files() const { return QDir(logDir).entryList(QDir::Files, QDir::Name); }

    // Members are destroyed in reverse order: the dialog goes before the log and the configuration
    // it was given as raw pointers, and the temporary home goes last.
    TempConfigHome home;
    QString logDir;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<guiLog> log;
    std::unique_ptr<ScriptedLogFileDialog> dialog;
    QTreeWidget *tree = nullptr;
    QComboBox *combo = nullptr;
    QTextBrowser *preview = nullptr;
    QPushButton *analyse = nullptr;
    QLabel *animation = nullptr;
};

TEST_F(LogFileDialogTest, ListsNewestFirstAndPreviewsTheChosenGame)
{
    addHistory("tavolex-log-2026-12-01_100000.tlg");
    const QString running = addHistory("tavolex-log-2026-12-02_090000.tlg", 1);
    // Written last but expected at the end of the list, so the order cannot come from modification
    // times.
    addHistory("other.tlg");
    touch("notes.txt");
    // A folder whose name ends like a history must not be listed.
    QDir().mkpath(logDir + "folder.tlg");
    log->setSqliteLogFileName(running.toStdString());

    dialog->refreshLogFileList();
    EXPECT_EQ(rows(), (QStringList{"tavolex-log-2026-12-02_090000.tlg", "tavolex-log-2026-12-01_100000.tlg", "other.tlg"}));
    QTreeWidgetItem *first = tree->topLevelItem(0);
    // Each row carries the absolute path under UserRole; the next role is set on the running
    // history alone and is absent, not empty, on the others.
    EXPECT_EQ(first->data(0, Qt::UserRole).toString(), QFileInfo(running).absoluteFilePath());
    EXPECT_EQ(first->data(0, Qt::UserRole + 1).toString(), "current");
    EXPECT_EQ(first->data(0, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(tree->topLevelItem(1)->data(0, Qt::UserRole + 1).isValid());

    // The newest file is current, its games listed and its first game shown from the top.
    EXPECT_EQ(tree->currentItem(), first);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "1");
    EXPECT_EQ(combo->itemText(1), "2");
    EXPECT_TRUE(preview->toPlainText().contains("Game: 1 | Hand: 1"));
    EXPECT_EQ(preview->textCursor().position(), 0);
    // Game 2 has no hands: only the session header.
    combo->setCurrentIndex(1);
    EXPECT_TRUE(preview->toPlainText().startsWith("Log-File for Tavolex 1.0"));
    EXPECT_FALSE(preview->toPlainText().contains("Hand:"));

    // Choosing another file refills the game list as well as the preview: this one has a single
    // game.
    tree->setCurrentItem(tree->topLevelItem(2));
    EXPECT_EQ(combo->count(), 1);
    EXPECT_TRUE(preview->toPlainText().contains("Game: 1 | Hand: 1"));

    // Without logging no row is marked; a missing folder lists nothing.
    log->setSqliteLogFileName(std::string());
    dialog->refreshLogFileList();
    EXPECT_FALSE(tree->topLevelItem(0)->data(0, Qt::UserRole + 1).isValid());
    // The folder is read from the configuration at each refresh, so a change takes effect without
    // a new dialog.
    config->writeConfigString("LogDir", (logDir + "gone/").toStdString());
    dialog->refreshLogFileList();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// The child of the death test below runs this program again with a fixture of its own, so it
// is told the file through the environment.
const char *const KilledWriterFile = "TAVOLEX_TEST_KILLED_WRITER_FILE";

// Starts a write transaction on the file, large enough to spill changed pages into it, and
// dies by SIGKILL before it can commit or roll back: the file is left with a hot journal.
[[noreturn]] void writeUntilKilled(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed-writer"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery query(db);
        // A cache of 10 pages forces the spill: 400 rows of 1000 characters are about 400,000
        // bytes, while 10 pages of 4096 bytes hold 40,960. SQLite then has to write changed pages
        // into the database file before the commit, after saving the originals in the journal.
        query.exec("PRAGMA cache_size = 10");
        query.exec("BEGIN");
        // Makes the rollback visible: if these deletions survived, the dialog would list no games.
        query.exec("DELETE FROM Game");
        for (int i = 0; i < 400; ++i)
            query.exec(QStringLiteral("INSERT INTO Action (HandID, UniqueGameID, BeRo, Player, Action, Amount) "
                                      "VALUES (1, 1, 0, 1, '%1', %2)")
                           .arg(QString(1000, QLatin1Char('x')))
                           .arg(i));
    }
    ::kill(::getpid(), SIGKILL);
    std::abort(); // not reached
}

// A direct read-only query, as the viewer made before it recovered files.
bool readsReadOnly(const QString &path, const QString &sql, QString *value = nullptr)
{
    // Returns whether the query could be run and gave a row; `value` is set only then. The inner
    // block destroys query and handle before the connection is removed.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct-reader"));
        db.setDatabaseName(path);
        // A hot journal has to be rolled back before the file can be read, and that needs write
        // access, so a reader opened this way fails on such a file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        ok = db.open() && query.exec(sql) && query.next();
        if (ok && value)
            *value = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct-reader"));
    return ok;
}

TEST_F(LogFileDialogTest, FileLeftByAKillDuringACommitIsRolledBackAndShown)
{
    const QString path = addHistory("tavolex-log-2026-12-02_090000.tlg", 1);
    // Only the parent's file counts: the death test's child finds it here.
    ::setenv(KilledWriterFile, path.toUtf8().constData(), 0);
    // In this style the child starts the program anew and runs this test up to the death
    // statement, with a temporary folder of its own. The setenv above does not overwrite, so in
    // the child the variable keeps the path inherited from the parent, and the parent's file is
    // the one that gets the hot journal.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeUntilKilled(QString::fromUtf8(std::getenv(KilledWriterFile))), ::testing::KilledBySignal(SIGKILL),
                "");
    ::unsetenv(KilledWriterFile);
    // SQLite names the rollback journal after the database file with "-journal" added.
    const QFileInfo journal(path + "-journal");
    ASSERT_TRUE(journal.isFile() && journal.size() > 0) << "no hot journal was left";
    // Confirms the starting point: without recovery the file cannot be read, so the refresh below
    // has to do more than open it read-only.
    ASSERT_FALSE(readsReadOnly(path, "SELECT count(*) FROM Game")) << "a read-only reader should fail here";

    dialog->refreshLogFileList();
    // Both games are back although the killed transaction had deleted them.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "1");
    EXPECT_TRUE(preview->toPlainText().contains("Game: 1 | Hand: 1")) << preview->toPlainText().toStdString();
    // The interrupted transaction is gone, nothing else changed.
    QString value;
    EXPECT_TRUE(readsReadOnly(path, "PRAGMA integrity_check", &value));
    EXPECT_EQ(value, "ok");
    EXPECT_TRUE(readsReadOnly(path, "SELECT count(*) FROM Action", &value));
    // The 8 rows are those of the worked hand; the 400 inserted by the killed writer are gone.
    EXPECT_EQ(value, "8");
    // The journal may be removed or left with no content; both mean that there is nothing more to
    // roll back.
    EXPECT_FALSE(QFileInfo::exists(path + "-journal") && QFileInfo(path + "-journal").size() > 0);
}

TEST_F(LogFileDialogTest, FileThatCannotBeReadIsSaidInThePreview)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The two cases fail at different points. 4096 bytes of 'x' are not a database at all, while
    // SQLite accepts a file of zero bytes as an empty database, so there it is the tables that are
    // missing.
    const std::vector<Case> cases = {
        {"no database", QByteArray(4096, 'x')},
        {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(logDir + "tavolex-log-2026-12-03_090000.tlg");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        dialog->refreshLogFileList();
        EXPECT_EQ(combo->count(), 0);
        EXPECT_TRUE(preview->toPlainText().startsWith("Tavolex cannot read this log file: "))
            << preview->toPlainText().toStdString();
    }
    // A readable file without games is no problem: it shows its header.
    HistoryFixture(logDir + "tavolex-log-2026-12-04_090000.tlg").exec(
        "INSERT INTO Session VALUES ('1.0', '2026-12-04', '09:00:00', 1)");
    // The file from 4 December is newer than the unreadable one, which is still in the folder, so
    // it comes first in the list and is the one previewed.
    dialog->refreshLogFileList();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_TRUE(preview->toPlainText().startsWith("Log-File for Tavolex 1.0")) << preview->toPlainText().toStdString();
}

TEST_F(LogFileDialogTest, DeletesOnlySelectedFilesAndNeverTheRunningOne)
{
    const QString running = addHistory("tavolex-log-2026-12-02_090000.tlg");
    addHistory("tavolex-log-2026-12-01_100000.tlg");
    addHistory("other.tlg");
    touch("tavolex-log-2026-12-01_100000.html");
    log->setSqliteLogFileName(running.toStdString());
    // Key presses and focus need a shown, active window, so the test waits for it before going on.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->refreshLogFileList();

    {
        // The running file alone: nothing asked, nothing removed.
        BoxAnswers boxes(QMessageBox::Yes);
        tree->clearSelection();
        // Row 0 is the running history, the newest of the three.
        tree->topLevelItem(0)->setSelected(true);
        dialog->deleteLogFile();
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(rows().size(), 3);
    }
    {
        // Answering No keeps everything.
        BoxAnswers boxes(QMessageBox::No);
        tree->selectAll();
        dialog->deleteLogFile();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].first, "Tavolex - Delete log files");
        EXPECT_EQ(boxes.shown[0].second, "Do you really want to delete the selected log files?");
        EXPECT_EQ(rows().size(), 3);
    }
    {
        // Delete pressed in the game list does nothing.
        BoxAnswers boxes(QMessageBox::Yes);
        tree->selectAll();
        // The message box of the previous block may have taken the activation, and hasFocus() is
        // true only in the active window.
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        combo->setFocus();
        ASSERT_TRUE(combo->hasFocus());
        QTest::keyClick(combo, Qt::Key_Delete);
        EXPECT_TRUE(boxes.shown.empty());
        // In the file list it deletes, once asked, all but the running file.
        tree->setFocus();
        ASSERT_TRUE(tree->hasFocus());
        // The running file is selected too, but is left out of the deletion. One question covers
        // the whole selection.
        QTest::keyClick(tree, Qt::Key_Delete);
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    EXPECT_EQ(rows(), QStringList{"tavolex-log-2026-12-02_090000.tlg"});
    // The HTML file has the same base name as a deleted history and stays: only the selected files
    // go, not others named after them.
    EXPECT_EQ(files(), (QStringList{"tavolex-log-2026-12-01_100000.html", "tavolex-log-2026-12-02_090000.tlg"}));

    // Without logging the last file can go too.
    log->setSqliteLogFileName(std::string());
    dialog->refreshLogFileList();
    BoxAnswers boxes(QMessageBox::Yes);
    tree->selectAll();
    dialog->deleteLogFile();
    EXPECT_EQ(files(), QStringList{"tavolex-log-2026-12-01_100000.html"});
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(LogFileDialogTest, ExportsAndCopiesWhereTheUserSays)
{
    const QString source = addHistory("tavolex-log-2026-12-02_090000.tlg");
    dialog->refreshLogFileList();
    const QString out = QString::fromStdString(home.base()) + "/out/";
    QDir().mkpath(out);
    BoxAnswers boxes;

    // Cancelled: nothing written.
    dialog->answer.clear();
    dialog->exportLogToHtml();
    // The proposal is the home folder plus the source's name with its ending changed to suit the
    // format.
    EXPECT_EQ(dialog->asked, (QStringList{"Export Tavolex log file to HTML",
                                         QDir::homePath() + "/tavolex-log-2026-12-02_090000.html",
                                         "Tavolex HTML log (*.html)"}));
    EXPECT_TRUE(QDir(out).isEmpty());

    dialog->answer = out + "game.html";
    dialog->exportLogToHtml();
    QFile html(out + "game.html");
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().startsWith("<html>\n<head>\n"));

    dialog->answer = out + "game.txt";
    dialog->exportLogToTxt();
    EXPECT_EQ(dialog->asked.value(1), QDir::homePath() + "/tavolex-log-2026-12-02_090000.txt");
    QFile text(out + "game.txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().contains("Bob wins $60"));
    EXPECT_TRUE(boxes.shown.empty());

    // Save as: the user agreed to replace an existing file, so it is replaced.
    QFile old(out + "copy.tlg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    dialog->answer = out + "copy.tlg";
    dialog->saveLogFileAs();
    EXPECT_EQ(dialog->asked.value(2), "Tavolex SQL log (*.tlg)");
    QFile copy(out + "copy.tlg"), original(source);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());
    EXPECT_TRUE(boxes.shown.empty());

    // Failures are said, not swallowed.
    dialog->answer = out + "no-such-folder/copy.tlg";
    // Each failure has to bring up one box, in this order: first the save, then the export.
    dialog->saveLogFileAs();
    dialog->answer = out + "no-such-folder/game.txt";
    dialog->exportLogToTxt();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].first, "Save Tavolex log file");
    EXPECT_EQ(boxes.shown[1].first, "Export log file");
}

// An export truncates its target, so no name of a game history may be one: not a .tlg, not
// a listed or the running history under another name, not any SQLite file.
TEST_F(LogFileDialogTest, ExportNeverOverwritesAGameHistory)
{
    const QString source = addHistory("tavolex-log-2026-12-02_090000.tlg");
    const QString running = addHistory("tavolex-log-2026-12-03_090000.tlg");
    log->setSqliteLogFileName(running.toStdString());
    dialog->refreshLogFileList();
    const QString out = QString::fromStdString(home.base()) + "/out/";
    QDir().mkpath(out);
    const QString linkedFolder = QString::fromStdString(home.base()) + "/linked";
    ASSERT_TRUE(QFile::link(logDir, linkedFolder));
    // The source is reachable here under an .html name, so its ending does not give it away as a
    // history.
    ASSERT_TRUE(QFile::link(source, out + "source-link.html"));
    const QString foreign = out + "foreign.txt";
    HistoryFixture(foreign).addAliceAndBob();
    // A file that cannot be opened counts as empty, so the comparisons at the end also notice a
    // history that has vanished.
    auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken before the first export, as the comparison has to be with the untouched files.
    const QByteArray sourceBytes = bytes(source), runningBytes = bytes(running), foreignBytes = bytes(foreign);

    const QString targets[] = {
        running,                                          // the running history itself
        linkedFolder + "/tavolex-log-2026-12-03_090000.tlg", // it again through a linked folder
        out + "source-link.html",                         // a listed history behind another name
        out + "new.TLG",                                  // any game-history name
        foreign,                                          // a history that is not listed
    };
    for (const QString &target : targets) {
        // Both formats are tried on each target, since each has its own entry point in the dialog.
        for (bool html : {true, false}) {
            SCOPED_TRACE((target + (html ? " html" : " text")).toStdString());
            BoxAnswers boxes;
            dialog->answer = target;
            html ? dialog->exportLogToHtml() : dialog->exportLogToTxt();
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].first, "Export log file");
            EXPECT_TRUE(boxes.shown[0].second.contains("game history")) << boxes.shown[0].second.toStdString();
        }
    }
    EXPECT_EQ(bytes(source), sourceBytes);
    EXPECT_EQ(bytes(running), runningBytes);
    EXPECT_EQ(bytes(foreign), foreignBytes);
    // The refusal must come before the file is opened for writing, which would already have
    // created it. The capital letters check that the ending is recognised in either case.
    EXPECT_FALSE(QFileInfo::exists(out + "new.TLG"));

    // An ordinary file is still written.
    BoxAnswers boxes;
    // The counterpart: a refusal of every target would pass all the checks above.
    dialog->answer = out + "game.html";
    dialog->exportLogToHtml();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(bytes(out + "game.html").startsWith("<html>"));
}

// "Save as" onto the file itself, reached through a linked folder, must leave the very file
// in place (the running history's open connection writes into it); "Save as" onto the
// running history from another file is refused.
TEST_F(LogFileDialogTest, SaveAsKnowsAFileByItsIdentityNotItsPath)
{
    const QString older = addHistory("tavolex-log-2026-12-02_090000.tlg");
    const QString running = addHistory("tavolex-log-2026-12-03_090000.tlg", 2);
    log->setSqliteLogFileName(running.toStdString());
    dialog->refreshLogFileList();
    ASSERT_EQ(dialog->findChild<QTreeWidget *>("treeWidget_logFiles")->currentItem()->text(0),
              "tavolex-log-2026-12-03_090000.tlg");
    const QString linkedFolder = QString::fromStdString(home.base()) + "/linked";
    ASSERT_TRUE(QFile::link(logDir, linkedFolder));
    // Yields the file's inode number, or 0 if it cannot be read. Equal content would not show that
    // a file was replaced by an identical copy; a changed inode does.
    auto inode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode(running);
    ASSERT_NE(before, ino_t(0));

    BoxAnswers boxes;
    dialog->answer = linkedFolder + "/tavolex-log-2026-12-03_090000.tlg";
    dialog->saveLogFileAs();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(inode(running), before);
    EXPECT_FALSE(QFileInfo::exists(running + ".part"));

    // The older file saved onto the running one, through the linked folder.
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_EQ(tree->currentItem()->data(0, Qt::UserRole).toString(), QFileInfo(older).absoluteFilePath());
    QFile file(running);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray runningBytes = file.readAll();
    file.close();
    dialog->saveLogFileAs();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "Save Tavolex log file");
    EXPECT_EQ(inode(running), before);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Unchanged content together with the same inode shows that the refusal came before anything
    // was written.
    EXPECT_EQ(file.readAll(), runningBytes);
}

TEST_F(LogFileDialogTest, RepliesOfTheAnalysisService)
{
    dialog->setLogAnalysisHosts("upload.example", "results.example");
    UrlRecorder browser("https");
    const QString failed = "Processing of the log file on the web server failed.\nPlease verify that you are "
                           "uploading a valid Tavolex log file.";
    const QString reason = failed + "\nFailure reason: ";
    struct Case
    {
        QString reply;
        QString url;     // opened, or empty
        QString message; // shown, or empty
    };
    // Surrounding blanks are ignored. After "OK" the next word is the ID, so "OK 123 more" opens
    // ID=123 and a bare "OK" an empty ID; "OK" must be in capitals, and an ID with characters such
    // as / or ? is refused. An error number counts only if nothing follows it: "ERROR 5" has its
    // own message, while "ERROR 5 again" and unlisted numbers are reported as internal errors with
    // the reply quoted.
    const std::vector<Case> cases{
        {"OK", "https://results.example/?ID=", ""},
        {"  OK 123 more \n", "https://results.example/?ID=123", ""},
        {"ok 123", "", failed},
        {"OK ../x?y=1#z", "", failed},
        {"ERROR 1", "", reason + "No file received."},
        {"ERROR 3", "", reason + "File rejected because of too many uploads."},
        {"ERROR 4", "", reason + "File rejected because of too many recent uploads. Please try again later."},
        {" ERROR 5 ", "", reason + "The file is too large."},
        {"ERROR 7", "", reason + "This file is not a valid and current Tavolex log file."},
        {"ERROR", "", reason + "Internal error. Please try again later. ID: ERROR"},
        {"ERROR 0", "", reason + "Internal error. Please try again later. ID: ERROR 0"},
        {"ERROR 9", "", reason + "Internal error. Please try again later. ID: ERROR 9"},
        {"ERROR 5 again", "", reason + "Internal error. Please try again later. ID: ERROR 5 again"},
        {"<html>busy</html>", "", failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        browser.opened.clear();
        BoxAnswers boxes;
        // Puts the dialog in its uploading state, so that the checks after the reply show a real
        // return to idle: button enabled, animation label back to zero width.
        dialog->uploadInProgressAnimationStart();
        EXPECT_FALSE(analyse->isEnabled());
        dialog->showLogAnalysis("f.tlg", c.reply);
        EXPECT_TRUE(analyse->isEnabled());
        EXPECT_EQ(animation->maximumWidth(), 0);
        // Each reply has exactly one outcome, an opened page or a message, and the other one must
        // not happen.
        if (c.url.isEmpty()) {
            EXPECT_TRUE(browser.opened.empty());
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].first, "Uploading log file");
            EXPECT_EQ(boxes.shown[0].second, c.message);
        } else {
            ASSERT_EQ(browser.opened.size(), 1u);
            EXPECT_EQ(browser.opened[0].toString(), c.url);
            EXPECT_TRUE(boxes.shown.empty());
        }
    }
    BoxAnswers boxes;
    dialog->uploadInProgressAnimationStart();
    dialog->showUploadError("f.tlg", "Connection refused");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, "Upload failed. Please check your internet connection!\nUploading log files may "
                                     "fail if you are using an http proxy.\nFailure reason: Connection refused");
}

TEST_F(LogFileDialogTest, UploadsOverVerifiedTlsAndOpensTheResult)
{
    const TestCa &ca = TestCa::Instance();
    // While this object lives the test server's certificate is accepted; the test without it below
    // expects an upload error.
    TrustedTestCa trust;
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    // The server's thread reads the answer: it is changed only through the server, under its lock.
    server.respondWith({200, "OK 42abc", false, false});
    // The server's port is known only at run time, so it becomes part of the host.
    dialog->setLogAnalysisHosts(QStringLiteral("localhost:%1").arg(server.port()), "results.example");
    UrlRecorder browser("https");
    // Closing is queued instead of done at once, so the dialog finishes handling the reply before
    // exec() ends.
    browser.onOpen = [this] { QTimer::singleShot(0, dialog.get(), &QDialog::accept); };

    // Nothing listed: the button does nothing.
    QTimer::singleShot(0, analyse, &QPushButton::click);
    QTimer::singleShot(300, dialog.get(), &QDialog::accept);
    dialog->exec();
    EXPECT_TRUE(analyse->isEnabled());
    EXPECT_TRUE(server.requests().empty());

    // Added while the dialog is closed and without a refresh from the test, so exec() has to list
    // the folder anew.
    const QString path = addHistory("tavolex-log-2026-12-02_090000.tlg");
    QTimer::singleShot(0, analyse, &QPushButton::click);
    // If the upload neither succeeds nor fails, this closes the dialog after 20 seconds, so the
    // test ends in failed checks and does not hang. start() begins the interval again for each
    // later run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, dialog.get(), &QDialog::reject);
    guard.start(20000);
    dialog->exec();
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0].toString(), "https://results.example/?ID=42abc");
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpTestRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/log_file_analysis/upload.php");
    EXPECT_NE(request.body.find("name=\"tlg_file\"; filename=\"tavolex-log-2026-12-02_090000.tlg\""), std::string::npos);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file must appear in the body unchanged. std::string keeps zero bytes, so the
    // binary content is compared in full.
    EXPECT_NE(request.body.find(file.readAll().toStdString()), std::string::npos);
    EXPECT_TRUE(analyse->isEnabled());

    // A refusal is shown; the dialog is idle again afterwards.
    server.respondWith({200, "ERROR 5", false, false});
    BoxAnswers boxes;
    // Stays in force for the third run too, which likewise ends with a message; the boxes
    // therefore add up to two.
    boxes.afterAnswer = [this] { QTimer::singleShot(0, dialog.get(), &QDialog::accept); };
    QTimer::singleShot(0, analyse, &QPushButton::click);
    guard.start(20000);
    dialog->exec();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].second.endsWith("Failure reason: The file is too large."));
    EXPECT_TRUE(analyse->isEnabled());
    EXPECT_EQ(browser.opened.size(), 1u);

    // An empty answer is a failed analysis, not an upload that never ends.
    server.respondWith({200, "", false, false});
    QTimer::singleShot(0, analyse, &QPushButton::click);
    guard.start(20000);
    dialog->exec();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].second, "Processing of the log file on the web server failed.\nPlease verify that you "
                                     "are uploading a valid Tavolex log file.");
    EXPECT_TRUE(analyse->isEnabled());
}

TEST_F(LogFileDialogTest, ClosingDuringAnUploadAbandonsIt)
{
    const TestCa &ca = TestCa::Instance();
    TrustedTestCa trust;
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({200, "OK 1", true, false}); // never answers
    dialog->setLogAnalysisHosts(QStringLiteral("localhost:%1").arg(server.port()), "results.example");
    UrlRecorder browser("https");
    addHistory("tavolex-log-2026-12-02_090000.tlg");
    BoxAnswers boxes;
    QTimer::singleShot(0, analyse, &QPushButton::click);
    // Closed once the request has reached the server, however long the handshake took.
    QTimer closeWhenSent;
    // Polls every 10 ms. Closing after a fixed time could hit the handshake instead, and then the
    // abandoned request would not be tested.
    QObject::connect(&closeWhenSent, &QTimer::timeout, [&] {
        if (!server.requests().empty()) {
            closeWhenSent.stop();
            dialog->reject();
        }
    });
    closeWhenSent.start(10);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, dialog.get(), &QDialog::reject);
    guard.start(20000);
    dialog->exec();
    // Separates the intended close from the 20-second guard: with no request recorded, the checks
    // below would prove nothing.
    ASSERT_EQ(server.requests().size(), 1u) << "the upload never reached the server";
    // Whatever the uploader reported while it stopped is not shown.
    QTest::qWait(200);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(browser.opened.empty());
    // The abandoned upload must not leave the button disabled for the next opening of the dialog.
    EXPECT_TRUE(analyse->isEnabled());
}

TEST_F(LogFileDialogTest, UnverifiedServerIsAnUploadError)
{
    const TestCa &ca = TestCa::Instance();
    // The same server as in the tests above, but with no TrustedTestCa in place, so its
    // certificate cannot be verified.
    HttpTestServer server(ca.serverCertFile, ca.serverKeyFile);
    server.respondWith({200, "OK 1", false, false});
    dialog->setLogAnalysisHosts(QStringLiteral("localhost:%1").arg(server.port()), "results.example");
    UrlRecorder browser("https");
    addHistory("tavolex-log-2026-12-02_090000.tlg");
    BoxAnswers boxes;
    boxes.afterAnswer = [this] { QTimer::singleShot(0, dialog.get(), &QDialog::accept); };
    QTimer::singleShot(0, analyse, &QPushButton::click);
    // Usually still pending when the test ends. It is tied to the dialog and is dropped when the
    // dialog is destroyed.
    QTimer::singleShot(20000, dialog.get(), &QDialog::reject);
    dialog->exec();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].second.startsWith("Upload failed. Please check your internet connection!"));
    EXPECT_TRUE(browser.opened.empty());
    // The connection has to be given up before the history is sent, not after a reply has come in.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
