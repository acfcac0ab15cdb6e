#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <memory>

class QAudioSink;

// One preloaded sound on an audio output of its own, in the file's own sample format;
// play() restarts it from the beginning, so two requests never overlap.
//
// It takes the place of Qt's QSoundEffect. Qt 6.4 loads every QSoundEffect sample on a
// process-wide loader thread that its exit handler joins while holding the lock the loader
// needs: a process that ends while a sample is still loading hangs or corrupts its heap,
// and every machine without an audio device takes this back end at start. A clip reads and
// decodes its short file on the thread it lives on, at the next turn of the event loop, so
// there is no loader thread and nothing is left running when the process ends.
class SoundClip : public QObject
{
    Q_OBJECT

public:
    enum class Status { Null, Loading, Ready, Error };

    explicit SoundClip(QObject *parent = nullptr);
    ~SoundClip() override;

    // A "qrc:" URL or a local file. The clip is Loading until the event loop next runs,
    // then Ready or Error; the caller never waits for the file.
    void setSource(const QUrl &source);
    QUrl source() const { return m_source; }

    // A null device stands for the system's default output at the time of playing.
    void setAudioDevice(const QAudioDevice &device);
    QAudioDevice audioDevice() const { return m_device; }
    void setVolume(float volume);
    float volume() const { return m_volume; }

    Status status() const { return m_status; }
    bool isLoaded() const { return m_status == Status::Ready; }
    bool isPlaying() const;
    // The decoded samples and their format, once Ready.
    QAudioFormat format() const { return m_format; }
    QByteArray samples() const { return m_samples; }

    void play();
    void stop();

signals:
    void statusChanged();
    void loadedChanged();

private:
    void load(quint64 generation);
    void setStatus(Status status);
    void releaseOutput();

    QUrl m_source;
    QAudioDevice m_device;
    float m_volume = 1.0f;
    Status m_status = Status::Null;
    quint64 m_generation = 0;
    QAudioFormat m_format;
    QByteArray m_samples;
    QBuffer m_reader;
    // Declared after the reader, so that the output stops reading before the reader goes.
    std::unique_ptr<QAudioSink> m_output;
};
