/*
 * Feeds wave files built in memory to the mixer and compares the mixed samples exactly. The load
 * tests cover which files are accepted, and whether a refusal is logged (wrong format) or silent
 * (broken structure). The mix tests start voices with play, then pull blocks through readData,
 * where each voice moves forward by what was read. Volume, voice count and clamping all shape the
 * result, so the expected values repeat the mixer's own rounding and order.
 */
#include "gui/qt/sound/wavmixer.h"

#include "messagecapture.h"
#include "wavfixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <vector>

using namespace wavfixture;

namespace {

// Exposes the mixing call directly, as the audio output would make it.
class TestMixer : public WavMixer
{
public:
    using WavMixer::readData;

    // Mixes up to maxlen bytes and returns only the samples that readData reports as produced; the
    // byte count goes to produced if it is given.
    std::vector<qint16> mix(qint64 maxlen, qint64 *produced = nullptr)
    {
        // Filled with a non-zero pattern so that bytes the mixer reports but does not write show
        // up as 0x5555 and not as silence.
        QByteArray buffer(int(maxlen), '\x55');
        const qint64 n = readData(buffer.data(), maxlen);
        if (produced)
            *produced = n;
        std::vector<qint16> out;
        for (qint64 i = 0; i + 1 < n; i += 2)
            out.push_back(qFromLittleEndian<qint16>(buffer.constData() + i));
        return out;
    }
};

// Repeats the mixer's arithmetic for one voice: multiply as float, then cut off the fraction. With
// 1 / sqrt(2), 1000 becomes 707 and -32768 becomes -23170.
qint16 scaled(qint16 s, float gain)
{
    return static_cast<qint16>(static_cast<int>(static_cast<float>(s) * gain));
}

} // namespace

TEST(WavMixerLoad, AcceptsStereo16BitPcmAndStoresTheDataChunk)
{
    const std::vector<qint16> pcm{100, -200, 300, -400};
    struct Case
    {
        const char *what;
        QByteArray file;
        std::vector<qint16> expected;
    };
    QByteArray truncated = wav(pcm);
    // Overwrites the size field right after the "data" id: it claims 1000 bytes although only 8
    // follow, and the mixer must take what is there.
    qToLittleEndian<quint32>(1000, truncated.data() + truncated.indexOf("data") + 4);
    // Nine bytes of data hold four whole samples; the ninth byte must not become half of a fifth.
    QByteArray oddData = samples(pcm);
    oddData.append('\x7f');
    const std::vector<Case> cases{
        {"plain", wav(pcm), pcm},
        {"LIST chunk first", riff({chunk("LIST", "INFOsome text"), fmtChunk(Format()), chunk("data", samples(pcm))}), pcm},
        {"odd chunk skipped with its pad byte", riff({fmtChunk(Format()), chunk("junk", "abc"), chunk("data", samples(pcm))}), pcm},
        {"data size past the end of the file", truncated, pcm},
        {"odd data length drops the last byte", riff({fmtChunk(Format()), chunk("data", oddData)}), pcm},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestMixer mixer;
        MessageCapture log;
        ASSERT_TRUE(mixer.loadWavData("s", c.file));
        EXPECT_TRUE(log.lines.isEmpty());
        mixer.play("s");
        std::vector<qint16> expected = c.expected;
        // Four samples of sound, then silence up to the 8 samples asked for. A single voice at the
        // initial volume comes out unscaled.
        expected.resize(8, 0);
        EXPECT_EQ(mixer.mix(8 * 2), expected);
        EXPECT_FALSE(mixer.hasActiveVoices()) << "the voice ends with its last whole sample";
    }
}

TEST(WavMixerLoad, RefusesOtherFormatsWithTheFormatWarning)
{
    const std::vector<qint16> pcm(64, 1);
    // Each entry differs from the accepted default in exactly one field, so each check is tested
    // by itself.
    std::vector<Format> formats(4);
    formats[0].channels = 1;
    formats[1].bitsPerSample = 8;
    formats[2].sampleRate = 48000;
    formats[3].audioFormat = 3;
    for (const Format &f : formats) {
        WavMixer mixer;
        MessageCapture log;
        EXPECT_FALSE(mixer.loadWavData("check", wav(pcm, f)));
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines.first(),
                  "default|[Audio] Unsupported WAV format in \"check\" - need PCM 16-bit stereo 44100Hz");
    }
}

