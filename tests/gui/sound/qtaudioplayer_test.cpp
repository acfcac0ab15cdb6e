/*
 * Checks which back end the player picks, what it logs and which sounds it really starts. Each
 * test prepares an environment (variable, stub programs, config, sound files), then starts a
 * MessageCapture and only then builds the player, because the choice and its messages already
 * happen in the constructor. With the paplay back end, the recorded starts of the stub program
 * show what was played. The other back ends are judged by the log and the player's state, and some
 * results depend on whether the machine has an audio output.
 */
#include "gui/qt/sound/qtaudioplayer.h"

#include "audiotestenv.h"
#include "messagecapture.h"

#include <gtest/gtest.h>

#include <QMediaDevices>

namespace {

// Depends on the machine that runs the tests: with no output the mixer cannot start its sink, so
// the tests below expect another back end or skip.
bool noAudioOutput()
{
    return QMediaDevices::audioOutputs().isEmpty();
}

} // namespace

TEST(QtAudioPlayer, BackendVariableIsCaseInsensitiveAndStubPlayerGetsVolumeAndPath)
{
    struct Case
    {
        const char *program;
        int soundVolume;
        QString volumeArgument;
    };
    // The back end is PaPlay in each row, but the volume argument follows the program found.
    // Volume 8 of 10 is 0.8 * 65536 = 52428.8, rounded to 52429, for paplay, and the plain
    // fraction 0.80 for pw-play.
    const Case cases[] = {
        {"paplay", 8, "52429"},
        {"paplay", 10, "65536"},
        {"pw-play", 8, "0.80"},
        {"pw-play", 3, "0.30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.soundVolume));
        AudioTestEnv env;
        ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "PaPlay");
        env.installStub(c.program);
        env.config->writeConfigInt("SoundVolume", c.soundVolume);
        MessageCapture log;
        QtAudioPlayer player(env.config.get());
        EXPECT_EQ(player.backend(), AudioBackend::PaPlay);
        EXPECT_TRUE(log.contains("tavolex.audio|Forced backend via TAVOLEX_AUDIO_BACKEND: \"PaPlay\""));
        EXPECT_TRUE(log.contains("tavolex.audio|Selected backend: PaPlay"));

        player.playSound("call", 4);
        const QStringList starts = env.waitForStarts(1);
        ASSERT_EQ(starts.size(), 1);
        // The whole command line is compared, so the order of the arguments counts as well as
        // their values.
        EXPECT_EQ(starts.first(), QStringLiteral("%1/%2 --volume %3 %4")
                                      .arg(env.binDir(), c.program, c.volumeArgument, env.soundPath("call")));
    }
}

TEST(QtAudioPlayer, PaPlayReportsMissingAndUnknownSoundsAndPlaysOverlappingRequests)
{
    AudioTestEnv env;
    ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "paplay");
    env.installStub("paplay");
    // The file must go before the player is built: the missing file is reported while the sounds
    // are prepared, and a later request for it is then treated like a name that never existed.
    QFile::remove(env.soundPath("fold"));
    MessageCapture log;
    QtAudioPlayer player(env.config.get());
    EXPECT_TRUE(log.contains("default|[Audio] Sound file not found: \"" + env.soundPath("fold") + "\""));

    player.playSound("fold", 0);
    player.playSound("jackpot", 0);
    EXPECT_TRUE(log.contains("default|[Audio] Unknown sound: \"fold\""));
    EXPECT_TRUE(log.contains("default|[Audio] Unknown sound: \"jackpot\""));

    // The second request follows without waiting for the first to end; both must start, neither
    // replacing the other.
    player.playSound("raise", 1);
    player.playSound("raise", 2);
    const auto counts = env.soundCounts(env.waitForStarts(2));
    EXPECT_EQ(counts, (std::map<QString, int>{{"raise", 2}}));
}

TEST(QtAudioPlayer, SoundsSwitchedOffBuildNothingUntilReInit)
{
    AudioTestEnv env;
    ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "paplay");
    env.installStub("paplay");
    env.config->writeConfigInt("PlaySoundEffects", 0);
    MessageCapture log;
    QtAudioPlayer player(env.config.get());
    // With sounds off the constructor stops before it chooses a back end, so no selection line
    // appears and the request for "check" below is dropped.
    EXPECT_FALSE(player.isInitialised());
    EXPECT_FALSE(log.contains("Selected backend:"));
    player.playSound("check", 0);

    // Switched on in the settings: reInit builds the back end.
    env.config->writeConfigInt("PlaySoundEffects", 1);
    // A changed setting is followed by reInit here; writing the config alone is not what the test
    // relies on.
    player.reInit();
    EXPECT_TRUE(player.isInitialised());
    player.playSound("bet", 0);

    // Switched off while running: the back end stays, requests are ignored.
    env.config->writeConfigInt("PlaySoundEffects", 0);
    player.reInit();
    EXPECT_TRUE(player.isInitialised());
    player.playSound("allin", 0);

    env.waitForStarts(1);
    // Waiting for one start would return before a late, unwanted one is recorded. The pause gives
    // "check" or "allin" time to show up, and the starts are then read afresh.
    QThread::msleep(200);
    EXPECT_EQ(env.soundCounts(env.starts()), (std::map<QString, int>{{"bet", 1}}));
}

