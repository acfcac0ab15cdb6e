#pragma once

#include "core/configfile.h"
#include "gui/qt/sound/qtaudioplayer.h"
#include "support/tempconfighome.h"
#include "wavfixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <memory>
#include <optional>

// Restores an environment variable when the test ends.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// A configuration with a data folder of the fourteen sounds, and a folder of stub players
// that record each start ("<program> <arguments>") in a log instead of playing.
class AudioTestEnv
{
public:
    AudioTestEnv()
    {
        if (!QCoreApplication::instance()) {
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "tavolex_gui_tests";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigString("AppDataDir", dataDir().toStdString());
        QDir().mkpath(soundDir());
        for (const QString &name : QtAudioPlayer::soundNames())
            writeSound(name);
        QDir().mkpath(binDir());
        qputenv("PATH", binDir().toUtf8());
    }

    QString dataDir() const { return m_root.filePath("data"); }
    QString soundDir() const { return m_root.filePath("data/sounds/default"); }
    QString soundPath(const QString &name) const { return soundDir() + "/" + name + ".wav"; }
    QString binDir() const { return m_root.filePath("bin"); }
    QString logPath() const { return m_root.filePath("starts.log"); }

    void writeSound(const QString &name)
    {
        QFile f(soundPath(name));
        f.open(QIODevice::WriteOnly);
        f.write(wavfixture::wav({100, -100, 200, -200}));
    }

    // A stub player of that name; the search path then holds only the stub folder.
    void installStub(const QString &program)
    {
        const QString path = binDir() + "/" + program;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$0 $*\" >> '%1'\n").arg(logPath()).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList starts() const
    {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Waits (bounded) until the stubs have recorded `count` starts, handling queued calls.
    QStringList waitForStarts(int count, int timeoutMs = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (starts().size() < count && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return starts();
    }

    // Sound name -> how many times a stub was started for it.
    std::map<QString, int> soundCounts(const QStringList &lines) const
    {
        std::map<QString, int> counts;
        for (const QString &line : lines)
            ++counts[QFileInfo(line.section(' ', -1)).completeBaseName()];
        return counts;
    }

private:
    QTemporaryDir m_root;

public:
    TempConfigHome home;
    ScopedEnv path{"PATH", QByteArray()};
    std::unique_ptr<ConfigFile> config;
};