TEST(WavMixerLoad, RefusesBrokenFilesWithoutAMessage)
{
    const std::vector<qint16> pcm(64, 1);
    QByteArray notRiff = wav(pcm);
    notRiff.replace(0, 4, "RIFX");
    QByteArray notWave = wav(pcm);
    notWave.replace(8, 4, "AVI ");
    // The 40-byte LIST chunk brings the file to 60 bytes, more than the 44 of a plain header, so
    // length alone does not explain the refusal. The fmt chunk appended next announces 16 bytes
    // but has only 4.
    QByteArray shortFmtFields = riff({chunk("LIST", QByteArray(40, 'x'))});
    shortFmtFields.append("fmt ");
    // The length is passed explicitly because the bytes contain zeros, at which a plain string
    // would end.
    shortFmtFields.append(QByteArray("\x10\0\0\0\x01\0\x02\0", 8));
    const std::vector<std::pair<const char *, QByteArray>> cases{
        {"empty", QByteArray()},
        {"shorter than a header", wav(pcm).left(43)},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"data before fmt", riff({chunk("data", samples(pcm)), fmtChunk(Format())})},
        {"no data chunk", riff({fmtChunk(Format()), chunk("LIST", QByteArray(40, 'x'))})},
        {"fmt fields past the end", shortFmtFields},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        WavMixer mixer;
        MessageCapture log;
        EXPECT_FALSE(mixer.loadWavData("s", c.second));
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join("\n").toStdString();
        // A refused file must leave nothing behind under its key, so playing it starts no voice.
        mixer.play("s");
        EXPECT_FALSE(mixer.hasActiveVoices());
    }
}

