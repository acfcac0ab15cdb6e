/*
 * Puts a wave file together from the inside out: samples become a payload, chunk adds an id and a
 * size, and riff wraps the chunks. Tests can call the steps separately to reorder, leave out or
 * damage chunks.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <string>
#include <utility>
#include <vector>

// Builds small RIFF/WAVE files in memory for the sound tests.
namespace wavfixture {

struct Format
{
    quint16 audioFormat = 1;
    quint16 channels = 2;
    quint32 sampleRate = 44100;
    quint16 bitsPerSample = 16;
};

// The id must have four characters. The size field leaves out the pad byte that keeps chunks at
// even offsets: "abc" gives size 3 but takes 8 + 3 + 1 = 12 bytes.
inline QByteArray chunk(const char *id, const QByteArray &payload)
{
    QByteArray c(id, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(payload.size()), size);
    c.append(size, 4);
    c.append(payload);
    if (payload.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray fmtChunk(const Format &f)
{
    QByteArray p(16, '\0');
    char *d = p.data();
    qToLittleEndian<quint16>(f.audioFormat, d);
    qToLittleEndian<quint16>(f.channels, d + 2);
    qToLittleEndian<quint32>(f.sampleRate, d + 4);
    // Bytes per second: 44100 * 2 * 16 / 8 = 176400 for the default format.
    qToLittleEndian<quint32>(f.sampleRate * f.channels * f.bitsPerSample / 8, d + 8);
    qToLittleEndian<quint16>(quint16(f.channels * f.bitsPerSample / 8), d + 12);
    qToLittleEndian<quint16>(f.bitsPerSample, d + 14);
    return chunk("fmt ", p);
}

inline QByteArray samples(const std::vector<qint16> &values)
{
    QByteArray p(int(values.size() * 2), '\0');
    for (size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<qint16>(values[i], p.data() + 2 * i);
    return p;
}

// A RIFF/WAVE file from the given chunks, in the given order.
inline QByteArray riff(const std::vector<QByteArray> &chunks)
{
    QByteArray body("WAVE");
    for (const QByteArray &c : chunks)
        body.append(c);
    QByteArray file("RIFF");
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    file.append(size, 4);
    file.append(body);
    return file;
}

// The values are written as 16-bit samples whatever f says; f changes only the header.
inline QByteArray wav(const std::vector<qint16> &values, const Format &f = Format())
{
    return riff({fmtChunk(f), chunk("data", samples(values))});
}

} // namespace wavfixture
