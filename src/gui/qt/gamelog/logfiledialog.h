#pragma once

#include <QDialog>
#include <QFile>
#include <QString>
#include <memory>
#include <string>

#include "net/uploadcallback.h"

class ConfigFile;
class QKeyEvent;
class UploaderThread;
class guiLog;

namespace Ui {
class LogFileDialog;
}

// The window in which the user manages the game-history files of the log folder: lists them
// newest first (the file of the present run in red, never deleted here), previews one game,
// exports a file to HTML or plain text, copies or deletes files, and sends one to the log
// analysis service. Reading and rendering go through the guiLog object.
class LogFileDialog : public QDialog, public UploadCallback
{
    Q_OBJECT
public:
    enum ShowLogMode { showLogInit = 0, showLogSelected = 1 };

    LogFileDialog(QWidget *parent, ConfigFile *config);
    ~LogFileDialog() override;

    void setGuiLog(guiLog *log) { myGuiLog = log; }
    // The hosts (with a port, if any) of the log analysis service: where files are sent and
    // where the result pages are.
    void setLogAnalysisHosts(const QString &uploadHost, const QString &resultHost);

    // Starts the uploader, lists the files, runs the dialog, then stops the uploader.
    int exec() override;

    void UploadCompleted(const std::string &filename, const std::string &returnMessage) override;
    void UploadError(const std::string &filename, const std::string &errorMessage) override;

signals:
    void signalUploadCompleted(QString filename, QString returnMessage);
    void signalUploadError(QString filename, QString errorMessage);

public slots:
    void refreshLogFileList();
    void deleteLogFile();
    void exportLogToHtml();
    void exportLogToTxt();
    void saveLogFileAs();
    void showLogFilePreviewInit();
    void showLogFilePreviewSelected();
    void showLogFilePreview(ShowLogMode mode);
    void keyPressEvent(QKeyEvent *event) override;
    void uploadFile();
    void uploadInProgressAnimationStart();
    void uploadInProgressAnimationStop();
    void showLogAnalysis(QString filename, QString returnMessage);
    void showUploadError(QString filename, QString errorMessage);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Asks for the name of a file to write; empty when the user cancels.
    virtual QString askSaveFileName(const QString &caption, const QString &proposed, const QString &filter);

private:
    QString currentPath() const;
    QString runningHistory() const;
    // A .tlg name, a SQLite file, the running history or any listed file (by device and
    // inode, whatever the path).
    bool isGameHistory(const QString &target) const;
    QString proposedTarget(const QString &source, const QString &extension) const;
    void exportLog(const QString &caption, const QString &extension, const QString &filter, bool html);
    void warn(const QString &title, const QString &text);

    ConfigFile *myConfig = nullptr;
    guiLog *myGuiLog = nullptr;
    std::unique_ptr<Ui::LogFileDialog> ui;
    QFile uploadFileHandle;
    std::shared_ptr<UploaderThread> myUploader;
    QString uploadHost;
    QString resultHost;
    bool uploading = false;
};
