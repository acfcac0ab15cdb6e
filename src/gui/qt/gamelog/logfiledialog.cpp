/*
 * Runs a modal window that lists the game-history files of the log folder, previews them game by
 * game, and deletes, exports, copies or uploads the chosen one. Selecting a row reads its games
 * into the combo box and renders one of them through myGuiLog; the export buttons use the same
 * object. Uploads go through myUploader, which runs while exec is active and answers through
 * callbacks that are turned into signals. The uploading flag ties these together: it is set before
 * an upload is queued, and an answer that finds it cleared is dropped. Paths chosen for writing
 * are first compared with the running history, so that the game's own file is not replaced.
 */
#include "gui/qt/gamelog/logfiledialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMovie>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTreeWidgetItem>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/gamelog/guilog.h"
#include "net/uploaderthread.h"
#include "ui_logFileDialog.h"

namespace {

// Item data of a list row: Qt::UserRole holds the absolute path, and this role holds "current" on
// the row of the history being written now. deleteLogFile relies on that mark to spare the file.
const int currentMarkRole = Qt::UserRole + 1;
const char *const uploadPath = "/log_file_analysis/upload.php";

// Two names of one file (same device and inode), however they reach it: through a linked
// folder, "..", a hard link. False when either does not exist.
bool sameFile(const QString &a, const QString &b)
{
    // runningHistory is empty when no log is attached, and an empty path must not match anything.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // With an error_code the comparison reports a missing file here instead of throwing, which
    // would otherwise escape into a Qt slot.
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                                  std::filesystem::path(QFile::encodeName(b).toStdString()), error);
    return same && !error;
}

// A game-history database by its name or its first bytes, seen through any links.
bool looksLikeGameHistory(const QString &path)
{
    auto isTlg = [](const QString &name) {
        return QFileInfo(name).suffix().compare(QLatin1String("tlg"), Qt::CaseInsensitive) == 0;
    };
    const QFileInfo info(path);
    // The canonical path catches a link with a harmless name: "notes.txt" pointing to "a.tlg"
    // counts as a history. A target that does not exist yet is judged by its own name alone.
    if (isTlg(path) || (info.exists() && isTlg(info.canonicalFilePath())))
        return true;
    QFile file(path);
    // The length is given explicitly because the text has 15 characters and the header 16 bytes;
    // without it the closing NUL would be left out of the comparison.
    static const QByteArray sqliteMagic("SQLite format 3", 16); // with its closing NUL
    // isFile comes first so that a folder or a device is not opened. A file shorter than 16 bytes
    // yields a shorter array and so compares unequal.
    return info.isFile() && file.open(QIODevice::ReadOnly) && file.read(sqliteMagic.size()) == sqliteMagic;
}

} // namespace

LogFileDialog::LogFileDialog(QWidget *parent, ConfigFile *config)
    : QDialog(parent)
    , myConfig(config)
    , ui(std::make_unique<Ui::LogFileDialog>())
    , uploadHost(QStringLiteral("logs.tavolex.net"))
    , resultHost(QStringLiteral("logs.tavolex.net"))
{
    ui->setupUi(this);
    // The animation label stays in the layout but takes no room until
    // uploadInProgressAnimationStart widens it.
    ui->label_animation->setMaximumWidth(0);
    ui->horizontalLayout_animation->setSpacing(0);

    connect(ui->pushButton_deleteLog, &QPushButton::clicked, this, &LogFileDialog::deleteLogFile);
    connect(ui->pushButton_exportLogHtml, &QPushButton::clicked, this, &LogFileDialog::exportLogToHtml);
    connect(ui->pushButton_exportLogTxt, &QPushButton::clicked, this, &LogFileDialog::exportLogToTxt);
    connect(ui->pushButton_saveLogAs, &QPushButton::clicked, this, &LogFileDialog::saveLogFileAs);
    connect(ui->treeWidget_logFiles, &QTreeWidget::currentItemChanged, this, &LogFileDialog::showLogFilePreviewInit);
    connect(ui->pushButton_analyseLogfile, &QPushButton::clicked, this, &LogFileDialog::uploadFile);
    connect(ui->comboBox, &QComboBox::currentIndexChanged, this, &LogFileDialog::showLogFilePreviewSelected);
    // The uploader callbacks only emit these two signals. With Qt's automatic connection, an
    // emission from another thread is queued to this object's thread, so the slots may touch
    // widgets.
    connect(this, &LogFileDialog::signalUploadCompleted, this, &LogFileDialog::showLogAnalysis);
    connect(this, &LogFileDialog::signalUploadError, this, &LogFileDialog::showUploadError);

    // The list would take Delete as the start of a keyboard search; here it deletes.
    ui->treeWidget_logFiles->installEventFilter(this);

    myUploader = std::make_shared<UploaderThread>(this);
    // Every upload must end in an answer, or the dialog would wait for ever.
    myUploader->SetReportEmptyAnswers(true);
}

