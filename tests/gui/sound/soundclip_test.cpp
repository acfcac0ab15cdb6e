/*
 * Loads small wave files from a temporary folder into a SoundClip and follows its status from
 * Loading to Ready or Error. Loading finishes only when the event loop runs, so a test sets the
 * source, checks the immediate state, then calls waitForLoad before it looks at the result. Signal
 * spies are attached before the source is set, so that they count the first change too.
 */
#include "gui/qt/sound/soundclip.h"

#include "support/guiapplication.h"
#include "wavfixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class SoundClipTest : public ::testing::Test
{
protected:
    void SetUp() override { guiApplication(); }

    // The file is closed and flushed when f goes out of scope, before the caller can use the URL.
    // An existing file of the same name is overwritten, so sources that are needed together must
    // have different names.
    QUrl fileWith(const QByteArray &bytes, const QString &name = QStringLiteral("sound.wav"))
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }

    // Lets the event loop run until the clip has left Loading (bounded).
    static void waitForLoad(const SoundClip &clip)
    {
        // After 5 s the wait just returns with the status still Loading; the status check in the
        // caller then fails instead of the test hanging.
        QElapsedTimer timer;
        timer.start();
        while (clip.status() == SoundClip::Status::Loading && timer.elapsed() < 5000)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
};

TEST_F(SoundClipTest, LoadsAfterTheCallerReturnsAndKeepsTheFilesOwnFormat)
{
    struct Case
    {
        wavfixture::Format format;
        QAudioFormat::SampleFormat sampleFormat;
    };
    const Case cases[] = {
        {{1, 2, 44100, 16}, QAudioFormat::Int16},
        {{1, 1, 22050, 16}, QAudioFormat::Int16},
        {{1, 2, 48000, 8}, QAudioFormat::UInt8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        // The same 8 bytes serve each format: 2 frames as 16-bit stereo, 4 as 16-bit mono or 8-bit
        // stereo. They must come back unchanged, without conversion.
        const QByteArray data = wavfixture::samples({100, -100, 200, -200});
        SoundClip clip;
        QSignalSpy loaded(&clip, &SoundClip::loadedChanged);
        clip.setSource(fileWith(wavfixture::riff({wavfixture::fmtChunk(c.format), wavfixture::chunk("data", data)})));
        EXPECT_EQ(clip.status(), SoundClip::Status::Loading);
        EXPECT_FALSE(clip.isLoaded());
        waitForLoad(clip);
        ASSERT_EQ(clip.status(), SoundClip::Status::Ready);
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(clip.format().sampleRate(), int(c.format.sampleRate));
        EXPECT_EQ(clip.format().channelCount(), c.format.channels);
        EXPECT_EQ(clip.format().sampleFormat(), c.sampleFormat);
        EXPECT_EQ(clip.samples(), data);
    }
}

TEST_F(SoundClipTest, FilesThatCannotPlayEndInError)
{
    const wavfixture::Format stereo;
    const QByteArray full = wavfixture::wav({1, 2, 3, 4});
    struct Case
    {
        const char *what;
        QUrl source;
    };
    // The clip is stricter than WavMixer, which accepts a data chunk that runs past the end of the
    // file. In the "no whole frame" row, 2 bytes of data are less than the 4 of one 16-bit stereo
    // frame.
    const Case cases[] = {
        {"missing file", QUrl::fromLocalFile(dir.filePath("nothing.wav"))},
        {"not a wave file", fileWith("just some text, long enough to be read as a header......", "text.wav")},
        {"header cut short", fileWith(full.left(30), "short.wav")},
        {"data chunk cut short", fileWith(full.left(full.size() - 2), "cut.wav")},
        {"no whole frame", fileWith(wavfixture::riff({wavfixture::fmtChunk(stereo), wavfixture::chunk("data", "ab")}),
                                    "partial.wav")},
        {"not a file", QUrl(QStringLiteral("https://example.invalid/sound.wav"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SoundClip clip;
        QSignalSpy status(&clip, &SoundClip::statusChanged);
        QSignalSpy loaded(&clip, &SoundClip::loadedChanged);
        clip.setSource(c.source);
        waitForLoad(clip);
        EXPECT_EQ(clip.status(), SoundClip::Status::Error);
        EXPECT_EQ(status.count(), 2) << "Loading, then Error";
        EXPECT_EQ(loaded.count(), 0);
        clip.play();
        EXPECT_FALSE(clip.isPlaying());
    }
}

TEST_F(SoundClipTest, OnlyTheLastSourceLoadsAndAnEmptySourceClears)
{
    SoundClip clip;
    QSignalSpy loaded(&clip, &SoundClip::loadedChanged);
    clip.setSource(fileWith(wavfixture::wav({1, 1}), "first.wav"));
    // Replaces the first source before the event loop has run, so the first must never report as
    // loaded: one signal in total, not two.
    clip.setSource(fileWith(wavfixture::wav({2, 2, 3, 3}), "second.wav"));
    waitForLoad(clip);
    ASSERT_EQ(clip.status(), SoundClip::Status::Ready);
    EXPECT_EQ(clip.samples(), wavfixture::samples({2, 2, 3, 3}));
    EXPECT_EQ(loaded.count(), 1);

    clip.setSource(QUrl());
    EXPECT_EQ(clip.status(), SoundClip::Status::Null);
    EXPECT_TRUE(clip.samples().isEmpty());
    // Clearing takes effect at once and signals the change from loaded to not loaded, which makes
    // the second signal.
    EXPECT_EQ(loaded.count(), 2);
    // Gives any load still queued a chance to run; it must not bring the cleared clip back.
    QCoreApplication::processEvents();
    EXPECT_EQ(clip.status(), SoundClip::Status::Null);
}

} // namespace
