/*
 * Runs the program and the server as child processes for the tests and exchanges text lines with
 * the program over its standard input and output. A copy gets its folders and default
 * configuration when it is constructed, may be configured further, and is then started. Everything
 * waits through pumpUntil, which lets the event loop deliver output to readOutput; that files the
 * lines as the ready mark, modal reports or numbered answers, and the waiting conditions look
 * there. The server's output is polled directly until it names its port.
 */
#include "programcopy.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/configfile.h"

void e2eApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt keeps a reference to argc and the argv pointers for as long as the application lives, so
    // they are static and not locals.
    static int argc = 1;
    static char name[] = "tavolex_e2e_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    e2eApplication();
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // One last look, so that a condition that came true during the final pause still counts.
        // With a timeout of 0 no event is processed: only what has already arrived is seen.
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void waitOutLoginLock()
{
    // A condition that never holds makes this a plain pause of 3.5 seconds in which the copies'
    // output is still read.
    pumpUntil([] { return false; }, 3500);
}

namespace {

// Points XDG_CONFIG_HOME somewhere else while it lives.
class ConfigHomeOverride
{
public:
    explicit ConfigHomeOverride(const QString &dir)
    {
        if (const char *old = std::getenv("XDG_CONFIG_HOME"))
            previous = old;
        ::setenv("XDG_CONFIG_HOME", dir.toLocal8Bit().constData(), 1);
    }
    ~ConfigHomeOverride()
    {
        if (previous)
            ::setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    // Empty when the variable was not set at all, so that the destructor unsets it again instead
    // of leaving it set to an empty text. The value is copied because setenv may invalidate what
    // getenv returned.
    std::optional<std::string> previous;
};

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // The same folder that configure() writes to, so that the started program and the test agree
    // on the configuration's place.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return env;
}

} // namespace

ProgramCopy::ProgramCopy(const QString &name, const QString &root)
    : copyName(name), copyHome(root + QLatin1Char('/') + name)
{
    e2eApplication();
    // This also makes the home itself, which start() needs as working directory and for
    // stderr.log.
    QDir().mkpath(copyHome + QStringLiteral("/tmp"));
    QDir().mkpath(copyHome + QStringLiteral("/.config"));
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] { readOutput(); });
    // Defaults every copy needs: a name of its own, no splash, nothing sent to outside hosts.
    configure([&](ConfigFile &config) {
        config.writeConfigString("MyName", name.toStdString());
        config.writeConfigInt("DisableSplashScreenOnStartup", 1);
        config.writeConfigInt("ServerUsePutAvatars", 0);
        config.writeConfigInt("UseAvatarServer", 0);
        config.writeConfigInt("PlaySoundEffects", 0);
    });
}

ProgramCopy::~ProgramCopy()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void ProgramCopy::configure(const std::function<void(ConfigFile &)> &edit)
{
    // Declared before the ConfigFile and so destroyed after it: the override covers construction,
    // edit and writing. It changes the environment of the whole test process, hence the short
    // scope.
    ConfigHomeOverride override(copyHome + QStringLiteral("/.config"));
    ConfigFile config(TAVOLEX_PROGRAM, false);
    edit(config);
    config.writeBuffer();
}

void ProgramCopy::kill()
{
    process.kill();
    // start() can reuse the QProcess only once the old process has ended.
    process.waitForFinished(10000);
}

