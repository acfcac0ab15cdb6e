/*
 * Parses WAV files into sample blocks kept by name and mixes the sounds being played into one
 * endless stream. Loading fills the table, play() appends a voice that starts at byte 0, and each
 * readData() call adds the next stretch of every voice to the block and drops the voices that have
 * ended. The mutex guards the voice list and the volume, which the playing side and the reading
 * side share.
 */
#include "gui/qt/sound/wavmixer.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr qint64 alwaysAvailable = 1048576;

quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

WavMixer::WavMixer(QObject *parent)
    : QIODevice(parent)
{
    m_voices.reserve(maxVoices);
    // Reads on a QIODevice fail until it is open, so the mixer is readable from construction on.
    open(QIODevice::ReadOnly);
}

WavMixer::~WavMixer() = default;

bool WavMixer::loadWav(const QString &name, const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    return loadWavData(name, bytes);
}

bool WavMixer::loadWavData(const QString &name, const QByteArray &file)
{
    const qint64 size = file.size();
    // 44 bytes is the smallest usable layout: 12 for the RIFF header, 8 + 16 for the "fmt " chunk
    // and 8 for the "data" chunk header.
    if (size < 44)
        return false;
    const char *d = file.constData();
    if (std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return false;

    bool formatAccepted = false;
    qint64 pos = 12;
    while (true) {
        // The position may already lie past the end after a chunk with an overlong size; the
        // difference is then negative and the walk stops here too.
        if (size - pos < 8)
            return false;
        const char *id = d + pos;
        const quint32 chunkSize = le32(d + pos + 4);
        const qint64 dataStart = pos + 8;
        const qint64 remaining = size - dataStart;

        // A "fmt " chunk whose fields would run past the end of the file is skipped; the
        // walk then ends at the end of the file without a "data" chunk.
        if (std::memcmp(id, "fmt ", 4) == 0 && chunkSize >= 16 && remaining >= 16) {
            const char *f = d + dataStart;
            const quint16 audioFormat = le16(f);
            const quint16 channels = le16(f + 2);
            const quint32 sampleRate = le32(f + 4);
            const quint16 bitsPerSample = le16(f + 14);
            if (audioFormat != 1 || channels != 2 || sampleRate != 44100 || bitsPerSample != 16) {
                qWarning() << "[Audio] Unsupported WAV format in" << name
                           << "- need PCM 16-bit stereo 44100Hz";
                return false;
            }
            formatAccepted = true;
        } else if (std::memcmp(id, "data", 4) == 0 && formatAccepted) {
            // A size field larger than the file is cut to the bytes present, so a truncated sound
            // is kept as far as it goes.
            const qint64 take = std::min<qint64>(chunkSize, remaining);
            m_sounds.insert(name, file.mid(dataStart, take));
            return true;
        }
        // Chunks are padded to an even length: 5 bytes of data starting at 20 put the next chunk
        // at 26.
        pos = dataStart + chunkSize + (chunkSize & 1u);
    }
}

void WavMixer::play(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sounds.constFind(name);
    if (it == m_sounds.constEnd())
        return;
    // Voices are appended at the back, so the first one is the oldest.
    if (m_voices.size() >= maxVoices)
        m_voices.removeFirst();
    m_voices.append(Voice{it.value(), 0});
}

void WavMixer::setVolume(float volume)
{
    QMutexLocker lock(&m_mutex);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

float WavMixer::volume() const
{
    QMutexLocker lock(&m_mutex);
    return m_volume;
}

void WavMixer::stopAll()
{
    QMutexLocker lock(&m_mutex);
    m_voices.clear();
}

bool WavMixer::hasActiveVoices() const
{
    QMutexLocker lock(&m_mutex);
    return !m_voices.isEmpty();
}

bool WavMixer::isSequential() const
{
    return true;
}

qint64 WavMixer::bytesAvailable() const
{
    // A constant, since the stream never runs dry: without voices readData() delivers silence.
    return alwaysAvailable;
}

qint64 WavMixer::readData(char *data, qint64 maxlen)
{
    QMutexLocker lock(&m_mutex);
    // Only whole stereo frames of 4 bytes are delivered; a request for 4099 bytes yields 4096.
    const qint64 length = maxlen - maxlen % 4;
    if (length <= 0)
        return 0;
    // The voices are added onto the buffer, so it has to start as silence.
    std::memset(data, 0, static_cast<size_t>(length));
    const qsizetype n = m_voices.size();
    if (n == 0)
        return length;

    // The gain falls with the root of the voice count: four voices play at half the set volume
    // each. It is fixed for the whole block, even if a voice ends within it.
    const float gain = n == 1 ? m_volume : (1.0f / std::sqrt(static_cast<float>(n))) * m_volume;
    qint16 *out = reinterpret_cast<qint16 *>(data);
    const qint64 outSamples = length / 2;

    // Runs backwards so that removing a finished voice does not shift those still to be visited.
    for (qsizetype v = n - 1; v >= 0; --v) {
        Voice &voice = m_voices[v];
        const qint64 bytes = voice.samples.size();
        const qint64 remaining = (bytes - voice.position) / 2;
        const qint64 count = std::min(outSamples, remaining);
        const char *src = voice.samples.constData() + voice.position;
        for (qint64 k = 0; k < count; ++k) {
            const qint16 s = qFromLittleEndian<qint16>(src + 2 * k);
            // The sum is formed as int and clamped, so 30000 + 10000 becomes 32767 instead of
            // wrapping to a negative sample.
            const int mixed = int(qFromLittleEndian<qint16>(out + k))
                              + static_cast<int>(static_cast<float>(s) * gain);
            qToLittleEndian<qint16>(static_cast<qint16>(std::clamp(mixed, -32768, 32767)), out + k);
        }
        voice.position += 2 * count;
        if (bytes - voice.position < 2)
            m_voices.removeAt(v);
    }
    return length;
}

qint64 WavMixer::writeData(const char *, qint64)
{
    return -1;
}