LogFileDialog::~LogFileDialog()
{
    // The uploader calls back into this object: it must be gone before the object is.
    if (myUploader) {
        // Termination is requested before the wait; joining first would wait for a thread that
        // nobody has told to end.
        myUploader->SignalTermination();
        myUploader->Join(0xFFFFFFFF);
    }
    myUploader.reset();
}

// The upload host is read when an upload is queued and the result host when its answer arrives, so
// a change in between affects only the result page.
void LogFileDialog::setLogAnalysisHosts(const QString &upload, const QString &result)
{
    uploadHost = upload;
    resultHost = result;
}

int LogFileDialog::exec()
{
    // The uploader must be running before the user can press the upload button, and it is started
    // anew each time the dialog is shown.
    myUploader->Run();
    refreshLogFileList();
    const int result = QDialog::exec();
    // A transfer still running is abandoned, so this does not keep the window waiting.
    myUploader->SignalTermination();
    // An answer emitted just before the thread ended may still wait in the event queue. Stopping
    // the animation after the join clears the uploading flag, so the slot ignores that answer when
    // it is delivered.
    myUploader->Join(0xFFFFFFFF);
    // An upload abandoned by closing the dialog has no answer to show.
    uploadInProgressAnimationStop();
    return result;
}

// Gives an empty string when no row is current; the callers therefore test currentItem before they
// act on the path.
QString LogFileDialog::currentPath() const
{
    QTreeWidgetItem *item = ui->treeWidget_logFiles->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void LogFileDialog::refreshLogFileList()
{
    QDir dir(QString::fromUtf8(myConfig ? myConfig->readConfigString("LogDir").c_str() : ""));
    const QFileInfoList entries = dir.path().isEmpty() || !dir.exists()
                                      ? QFileInfoList()
                                      : dir.entryInfoList(QStringList() << QStringLiteral("*.tlg"), QDir::Files);
    // Only the file name is kept, since every listed entry comes from one folder. Without an
    // attached log it stays empty and no row is marked.
    const QString running = myGuiLog ? QFileInfo(runningHistory()).fileName() : QString();

    // Clearing, filling and sorting could change the current item several times, and each change
    // would read and render a file. Signals stay off until the list is complete.
    ui->treeWidget_logFiles->blockSignals(true);
    ui->treeWidget_logFiles->clear();
    for (const QFileInfo &entry : entries) {
        // Passing the tree as parent adds the row to it and gives the tree ownership, so the
        // clear() of the next refresh deletes it.
        auto *item = new QTreeWidgetItem(ui->treeWidget_logFiles);
        item->setData(0, Qt::DisplayRole, entry.fileName());
        item->setData(0, Qt::UserRole, entry.absoluteFilePath());
        if (!running.isEmpty() && entry.fileName() == running) {
            item->setData(0, Qt::BackgroundRole, QColor(Qt::red));
            item->setData(0, Qt::ForegroundRole, QColor(Qt::white));
            item->setData(0, currentMarkRole, QStringLiteral("current"));
        }
    }
    ui->treeWidget_logFiles->sortItems(0, Qt::DescendingOrder);
    // Signals must be on again before the first row is made current, because that change is what
    // loads the game list and the preview.
    ui->treeWidget_logFiles->blockSignals(false);
    if (ui->treeWidget_logFiles->topLevelItemCount() > 0)
        ui->treeWidget_logFiles->setCurrentItem(ui->treeWidget_logFiles->topLevelItem(0));
}

void LogFileDialog::showLogFilePreviewInit()
{
    showLogFilePreview(showLogInit);
}

void LogFileDialog::showLogFilePreviewSelected()
{
    showLogFilePreview(showLogSelected);
}

// showLogInit, used for a new row, rereads the game list; showLogSelected, used for a new choice
// in the combo box, keeps the list and only renders again. An unreadable file is therefore
// reported in the first mode only, as problem stays empty in the second.
void LogFileDialog::showLogFilePreview(ShowLogMode mode)
{
    const QString path = currentPath();
    const bool haveRow = ui->treeWidget_logFiles->currentItem() != nullptr;
    QString problem;
    if (mode == showLogInit) {
        // Clearing the box and adding the first entry both change its index, which would start a
        // nested preview through showLogFilePreviewSelected.
        ui->comboBox->blockSignals(true);
        ui->comboBox->clear();
        if (haveRow && myGuiLog)
            for (int id : myGuiLog->readGameList(path, &problem))
                ui->comboBox->addItem(QString::number(id));
        ui->comboBox->blockSignals(false);
    }
    if (!problem.isEmpty()) {
        // Said in place of the preview, so that a damaged file never passes for an empty one.
        ui->textBrowser_logPreview->setPlainText(
            tr("Tavolex cannot read this log file: %1\n\nThe file may be damaged or may be no game history. "
               "A file left behind by a crash is repaired when it is opened while the file and its folder "
               "can be written.")
                .arg(problem));
    } else if (haveRow && myGuiLog) {
        // The box selects its first entry when filled, so a file with games 4 and 5 opens on game
        // 4. With an empty box the conversion fails and 0 is passed, which asks showLog for no
        // particular game.
        bool ok = false;
        int game = ui->comboBox->currentText().toInt(&ok);
        if (!ok)
            game = 0;
        myGuiLog->showLog(path, ui->textBrowser_logPreview, game);
    }
    // Moving the cursor to the start scrolls the view back to the top after the new text has been
    // set.
    QTextCursor cursor = ui->textBrowser_logPreview->textCursor();
    cursor.movePosition(QTextCursor::Start);
    ui->textBrowser_logPreview->setTextCursor(cursor);
}

void LogFileDialog::deleteLogFile()
{
    const QList<QTreeWidgetItem *> selected = ui->treeWidget_logFiles->selectedItems();
    if (selected.isEmpty())
        return;
    auto isCurrent = [](QTreeWidgetItem *item) {
        return item->data(0, currentMarkRole).toString() == QLatin1String("current");
    };
    // When the running history is the whole selection there is nothing to delete, so the user is
    // not asked. In a larger selection it is skipped in the loop below.
    if (selected.size() == 1 && isCurrent(selected.first()))
        return;
    if (MyMessageBox::warning(this, tr("Tavolex - Delete log files"),
                              tr("Do you really want to delete the selected log files?"),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // A file that cannot be removed is reported and the loop goes on with the others. The list is
    // rebuilt only afterwards, because the refresh deletes the items that this selection points
    // to.
    for (QTreeWidgetItem *item : selected) {
        if (isCurrent(item))
            continue;
        if (!QFile::remove(item->data(0, Qt::UserRole).toString()))
            warn(tr("Remove log file"),
                 tr("Tavolex cannot remove this log file, please verify that you have write access to this file!"));
    }
    refreshLogFileList();
}

QString LogFileDialog::runningHistory() const
{
    return myGuiLog ? QString::fromUtf8(myGuiLog->getSqliteLogFileName().c_str()) : QString();
}

// Decides whether an export may write to the target. Name and content are tried first, then
// identity with the running history and with each listed file. A new name such as "game.html"
// passes none of these tests and is allowed.
bool LogFileDialog::isGameHistory(const QString &target) const
{
    if (looksLikeGameHistory(target) || sameFile(runningHistory(), target))
        return true;
    // Catches what name and content miss: an empty listed "a.tlg" that is hard-linked as "a.html"
    // has neither the suffix nor the header, yet is the same file.
    for (int row = 0; row < ui->treeWidget_logFiles->topLevelItemCount(); ++row)
        if (sameFile(ui->treeWidget_logFiles->topLevelItem(row)->data(0, Qt::UserRole).toString(), target))
            return true;
    return false;
}

QString LogFileDialog::proposedTarget(const QString &source, const QString &extension) const
{
    // baseName ends at the first dot, so "log.1.tlg" with ".html" is proposed as "log.html" in the
    // home folder.
    return QDir::homePath() + QLatin1Char('/') + QFileInfo(source).baseName() + extension;
}

QString LogFileDialog::askSaveFileName(const QString &caption, const QString &proposed, const QString &filter)
{
    return QFileDialog::getSaveFileName(this, caption, proposed, filter);
}

// Shared by both export buttons. The order matters: the target is checked against the game
// histories before guiLog opens it for writing. A finished export gives no message; the two other
// results each get their own warning.
void LogFileDialog::exportLog(const QString &caption, const QString &extension, const QString &filter, bool html)
{
    const QString source = currentPath();
    if (!ui->treeWidget_logFiles->currentItem() || !myGuiLog)
        return;
    const QString target = askSaveFileName(caption, proposedTarget(source, extension), filter);
    if (target.isEmpty())
        return;
    // An export truncates its target: it must never be a game history, least of all one that
    // is listed here or being written right now.
    if (isGameHistory(target)) {
        warn(tr("Export log file"), tr("%1 is a game history file; Tavolex does not overwrite it with an export.\n"
                                       "Please choose another file name.")
                                        .arg(QDir::toNativeSeparators(target)));
        return;
    }
    const int result = html ? myGuiLog->exportLogTlgToHtml(source, target) : myGuiLog->exportLogTlgToTxt(source, target);
    // A file the user cannot use must not look like a finished export.
    if (result == guiLog::exportFileNotWritten)
        warn(tr("Export log file"), tr("Tavolex cannot write the file %1.\nPlease verify that you have write access to "
                                       "that folder and that the disk is not full.")
                                        .arg(QDir::toNativeSeparators(target)));
    else if (result == guiLog::exportStopped)
        warn(tr("Export log file"), tr("This log file holds damaged or incomplete records; the export stopped at the "
                                       "first of them and %1 is incomplete.")
                                        .arg(QDir::toNativeSeparators(target)));
}

void LogFileDialog::exportLogToHtml()
{
    exportLog(tr("Export Tavolex log file to HTML"), QStringLiteral(".html"), tr("Tavolex HTML log (*.html)"), true);
}

void LogFileDialog::exportLogToTxt()
{
    exportLog(tr("Export Tavolex log file to plain text"), QStringLiteral(".txt"), tr("Tavolex plain text log (*.txt)"),
              false);
}

void LogFileDialog::saveLogFileAs()
{
    const QString source = currentPath();
    if (!ui->treeWidget_logFiles->currentItem())
        return;
    const QString target = askSaveFileName(tr("Save Tavolex log file"), proposedTarget(source, QStringLiteral(".tlg")),
                                           tr("Tavolex SQL log (*.tlg)"));
    if (target.isEmpty())
        return;
    // The save dialog has asked whether to replace an existing file; copy through a temporary
    // file so that a failed copy leaves the old one in place.
    bool copied = false;
    // This test must come before the one for the running history: saving the running file onto
    // itself is harmless and succeeds, while saving another file over it is refused.
    if (sameFile(source, target)) {
        // Saving a file onto itself, under whatever name, leaves it as it is.
        copied = true;
    } else if (sameFile(runningHistory(), target)) {
        // Replacing the running history would cut it off from the game writing into it.
        warn(tr("Save Tavolex log file"), tr("%1 is the game history that Tavolex is writing now; it cannot be "
                                             "replaced.\nPlease choose another file name.")
                                              .arg(QDir::toNativeSeparators(target)));
        return;
    } else {
        // The temporary file lies beside the target, so the final rename stays within one folder
        // and need not copy the data again.
        const QString temporary = target + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a leftover from an earlier attempt would make this
        // copy fail.
        QFile::remove(temporary);
        if (QFile::copy(source, temporary)) {
            // QFile::rename refuses an existing target too. The old file is removed only once the
            // complete copy is on the disk.
            QFile::remove(target);
            copied = QFile::rename(temporary, target);
        }
        if (!copied)
            QFile::remove(temporary);
    }
    if (!copied)
        warn(tr("Save Tavolex log file"),
             tr("Tavolex cannot save the log file as %1.\nPlease verify that you have write access to that folder.")
                 .arg(QDir::toNativeSeparators(target)));
}

// Delete goes through the button's click, so a disabled button also blocks the key. The event is
// accepted and not handed to QDialog, whose own handling of Escape and Enter therefore does not
// run for keys that arrive here.
void LogFileDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && ui->treeWidget_logFiles->hasFocus())
        ui->pushButton_deleteLog->click();
    event->accept();
}

// Sees the list's events before the list does. Returning true for Delete keeps it from the list's
// keyboard search; everything else takes its normal way.
bool LogFileDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->treeWidget_logFiles && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LogFileDialog::uploadFile()
{
    const QString path = currentPath();
    if (!ui->treeWidget_logFiles->currentItem())
        return;
    uploadFileHandle.setFileName(path);
    // Must come before the size check, since showUploadError ignores errors while uploading is
    // false. It also disables the button, so a second upload cannot be started from it before the
    // first is answered.
    uploadInProgressAnimationStart();
    const qint64 size = uploadFileHandle.size();
    if (size <= 0) {
        // The uploader drops empty or missing files without a word; say so here.
        showUploadError(path, tr("The log file is missing or empty."));
        return;
    }
    // The uploader gets the path and the size measured above, not an open file; uploadFileHandle
    // serves here only to hold the name and ask for the size.
    myUploader->QueueUpload((QStringLiteral("https://") + uploadHost + QLatin1String(uploadPath)).toStdString(),
                            std::string(), std::string(), uploadFileHandle.fileName().toUtf8().toStdString(),
                            uint64_t(size), "tlg_file");
}

void LogFileDialog::uploadInProgressAnimationStart()
{
    uploading = true;
    ui->pushButton_analyseLogfile->setEnabled(false);
    auto *movie = new QMovie(QStringLiteral(":/gfx/loader.gif"), QByteArray(), ui->label_animation);
    // QLabel does not own its movie, so the previous one has to be fetched and released before
    // setMovie replaces it; otherwise one would pile up under the label with each upload.
    if (QMovie *old = ui->label_animation->movie())
        old->deleteLater();
    ui->label_animation->setMovie(movie);
    ui->label_animation->setMaximumWidth(32);
    // A spacing of -1 gives the layout back its default distance, which was set to 0 while the
    // label was hidden.
    ui->horizontalLayout_animation->setSpacing(-1);
    ui->label_animation->setGeometry(0, 0, 32, 32);
    movie->start();
}

// Also called when the dialog closes without any upload, so it must work in the idle state; the
// label may then have no movie yet.
void LogFileDialog::uploadInProgressAnimationStop()
{
    uploading = false;
    ui->pushButton_analyseLogfile->setEnabled(true);
    ui->label_animation->setMaximumWidth(0);
    ui->horizontalLayout_animation->setSpacing(0);
    ui->label_animation->setGeometry(0, 0, 0, 0);
    if (QMovie *movie = ui->label_animation->movie())
        movie->stop();
}

// Called by the uploader, so it touches no widget and only passes copies of the strings on through
// the signal.
void LogFileDialog::UploadCompleted(const std::string &filename, const std::string &returnMessage)
{
    emit signalUploadCompleted(QString::fromUtf8(filename.c_str()), QString::fromUtf8(returnMessage.c_str()));
}

void LogFileDialog::UploadError(const std::string &filename, const std::string &errorMessage)
{
    emit signalUploadError(QString::fromUtf8(filename.c_str()), QString::fromUtf8(errorMessage.c_str()));
}

// Reads the server's reply by its first word. "OK abc123" opens the result page with ID=abc123 in
// the browser, "ERROR 5" reports a file that is too large, and anything else, an empty reply
// included, gets the general failure message without a reason.
void LogFileDialog::showLogAnalysis(QString, QString returnMessage)
{
    // An answer that arrives after its upload was abandoned is late news for nobody.
    if (!uploading)
        return;
    uploadInProgressAnimationStop();
    const QString reply = returnMessage.trimmed();
    const int space = reply.indexOf(QLatin1Char(' '));
    const QString firstWord = space < 0 ? reply : reply.left(space);
    const QString rest = space < 0 ? QString() : reply.mid(space + 1).trimmed();
    if (firstWord == QLatin1String("OK")) {
        // Only the part up to the next space is taken as the id, so "OK abc123 more" still gives
        // "abc123".
        const QString id = rest.section(QLatin1Char(' '), 0, 0);
        // The id comes from the server; only a plain id, which needs no encoding, goes into the address.
        static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]*$"));
        if (plainId.match(id).hasMatch()) {
            QUrl url(QStringLiteral("https://") + resultHost + QLatin1Char('/'), QUrl::TolerantMode);
            url.setQuery(QStringLiteral("ID=") + id);
            QDesktopServices::openUrl(url);
            return;
        }
    }
    QString message = tr("Processing of the log file on the web server failed.\nPlease verify that you are uploading a "
                         "valid Tavolex log file.");
    if (firstWord == QLatin1String("ERROR")) {
        bool ok = false;
        const int code = rest.toInt(&ok, 10);
        QString reason;
        // The whole rest must be a number: "ERROR 3" gives code 3, while "ERROR 3 x" fails to
        // convert and becomes 0. That and codes without a case end in the default branch, which
        // shows the full reply.
        switch (ok ? code : 0) {
        case 1: reason = tr("No file received."); break;
        case 3: reason = tr("File rejected because of too many uploads."); break;
        case 4: reason = tr("File rejected because of too many recent uploads. Please try again later."); break;
        case 5: reason = tr("The file is too large."); break;
        case 6:
        case 7: reason = tr("This file is not a valid and current Tavolex log file."); break;
        default: reason = tr("Internal error. Please try again later. ID: ") + reply; break;
        }
        message += QStringLiteral("\n") + tr("Failure reason: ") + reason;
    }
    warn(tr("Uploading log file"), message);
}

void LogFileDialog::showUploadError(QString, QString errorMessage)
{
    // Closing the dialog clears the flag, so an error of an abandoned transfer opens no message
    // box.
    if (!uploading)
        return;
    uploadInProgressAnimationStop();
    warn(tr("Uploading log file"), tr("Upload failed. Please check your internet connection!\nUploading log files may "
                                      "fail if you are using an http proxy.")
                                       + QStringLiteral("\n") + tr("Failure reason: ") + errorMessage);
}

// Text that Qt would take for rich text is escaped first, so a reply containing "<b>" shows these
// characters. Other text is passed unchanged and keeps its line breaks.
void LogFileDialog::warn(const QString &title, const QString &text)
{
    // Parts of the text come from a server: they are shown as text, never as markup.
    MyMessageBox::warning(this, title, Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text,
                          QMessageBox::Close);
}
