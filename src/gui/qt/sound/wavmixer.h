#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QString>

// A small software mixer for short sound effects. All sounds share the output format
// (44100 Hz, stereo, signed 16-bit little-endian), so nothing is converted: a file in any
// other format is refused at load. The audio output pulls the mix through readData on its
// own thread; play, stopAll and the volume are called from the GUI thread.
class WavMixer : public QIODevice
{
public:
    // At most this many voices play at once; a new voice beyond it replaces the oldest, so
    // the list stays bounded even when no output is reading the mix.
    static constexpr int maxVoices = 32;

    explicit WavMixer(QObject *parent = nullptr);
    ~WavMixer() override;

    // Reads a RIFF/WAVE PCM file of 2 channels, 44100 Hz, 16 bits and keeps its samples
    // under name. Must be called before the audio output starts reading.
    bool loadWav(const QString &name, const QString &filePath);
    // The same check and storage for a file already read into memory.
    bool loadWavData(const QString &name, const QByteArray &file);

    void play(const QString &name);
    void setVolume(float volume);
    float volume() const;
    void stopAll();
    bool hasActiveVoices() const;

    bool isSequential() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    // A voice shares the sound's bytes (implicit sharing, no sample copy), so replacing a
    // sound in the table can never leave a playing voice pointing at freed memory.
    struct Voice
    {
        QByteArray samples;
        qint64 position;
    };

    QHash<QString, QByteArray> m_sounds;
    QList<Voice> m_voices;
    mutable QMutex m_mutex;
    float m_volume = 1.0f;
};
