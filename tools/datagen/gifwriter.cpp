/*
 * Builds a GIF in memory and writes it in one go at the end. A first pass over all frames turns
 * pixels into indexes of one shared palette, since the colour table precedes the picture data; a
 * second pass emits each frame as 9-bit codes through BitPacker. No compression takes place:
 * regular clear codes keep the code width constant.
 */
#include "gifwriter.h"

#include "paintkit.h"

#include <QHash>
#include <stdexcept>

namespace datagen {

namespace {

// Low byte first, as GIF wants it: 300 is written as 2C 01.
void put16(QByteArray &out, int v)
{
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Packs codes starting at the lowest bit. After each add fewer than 8 bits are left waiting in
// acc, so a 9-bit code always fits. Codes 256 and 5 give the bytes 00 and 0B, with two bits left
// over for the next code or for finish.
class BitPacker {
public:
    void add(int code, int width)
    {
        acc |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            bytes.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits > 0)
            bytes.append(char(acc & 0xff));
        return bytes;
    }
private:
    QByteArray bytes;
    uint32_t acc = 0;
    int bits = 0;
};

} // namespace

void writeGif(const QList<QImage> &frames, int delayCentiseconds, const QString &path)
{
    if (frames.isEmpty())
        throw std::runtime_error("no frames for " + path.toStdString());
    const int w = frames.first().width(), h = frames.first().height();

    QList<QRgb> palette{qRgb(0, 0, 0)}; // index 0: transparent
    // Black at index 0 is not entered here, so opaque black gets an entry of its own and does not
    // turn transparent.
    QHash<QRgb, int> index;
    QList<QByteArray> indexed;
    for (const QImage &frame : frames) {
        const QImage img = frame.convertToFormat(QImage::Format_ARGB32);
        // Starts out fully transparent; the loop fills in only the opaque pixels. The first
        // frame's size is used for all, so the frames must share it.
        QByteArray pixels(w * h, 0);
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (qAlpha(line[x]) < 128)
                    continue;
                // Dropping alpha lets pixels that differ only in opacity share one entry.
                const QRgb c = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
                auto it = index.find(c);
                if (it == index.end()) {
                    if (palette.size() == 256)
                        throw std::runtime_error("too many colours for " + path.toStdString());
                    it = index.insert(c, int(palette.size()));
                    palette << c;
                }
                pixels[y * w + x] = char(it.value());
            }
        }
        indexed << pixels;
    }
    // The header announces 256 entries, so the table is filled up to that number.
    while (palette.size() < 256)
        palette << qRgb(0, 0, 0);

    QByteArray out("GIF89a");
    put16(out, w);
    put16(out, h);
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The length is given because the block contains zero bytes, at which a plain string would
    // end. The loop count of 0 means repeat forever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);

    const int minCodeSize = 8, clearCode = 256, endCode = 257, width = 9;
    for (const QByteArray &pixels : indexed) {
        out.append("\x21\xf9\x04", 3);
        out.append(char(0x09)); // restore to background, transparent colour given
        put16(out, delayCentiseconds);
        out.append(char(0));
        out.append(char(0x00));
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        out.append(char(0));
        out.append(char(minCodeSize));
        BitPacker bits;
        for (int i = 0; i < pixels.size(); ++i) {
            // A decoder adds a table entry for nearly every code and goes to 10 bits once entry
            // 511 is in use. Entries start at 258, so 200 codes reach only 456 and 9 bits stay
            // right. The test also puts the required clear code before the first pixel.
            if (i % 200 == 0)
                bits.add(clearCode, width);
            // Without uchar, indexes above 127 could turn negative and spill into neighbouring
            // codes.
            bits.add(uchar(pixels[i]), width);
        }
        bits.add(endCode, width);
        const QByteArray data = bits.finish();
        // Data goes out in blocks of at most 255 bytes, each after its length: 600 bytes make 255,
        // 255 and 90. The zero byte after the loop ends the list.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const QByteArray block = data.mid(pos, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    writeText(path, out);
}

} // namespace datagen