TEST(QtAudioPlayer, PaPlayWithoutAPlayerFallsBackAndNeverLeavesAMixerWithoutOutput)
{
    AudioTestEnv env;
    // No stub is installed in this test, so the search for either program fails and the fallback
    // chain begins.
    ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "paplay");
    MessageCapture log;
    QtAudioPlayer player(env.config.get());
    EXPECT_TRUE(log.contains("default|[Audio] Neither paplay nor pw-play found in PATH"));
    EXPECT_TRUE(log.contains("default|[Audio] paplay not found - falling back to software mixer"));
    // The chain has two steps: paplay gives way to the mixer, and the mixer gives way to
    // QSoundEffect if its sink does not start. Which end is reached depends on the machine.
    if (noAudioOutput()) {
        EXPECT_TRUE(log.contains("default|[Audio] Failed to start mixer sink:"));
        EXPECT_TRUE(log.contains("default|[Audio] SoftwareMixer sink failed — trying fallback"));
        EXPECT_EQ(player.backend(), AudioBackend::QSoundEffect);
    } else {
        EXPECT_EQ(player.backend(), AudioBackend::SoftwareMixer);
        EXPECT_TRUE(player.hasMixerSink());
    }
    player.playSound("call", 0);
    EXPECT_TRUE(player.isInitialised());
}

TEST(QtAudioPlayer, BackendChoiceFromTheVariable)
{
    struct Case
    {
        const char *value;
        const char *selected;
        const char *warning;
    };
    // An unknown value such as "junk" still gets the "Forced backend" line but ends at the default
    // mixer. The WinMM row describes a build for a system other than Windows.
    const Case cases[] = {
        {"", "SoftwareMixer", nullptr},
        {"MIXER", "SoftwareMixer", nullptr},
        {"junk", "SoftwareMixer", nullptr},
        {"QSoundEffect", "QSoundEffect", nullptr},
        {"WinMM", "QSoundEffect", "default|[Audio] WinMM backend only available on Windows, falling back"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        AudioTestEnv env;
        ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", c.value);
        MessageCapture log;
        QtAudioPlayer player(env.config.get());
        // The log line is checked and not backend(), because on a machine without an output the
        // selected mixer is replaced by QSoundEffect afterwards.
        EXPECT_TRUE(log.contains(QStringLiteral("tavolex.audio|Selected backend: %1 | device:").arg(c.selected)));
        EXPECT_EQ(log.contains("Forced backend via TAVOLEX_AUDIO_BACKEND:"), *c.value != '\0');
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
        }
        EXPECT_FALSE(log.contains("Sound file not found")) << "every sound is prepared";
        EXPECT_FALSE(log.contains("Failed to parse WAV"));
    }
}

// On a machine without any audio device the default mixer back end cannot start its
// output: the player says so in the log, takes QSoundEffect and plays silently.
TEST(QtAudioPlayer, MachineWithoutAudioDeviceRunsSilently)
{
    if (!noAudioOutput())
        GTEST_SKIP() << "this machine has an audio output";
    AudioTestEnv env;
    ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "");
    MessageCapture log;
    QtAudioPlayer player(env.config.get());
    EXPECT_TRUE(log.contains("tavolex.audio|Available audio outputs: 0 | default: \"<none>\""));
    EXPECT_TRUE(log.contains("tavolex.audio|No audio output devices reported by QMediaDevices!"));
    EXPECT_TRUE(log.contains("default|[Audio] Failed to start mixer sink:"));
    EXPECT_EQ(player.backend(), AudioBackend::QSoundEffect);
    EXPECT_FALSE(player.hasMixerSink());
    // Requests made while the effects load play once they are loaded.
    for (const QString &name : QtAudioPlayer::soundNames())
        player.playSound(name.toStdString(), 0);
    // Nothing else runs the event loop in a test, so it is run here for 300 ms to let the effects
    // finish loading before the second round of requests.
    QElapsedTimer pump;
    pump.start();
    while (pump.elapsed() < 300)
        QCoreApplication::processEvents();
    for (const QString &name : QtAudioPlayer::soundNames())
        player.playSound(name.toStdString(), 0);
    EXPECT_FALSE(log.contains("[Audio] Error loading sound:")) << log.lines.join("\n").toStdString();
    EXPECT_FALSE(log.contains("[Audio] Cannot play"));
    player.playSound("nothing", 0);
    EXPECT_TRUE(log.contains("default|[Audio] Unknown sound: \"nothing\""));
    player.applyDeviceToEffects();
    EXPECT_TRUE(log.contains("default|[Audio] No audio device available for apply!"));
    // A default-constructed QAudioDevice is a null device, so the probe has to fail on it.
    EXPECT_FALSE(player.probeAudioOutput(QAudioDevice()));

    // Forcing the mixer ends the same way.
    ScopedEnv forced("TAVOLEX_AUDIO_BACKEND", "mixer");
    player.closeAudio();
    player.initAudio();
    EXPECT_EQ(player.backend(), AudioBackend::QSoundEffect);
}

TEST(QtAudioPlayer, BrokenSoundFilesAreReportedAndTheRestStillLoads)
{
    AudioTestEnv env;
    ScopedEnv backend("TAVOLEX_AUDIO_BACKEND", "mixer");
    QFile::remove(env.soundPath("check"));
    {
        // Overwrites the file with a mono one, which the mixer refuses. The inner block ends the
        // life of f, which closes and flushes the file before the player reads it.
        QFile f(env.soundPath("bet"));
        f.open(QIODevice::WriteOnly);
        f.write(wavfixture::wav({1, 2}, wavfixture::Format{1, 1, 44100, 16}));
    }
    MessageCapture log;
    QtAudioPlayer player(env.config.get());
    EXPECT_TRUE(log.contains("default|[Audio] Sound file not found for key: \"check\""));
    // One bad file gives two messages: the mixer names the sound and the format it needs, then the
    // player names the path.
    EXPECT_TRUE(log.contains("default|[Audio] Unsupported WAV format in \"bet\" - need PCM 16-bit stereo 44100Hz"));
    EXPECT_TRUE(log.contains("default|[Audio] Failed to parse WAV: \"" + env.soundPath("bet") + "\""));
    EXPECT_TRUE(player.isInitialised());
}
