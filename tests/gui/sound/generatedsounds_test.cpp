/*
 * Plays each listed sound through a real mixer without an audio device and measures what comes
 * out. The test calls readData itself, as an audio output would, and gathers the blocks in one
 * buffer for the peak and the loudness.
 */
#include "gui/qt/sound/wavmixer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

class Reader : public WavMixer
{
public:
    using WavMixer::readData;
};

} // namespace

// Every sound of the data folder loads in the mixer and is a short, audible, unclipped effect.
TEST(GeneratedSounds, AllFourteenLoadAndAreShortAudibleAndUnclipped)
{
    const QDir dir(QStringLiteral(TAVOLEX_BUILD_DATA_DIR "/sounds/default"));
    const char *names[] = {"allin", "bet", "blinds_raises_level1", "blinds_raises_level2",
                           "blinds_raises_level3", "call", "check", "dealtwocards", "fold",
                           "lobbychatnotify", "onlinegameready", "playerconnected", "raise", "yourturn"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        Reader mixer;
        ASSERT_TRUE(mixer.loadWav(name, dir.filePath(QString(name) + ".wav")));
        mixer.play(name);
        // Three seconds of 4-byte frames plus one block of 35280 bytes, so that a read starting
        // just below the limit of 132300 frames still fits.
        QByteArray buffer(4 * 44100 * 3 + 35280, '\0');
        qint64 frames = 0;
        int peak = 0;
        double energy = 0;
        // Mix in output-sized pieces until the voice ends.
        while (mixer.hasActiveVoices() && frames < 44100 * 3) {
            const qint64 n = mixer.readData(buffer.data() + frames * 4, 35280);
            for (qint64 i = frames * 2; i < (frames + n / 4) * 2; ++i) {
                const int s = qFromLittleEndian<qint16>(buffer.constData() + 2 * i);
                peak = std::max(peak, std::abs(s));
                energy += double(s) * s;
            }
            frames += n / 4;
        }
        EXPECT_FALSE(mixer.hasActiveVoices()) << "longer than 3 s";
        EXPECT_LT(peak, 32000) << "clipped";
        EXPECT_GT(peak, 8000) << "too quiet";
        // A frame holds two samples, hence 2.0 * frames. The silence that fills up the last block
        // counts too and lowers the root mean square a little.
        EXPECT_GT(std::sqrt(energy / (2.0 * frames)), 300.0) << "mostly silence";
    }
}
