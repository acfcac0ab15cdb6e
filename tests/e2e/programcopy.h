#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ConfigFile;

// The one application object of the end-to-end tests (made on first use), whose event loop
// reads the copies' output.
void e2eApplication();

// Runs the event loop until `done` holds or `timeoutMs` has passed; the last result of `done`.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs);

// Copies on one machine all log in from the loopback address, and a server lets one login
// per address through in each two to three seconds: a copy waits this long after the one
// before it logged in.
void waitOutLoginLock();

// One copy of the real program in a home of its own (configuration, temporary folder and so
// its single-instance lock, caches, game history), with the window driver loaded. Commands
// go to the driver; its answers and the modal windows it reports come back on the copy's
// output. The copy is ended when the object goes.
class ProgramCopy
{
public:
    ProgramCopy(const QString &name, const QString &root);
    ~ProgramCopy();
    ProgramCopy(const ProgramCopy &) = delete;
    ProgramCopy &operator=(const ProgramCopy &) = delete;

    // Writes configuration values before the start, in the copy's own configuration file.
    void configure(const std::function<void(ConfigFile &)> &edit);
    // Starts the copy under the given Qt platform; true once its start window is up.
    bool start(const QString &platform = QStringLiteral("offscreen"));
    bool running() const { return process.state() == QProcess::Running; }
    // Ends the copy at once, as kill -9 does: nothing of it is closed in order. It can be
    // started again in the same home.
    void kill();

    // Sends "<verb> <name> [value]" and waits up to timeoutMs for the answer ("" on time-out).
    QString ask(const QString &command, int timeoutMs = 10000);
    // Asks again and again until the answer satisfies `ok`, up to timeoutMs.
    bool askUntil(const QString &command, const std::function<bool(const QString &)> &ok, int timeoutMs = 20000);
    bool askUntilEquals(const QString &command, const QString &expected, int timeoutMs = 20000)
    {
        return askUntil(command, [&](const QString &a) { return a == expected; }, timeoutMs);
    }
    // Waits until a modal window whose report ("<class>\t<text>") starts with `prefix` came
    // up since the copy started; such a report counts once.
    bool waitForModal(const QString &prefix, int timeoutMs = 20000);
    // Every modal window reported so far, "<class>\t<text>".
    QStringList modals() const { return modalReports; }

    const QString &name() const { return copyName; }
    const QString &home() const { return copyHome; }
    // The configuration folder of the copy, where its config.xml and game history live.
    QString configDir() const { return copyHome + QStringLiteral("/.config/.tavolex"); }
    QString lastAnswer;

private:
    void readOutput();

    QString copyName;
    QString copyHome;
    QProcess process;
    QByteArray buffer;
    QMap<int, QString> answers;
    QStringList modalReports;
    QList<int> consumedModals;
    bool ready = false;
    int nextId = 1;
};

// The real server program on a loopback port, in a home of its own.
class ServerProgram
{
public:
    explicit ServerProgram(const QString &root);
    ~ServerProgram();
    // Starts it in the given mode on a port that it chooses; true once it listens there.
    bool start(const QString &mode = QStringLiteral("noauth"));
    unsigned port() const { return listenPort; }

private:
    QString serverHome;
    QProcess process;
    unsigned listenPort = 0;
};