bool ProgramCopy::start(const QString &platform)
{
    // A copy started again answers afresh; what an earlier run reported stays for a look.
    ready = false;
    // Half a line left by a killed run would otherwise join the new run's first line and hide its
    // "@ready". Ids go on counting across runs, and the modal reports stay because consumedModals
    // holds indexes into them.
    buffer.clear();
    answers.clear();
    QProcessEnvironment env = environmentFor(copyHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TAVOLEX_DRIVER_PLUGIN_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tavolexdriver"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(copyHome + QStringLiteral("/stderr.log"), QIODevice::Append);
    process.setWorkingDirectory(copyHome);
    process.start(QStringLiteral(TAVOLEX_PROGRAM), QStringList());
    if (!process.waitForStarted(10000))
        return false;
    // The wait also ends when the process dies, so ready is tested again to tell a start from an
    // early exit.
    if (!pumpUntil([this] { return ready || process.state() != QProcess::Running; }, 20000) || !ready)
        return false;
    return askUntilEquals(QStringLiteral("window startWindowImpl"), QStringLiteral("1"), 20000);
}

void ProgramCopy::readOutput()
{
    buffer.append(process.readAllStandardOutput());
    int end;
    // Output comes in arbitrary pieces: only whole lines are taken, and the rest waits for the
    // next read. Decoding after the cut also keeps a UTF-8 character split between two reads
    // intact.
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer.left(end));
        buffer.remove(0, end + 1);
        if (line == QLatin1String("@ready")) {
            ready = true;
        } else if (line.startsWith(QLatin1String("@modal "))) {
            modalReports << line.mid(7);
        } else if (line.startsWith(QLatin1Char('@'))) {
            // "@12 a b" gives id 12 and the answer "a b", since everything after the first space
            // belongs to it. A line whose id is no number is dropped.
            bool ok = false;
            const int id = line.mid(1).section(QLatin1Char(' '), 0, 0).toInt(&ok);
            if (ok)
                answers.insert(id, line.section(QLatin1Char(' '), 1));
        }
        // Anything else is the program's own output.
    }
}

QString ProgramCopy::ask(const QString &command, int timeoutMs)
{
    const int id = nextId++;
    process.write(QByteArray::number(id) + ' ' + command.toUtf8() + '\n');
    lastAnswer.clear();
    // An answer that comes after the time-out stays in the map under its own id, so it is never
    // taken for the answer to a later question.
    if (!pumpUntil([&] { return answers.contains(id) || process.state() != QProcess::Running; }, timeoutMs))
        return QString();
    lastAnswer = answers.take(id);
    return lastAnswer;
}

bool ProgramCopy::askUntil(const QString &command, const std::function<bool(const QString &)> &ok, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        // The question is put at least once, and one asked just before the deadline may still take
        // its 5 seconds beyond it.
        if (ok(ask(command, 5000)))
            return true;
        pumpUntil([] { return false; }, 50);
    } while (!deadline.hasExpired() && running());
    return false;
}

bool ProgramCopy::waitForModal(const QString &prefix, int timeoutMs)
{
    auto find = [&] {
        // Reports are consumed by index, not by text: the same window reported twice satisfies two
        // waits. Reports passed over stay available, so waiting for the second of two leaves the
        // first to a later call.
        for (int i = 0; i < modalReports.size(); ++i)
            if (!consumedModals.contains(i) && modalReports[i].startsWith(prefix)) {
                consumedModals << i;
                return true;
            }
        return false;
    };
    return pumpUntil(find, timeoutMs);
}

ServerProgram::ServerProgram(const QString &root) : serverHome(root + QStringLiteral("/server"))
{
    e2eApplication();
    QDir().mkpath(serverHome + QStringLiteral("/tmp"));
    QDir().mkpath(serverHome + QStringLiteral("/.config"));
}

ServerProgram::~ServerProgram()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Terminating gives the server time to close in order; it is killed only when 25 seconds were
    // not enough.
    if (!process.waitForFinished(25000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool ServerProgram::start(const QString &mode)
{
    // On port 0 the server takes a port that the system chooses, which no other socket holds,
    // and says which once it listens.
    listenPort = 0;
    process.setProcessEnvironment(environmentFor(serverHome));
    process.setStandardErrorFile(serverHome + QStringLiteral("/stderr.log"));
    process.start(QStringLiteral(TAVOLEX_SERVER_PROGRAM),
                  {QStringLiteral("--mode"), mode, QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--no-websocket")});
    if (!process.waitForStarted(10000))
        return false;
    // The newline belongs to the pattern: if "port 71" arrives before "34\n", a match without it
    // would take 71 for the port.
    static const QRegularExpression listening(QStringLiteral("Listening on TCP port (\\d+)\n"));
    QByteArray out;
    return pumpUntil(
        [&] {
            out += process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(out));
            if (match.hasMatch())
                listenPort = match.captured(1).toUInt();
            // A server that exits ends the wait early, and the state check after pumpUntil turns
            // that into false.
            return listenPort != 0 || process.state() != QProcess::Running;
        },
        20000) && process.state() == QProcess::Running;
}
