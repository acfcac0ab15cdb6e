// Time to mix one 200 ms output buffer (what the audio output asks for) with 0 to 32
// voices playing; the audio thread holds the mixer's lock for this long.
#include "gui/qt/sound/wavmixer.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtEndian>

namespace {

class BenchMixer : public WavMixer
{
public:
    using WavMixer::readData;
};

QByteArray tenSecondWav()
{
    const quint32 frames = 441000;
    // 44 header bytes, then 441000 frames of two 16-bit samples: 10 s at 44100 Hz.
    QByteArray file(44 + int(frames) * 4, '\0');
    char *d = file.data();
    memcpy(d, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(file.size() - 8), d + 4);
    memcpy(d + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, d + 16);
    qToLittleEndian<quint16>(1, d + 20);
    qToLittleEndian<quint16>(2, d + 22);
    qToLittleEndian<quint32>(44100, d + 24);
    qToLittleEndian<quint32>(44100 * 4, d + 28);
    qToLittleEndian<quint16>(4, d + 32);
    qToLittleEndian<quint16>(16, d + 34);
    memcpy(d + 36, "data", 4);
    qToLittleEndian<quint32>(frames * 4, d + 40);
    // The arithmetic is unsigned, so the subtraction can wrap below zero; the cast to qint16
    // brings back the signed value: i = 0 gives -30000 and i = 1 gives 7919 - 30000 = -22081.
    for (quint32 i = 0; i < frames * 2; ++i)
        qToLittleEndian<qint16>(qint16((i * 7919) % 60000 - 30000), d + 44 + 2 * i);
    return file;
}

void BM_MixOutputBuffer(benchmark::State &state)
{
    BenchMixer mixer;
    mixer.loadWavData("long", tenSecondWav());
    mixer.setVolume(0.8f);
    // 200 ms of the same format: 44100 x 0.2 = 8820 frames of 4 bytes.
    QByteArray buffer(35280, '\0');
    const int voices = int(state.range(0));
    for (auto _ : state) {
        // Each buffer is mixed from freshly started voices, with the restart left out of the time.
        // The sound holds only 1764000 / 35280 = 50 buffers, so voices left running would come to
        // their end during a long run.
        state.PauseTiming();
        mixer.stopAll();
        for (int v = 0; v < voices; ++v)
            mixer.play("long");
        state.ResumeTiming();
        benchmark::DoNotOptimize(mixer.readData(buffer.data(), buffer.size()));
    }
    state.SetBytesProcessed(state.iterations() * buffer.size());
}

} // namespace

BENCHMARK(BM_MixOutputBuffer)->Arg(0)->Arg(1)->Arg(8)->Arg(32);