TEST(WavMixerLoad, ReadsFilesAndFailsOnAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("call.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav({7, 8}));
    // Flushes the data to disk before the mixer opens the same path.
    f.close();
    TestMixer mixer;
    EXPECT_TRUE(mixer.loadWav("call", path));
    EXPECT_FALSE(mixer.loadWav("fold", dir.filePath("fold.wav")));
    mixer.play("call");
    EXPECT_EQ(mixer.mix(4), (std::vector<qint16>{7, 8}));
}

TEST(WavMixerMix, ReturnsWholeFramesOfSilenceWithoutVoices)
{
    TestMixer mixer;
    for (qint64 len : {0, 1, 2, 3}) {
        // Starts at -1 so that a 0 afterwards can only come from the call.
        qint64 produced = -1;
        mixer.mix(len, &produced);
        EXPECT_EQ(produced, 0) << len;
    }
    qint64 produced = 0;
    const std::vector<qint16> out = mixer.mix(4099, &produced);
    // 4099 is rounded down to whole 4-byte frames: 1024 frames, 4096 bytes, 2048 samples.
    EXPECT_EQ(produced, 4096);
    EXPECT_EQ(out, std::vector<qint16>(2048, 0));
}

TEST(WavMixerMix, OneVoiceIsScaledByTheVolumeAndTruncatedTowardZero)
{
    TestMixer mixer;
    ASSERT_TRUE(mixer.loadWavData("s", wav({-3, 3, 1000, -32768, 32767, 5})));
    mixer.setVolume(0.8f);
    mixer.play("s");
    // The voice is shorter than the buffer: it fills the start, the rest stays silent.
    EXPECT_EQ(mixer.mix(20), (std::vector<qint16>{-2, 2, 800, -26214, 26213, 4, 0, 0, 0, 0}));
    EXPECT_FALSE(mixer.hasActiveVoices());
}

TEST(WavMixerMix, VoicesContinueAcrossCallsAndStopAllEndsThem)
{
    TestMixer mixer;
    ASSERT_TRUE(mixer.loadWavData("s", wav({1, 2, 3, 4, 5, 6, 7, 8})));
    mixer.play("s");
    EXPECT_EQ(mixer.mix(8), (std::vector<qint16>{1, 2, 3, 4}));
    EXPECT_TRUE(mixer.hasActiveVoices());
    EXPECT_EQ(mixer.mix(8), (std::vector<qint16>{5, 6, 7, 8}));
    // The voice ends in the call that reads its last sample, not in the next one.
    EXPECT_FALSE(mixer.hasActiveVoices());

    mixer.play("s");
    mixer.play("unknown");
    mixer.stopAll();
    EXPECT_FALSE(mixer.hasActiveVoices());
    EXPECT_EQ(mixer.mix(8), (std::vector<qint16>{0, 0, 0, 0}));
}

TEST(WavMixerMix, SeveralVoicesShareTheGainAndClampAtEachAddition)
{
    TestMixer mixer;
    ASSERT_TRUE(mixer.loadWavData("a", wav({1000, 32767, -32768, 20000})));
    ASSERT_TRUE(mixer.loadWavData("b", wav({2000, 32767, 32767, 20000})));
    ASSERT_TRUE(mixer.loadWavData("c", wav({-500, 32767, 32767, 20000})));

    // Two voices: each contributes sample / sqrt(2); two full-scale samples clip.
    mixer.play("a");
    mixer.play("b");
    const float g2 = 1.0f / std::sqrt(2.0f);
    // Reads all four samples, so both voices end here. Otherwise they would still count in the
    // gain of the three-voice part below.
    std::vector<qint16> out = mixer.mix(8);
    EXPECT_EQ(out[0], scaled(1000, g2) + scaled(2000, g2));
    EXPECT_EQ(out[1], 32767);
    EXPECT_EQ(out[2], scaled(-32768, g2) + scaled(32767, g2));
    // 20000 / sqrt(2) is cut to 14142 for each voice before adding, which gives 28284.
    EXPECT_EQ(out[3], 28284);

    // Three voices, mixed from the last started: c, b, then a. In the third sample c + b
    // clip at 32767 before a pulls the sum down again.
    mixer.play("a");
    mixer.play("b");
    mixer.play("c");
    const float g3 = 1.0f / std::sqrt(3.0f);
    out = mixer.mix(8);
    EXPECT_EQ(out[0], scaled(-500, g3) + scaled(2000, g3) + scaled(1000, g3));
    // c and b give 18918 each; their sum 37836 is clamped to 32767, and a then brings it to 13849.
    // Clamping only once at the end would give 18918, so both the mixing order and the clamp at
    // each step matter.
    EXPECT_EQ(out[2], 32767 + scaled(-32768, g3));
    EXPECT_EQ(out[3], 32767);
}

TEST(WavMixerMix, TheSameSoundThreeTimesPlaysThreeVoices)
{
    TestMixer mixer;
    ASSERT_TRUE(mixer.loadWavData("call", wav({9000, -9000})));
    for (int i = 0; i < 3; ++i)
        mixer.play("call");
    const float g3 = 1.0f / std::sqrt(3.0f);
    // Each voice is cut to a whole number first: 9000 / sqrt(3) gives 5196, and three of them
    // 15588.
    EXPECT_EQ(mixer.mix(4), (std::vector<qint16>{qint16(3 * scaled(9000, g3)), qint16(3 * scaled(-9000, g3))}));
}

TEST(WavMixerMix, TheNumberOfVoicesIsBounded)
{
    TestMixer mixer;
    ASSERT_TRUE(mixer.loadWavData("s", wav({100, 100})));
    for (int i = 0; i < 100; ++i)
        mixer.play("s");
    // Voices beyond the limit must count neither in the sum nor in the gain. The test does not
    // tell which of the equal voices are kept.
    const float g = 1.0f / std::sqrt(float(WavMixer::maxVoices));
    EXPECT_EQ(mixer.mix(4)[0], WavMixer::maxVoices * scaled(100, g));
}

TEST(WavMixerDevice, IsAReadOnlySequentialDeviceWithVolumeClamped)
{
    WavMixer mixer;
    EXPECT_TRUE(mixer.isOpen());
    EXPECT_EQ(mixer.openMode(), QIODevice::ReadOnly);
    EXPECT_TRUE(mixer.isSequential());
    // A fixed amount is reported although no sound is loaded or playing: the mixer acts as an
    // endless stream that can supply silence.
    EXPECT_EQ(mixer.bytesAvailable(), 1048576);
    EXPECT_EQ(mixer.write("abcd", 4), -1);
    // Values outside 0 to 1 are moved to the nearer end, not refused.
    mixer.setVolume(1.5f);
    EXPECT_EQ(mixer.volume(), 1.0f);
    mixer.setVolume(-0.2f);
    EXPECT_EQ(mixer.volume(), 0.0f);
}
