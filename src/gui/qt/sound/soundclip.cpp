#include "gui/qt/sound/soundclip.h"

#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>
#include <QMetaObject>
#include <QWaveDecoder>

namespace {

// The file a source URL names, or an empty string for a URL that names no readable file.
QString filePathOf(const QUrl &source)
{
    if (source.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + source.path();
    if (source.isLocalFile())
        return source.toLocalFile();
    return QString();
}

} // namespace

SoundClip::SoundClip(QObject *parent)
    : QObject(parent)
{
}

SoundClip::~SoundClip()
{
    releaseOutput();
}

void SoundClip::setSource(const QUrl &source)
{
    releaseOutput();
    m_source = source;
    m_samples.clear();
    m_format = QAudioFormat();
    const quint64 generation = ++m_generation;
    if (source.isEmpty()) {
        setStatus(Status::Null);
        return;
    }
    setStatus(Status::Loading);
    // Queued with the clip as context: a clip destroyed or given another source first
    // drops this load.
    QMetaObject::invokeMethod(
        this, [this, generation]() { load(generation); }, Qt::QueuedConnection);
}

void SoundClip::load(quint64 generation)
{
    if (generation != m_generation)
        return;
    const QString path = filePathOf(m_source);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        setStatus(Status::Error);
        return;
    }
    QBuffer bytes;
    bytes.setData(file.readAll());
    bytes.open(QIODevice::ReadOnly);
    // With the whole file in memory the decoder reads the header within open().
    QWaveDecoder decoder(&bytes);
    if (!decoder.open(QIODevice::ReadOnly) || !decoder.audioFormat().isValid() || decoder.size() <= 0) {
        setStatus(Status::Error);
        return;
    }
    // The decoder knows the format only once the whole data chunk is there, so a file cut
    // short ends above; a chunk without a whole frame cannot play either.
    QByteArray samples(decoder.size(), Qt::Uninitialized);
    const int frameBytes = decoder.audioFormat().bytesPerFrame();
    if (frameBytes <= 0 || decoder.read(samples.data(), samples.size()) != samples.size()
        || samples.size() % frameBytes != 0) {
        setStatus(Status::Error);
        return;
    }
    m_format = decoder.audioFormat();
    m_samples = samples;
    m_reader.close();
    m_reader.setData(m_samples);
    setStatus(Status::Ready);
}

void SoundClip::setStatus(Status status)
{
    if (status == m_status)
        return;
    const bool wasLoaded = isLoaded();
    m_status = status;
    emit statusChanged();
    if (wasLoaded != isLoaded())
        emit loadedChanged();
}

void SoundClip::setAudioDevice(const QAudioDevice &device)
{
    if (device == m_device)
        return;
    m_device = device;
    // The next request opens an output on the new device.
    releaseOutput();
}

void SoundClip::setVolume(float volume)
{
    m_volume = volume;
    if (m_output)
        m_output->setVolume(volume);
}

bool SoundClip::isPlaying() const
{
    return m_output && m_output->state() == QAudio::ActiveState;
}

void SoundClip::play()
{
    if (!isLoaded())
        return;
    if (!m_output) {
        const QAudioDevice device = m_device.isNull() ? QMediaDevices::defaultAudioOutput() : m_device;
        m_output = std::make_unique<QAudioSink>(device, m_format);
        m_output->setVolume(m_volume);
    }
    m_output->stop();
    m_reader.close();
    m_reader.open(QIODevice::ReadOnly);
    // An output that cannot open (no device) stays silent, as the game goes on without sound.
    m_output->start(&m_reader);
}

void SoundClip::stop()
{
    if (m_output)
        m_output->stop();
}

void SoundClip::releaseOutput()
{
    if (!m_output)
        return;
    m_output->stop();
    m_output.reset();
    m_reader.close();
}
