/*
 * Plays the game's short sound effects through one of several backends: a software mixer feeding
 * an audio sink, one SoundClip per sound, or an external player process. initAudio picks the
 * backend from an environment variable, loads the files for the names in soundNames and sets
 * m_initialised; until then playSound does nothing. Later calls are dispatched on m_backend, which
 * a fallback may have rewritten during start-up. Changes of output device pass through one
 * debounce timer and end in applyDeviceToEffects, which rebuilds the sink or moves the clips. The
 * sink reads from the mixer, so it has to be released before the mixer is deleted.
 */
#include "gui/qt/sound/qtaudioplayer.h"

#include "core/configfile.h"
#include "gui/qt/sound/soundclip.h"
#include "gui/qt/sound/wavmixer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcAudio, "tavolex.audio")

namespace {

// At 44100 frames a second and 4 bytes a frame (two 16-bit channels) the format needs 176400 bytes
// a second, and a fifth of that is 35280. A change in mixerFormat therefore changes what this size
// means in time.
constexpr int mixerSinkBufferBytes = 35280; // 200 ms of the mixer format
constexpr int deviceDebounceMs = 500;

QAudioFormat mixerFormat()
{
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The ":/" form is for Qt's file classes. QUrl needs the same path as "qrc:/", which
// initQSoundEffectBackend writes out itself, so both places must change together.
QString resourcePath(const QString &name)
{
    return QStringLiteral(":/resources/sounds/default/%1.wav").arg(name);
}

} // namespace

// The switch has no default label, so a compiler can warn when a new enumerator is not handled; a
// value outside the enumeration ends at "?".
const char *audioBackendName(AudioBackend backend)
{
    switch (backend) {
    case AudioBackend::QSoundEffect:
        return "QSoundEffect";
    case AudioBackend::PaPlay:
        return "PaPlay";
    case AudioBackend::SoftwareMixer:
        return "SoftwareMixer";
    case AudioBackend::WinMM:
        return "WinMM";
    }
    return "?";
}

// Each entry is both the key that playSound looks up and the base name of the WAV file. A new
// sound needs an entry here, or no backend loads it.
const QStringList &QtAudioPlayer::soundNames()
{
    static const QStringList names{
        QStringLiteral("allin"),
        QStringLiteral("bet"),
        QStringLiteral("blinds_raises_level1"),
        QStringLiteral("blinds_raises_level2"),
        QStringLiteral("blinds_raises_level3"),
        QStringLiteral("call"),
        QStringLiteral("check"),
        QStringLiteral("dealtwocards"),
        QStringLiteral("fold"),
        QStringLiteral("lobbychatnotify"),
        QStringLiteral("onlinegameready"),
        QStringLiteral("playerconnected"),
        QStringLiteral("raise"),
        QStringLiteral("yourturn"),
    };
    return names;
}

QtAudioPlayer::QtAudioPlayer(ConfigFile *config)
    : m_config(config)
    , m_dataDir(QString::fromStdString(config->readConfigString("AppDataDir")))
{
    m_mediaDevices = new QMediaDevices(this);
    // Remembered as the reference for onDeviceChangeDebounceTimeout, which compares the system's
    // default with it to see whether the default has moved.
    m_lastDefaultOutput = QMediaDevices::defaultAudioOutput();

    m_debounceTimer = new QTimer(this);
    m_debounceTimer->setSingleShot(true);
    m_debounceTimer->setInterval(deviceDebounceMs);
    connect(m_debounceTimer, &QTimer::timeout, this, &QtAudioPlayer::onDeviceChangeDebounceTimeout);
    connect(m_mediaDevices, &QMediaDevices::audioOutputsChanged, this, &QtAudioPlayer::onAudioOutputsChanged);

    initAudio();
}

QtAudioPlayer::~QtAudioPlayer()
{
    closeAudio();
}

// Maps the stored integer to a factor by dividing by ten, so 7 becomes 0.7. Nothing is clamped
// here.
float QtAudioPlayer::configuredVolume() const
{
    return static_cast<float>(m_config->readConfigInt("SoundVolume")) / 10.0f;
}

QString QtAudioPlayer::dataFolderPath(const QString &name) const
{
    return QDir(m_dataDir).filePath(QStringLiteral("sounds/default/%1.wav").arg(name));
}

// The built-in resource wins over the data folder. An empty string means that neither has the
// sound.
QString QtAudioPlayer::findSoundFile(const QString &name) const
{
    if (QFileInfo::exists(resourcePath(name)))
        return resourcePath(name);
    const QString path = dataFolderPath(name);
    if (QFileInfo::exists(path))
        return path;
    return QString();
}

// Does nothing when already initialised or when sound effects are switched off. In the second case
// m_initialised stays false, so a later reInit, once they are switched on, comes through here
// again.
void QtAudioPlayer::initAudio()
{
    if (m_initialised)
        return;
    if (m_config->readConfigInt("PlaySoundEffects") == 0)
        return;

    const QString forced = qEnvironmentVariable("TAVOLEX_AUDIO_BACKEND");
    if (!forced.isEmpty())
        qCInfo(lcAudio) << "Forced backend via TAVOLEX_AUDIO_BACKEND:" << forced;

    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
    qCInfo(lcAudio) << "Available audio outputs:" << outputs.size() << "| default:"
                    << (defaultOutput.isNull() ? QStringLiteral("<none>") : defaultOutput.description());
    for (const QAudioDevice &output : outputs)
        qCInfo(lcAudio) << "  -" << output.description() << (output == defaultOutput ? "(default)" : "")
                        << "| id:" << output.id();
    if (outputs.isEmpty())
        qCWarning(lcAudio) << "No audio output devices reported by QMediaDevices!";

    // The comparison ignores case. An unset variable or an unknown name selects the software
    // mixer.
    const QString choice = forced.toLower();
    if (choice == QLatin1String("paplay"))
        m_backend = AudioBackend::PaPlay;
    else if (choice == QLatin1String("qsoundeffect"))
        m_backend = AudioBackend::QSoundEffect;
    else if (choice == QLatin1String("winmm"))
        qWarning() << "[Audio] WinMM backend only available on Windows, falling back";
    else
        m_backend = AudioBackend::SoftwareMixer;

    const float volume = configuredVolume();
    const QAudioDevice device = currentDevice();
    qCInfo(lcAudio) << "Selected backend:" << audioBackendName(m_backend) << "| device:"
                    << (device.isNull() ? QStringLiteral("<default/none>") : device.description())
                    << "| volume:" << volume;

    // The helpers called here may replace m_backend when their choice cannot start, so playSound
    // follows the backend that was finally set up and not the one asked for.
    switch (m_backend) {
    case AudioBackend::PaPlay:
        if (detectPaPlay()) {
            initPaPlayBackend();
        } else {
            qWarning() << "[Audio] paplay not found - falling back to software mixer";
            startSoftwareMixerOrFallback(device, volume);
        }
        break;
    case AudioBackend::SoftwareMixer:
        startSoftwareMixerOrFallback(device, volume);
        break;
    case AudioBackend::QSoundEffect:
    case AudioBackend::WinMM:
        initQSoundEffectBackend(device, volume);
        break;
    }
    // Set even if some or all sound files were missing; those sounds are reported and skipped one
    // by one.
    m_initialised = true;
}

// A mixer without an output would only collect voices that nobody hears, so whichever way
// the mixer was chosen, a sink that does not start hands over to QSoundEffect.
void QtAudioPlayer::startSoftwareMixerOrFallback(const QAudioDevice &device, float volume)
{
    m_backend = AudioBackend::SoftwareMixer;
    initSoftwareMixerBackend(device, volume);
    // initSoftwareMixerBackend reports failure by leaving m_mixerSink null. The mixer itself stays
    // allocated through the fallback until closeAudio deletes it.
    if (!m_mixerSink) {
        qWarning() << "[Audio] SoftwareMixer sink failed — trying fallback";
        m_backend = AudioBackend::QSoundEffect;
        initQSoundEffectBackend(device, volume);
    }
}

// Can be called in any state, also twice, because each part is checked or may be empty. The sink
// goes first, since it pulls its data from the mixer. m_selectedDevice is kept, so the next
// initAudio opens the same output.
void QtAudioPlayer::closeAudio()
{
    releaseMixerSink();
    if (m_mixer) {
        m_mixer->stopAll();
        m_mixer->close();
        delete m_mixer;
        m_mixer = nullptr;
    }
    for (const QSharedPointer<SoundClip> &effect : qAsConst(m_effects)) {
        effect->stop();
        // Drops the load and play handlers, so that nothing plays after closing.
        disconnect(effect.data(), nullptr, this, nullptr);
    }
    m_effects.clear();
    m_files.clear();
    m_initialised = false;
}

// Takes over changed settings with as little work as possible: a running backend gets the new
// volume and keeps its loaded sounds. Everything else, such as audio that was never started or a
// QSoundEffect backend without clips, is closed and built anew.
void QtAudioPlayer::reInit()
{
    if (m_initialised) {
        if (m_backend == AudioBackend::QSoundEffect && !m_effects.isEmpty()) {
            const float volume = configuredVolume();
            for (const QSharedPointer<SoundClip> &effect : qAsConst(m_effects))
                effect->setVolume(volume);
            return;
        }
        // The volume is read afresh for each sound that the external player starts, so there is
        // nothing to update.
        if (m_backend == AudioBackend::PaPlay)
            return;
        if (m_backend == AudioBackend::SoftwareMixer && m_mixer) {
            m_mixer->setVolume(configuredVolume());
            return;
        }
    }
    closeAudio();
    initAudio();
}

void QtAudioPlayer::playSound(const std::string &name, int /*playerId*/)
{
    if (!m_initialised)
        return;
    // Asked on every call, so switching the effects off silences new sounds at once without
    // closing the backend.
    if (m_config->readConfigInt("PlaySoundEffects") == 0)
        return;
    const QString key = QString::fromStdString(name);
    switch (m_backend) {
    case AudioBackend::PaPlay:
        playSoundPaPlay(key);
        break;
    case AudioBackend::SoftwareMixer:
        playSoundSoftwareMixer(key);
        break;
    // Covers WinMM as well, matching initAudio, which sets up the clips for both values.
    default:
        playSoundQSoundEffect(key);
        break;
    }
}

void QtAudioPlayer::playSoundQSoundEffect(const QString &name)
{
    const auto it = m_effects.constFind(name);
    if (it == m_effects.constEnd()) {
        qWarning() << "[Audio] Unknown sound:" << name;
        return;
    }
    SoundClip *effect = it.value().data();
    if (effect->status() == SoundClip::Status::Error) {
        qWarning() << "[Audio] Cannot play (error state):" << name;
        return;
    }
    if (effect->isLoaded()) {
        // A clip that is still sounding starts again from the beginning; one name never overlaps
        // itself in this backend.
        if (effect->isPlaying())
            effect->stop();
        effect->play();
        return;
    }
    // In a state other than loaded, failed or loading the request is dropped.
    if (effect->status() == SoundClip::Status::Loading) {
        // Plays once the load completes; the handler removes itself after its first call.
        auto handle = std::make_shared<QMetaObject::Connection>();
        *handle = connect(effect, &SoundClip::loadedChanged, this, [effect, handle]() {
            if (effect->isLoaded())
                effect->play();
            // The connection is known only after connect has returned, so the handler reaches it
            // through the shared handle, which also keeps it alive until then.
            QObject::disconnect(*handle);
        });
    }
}

void QtAudioPlayer::playSoundPaPlay(const QString &name)
{
    const auto it = m_files.constFind(name);
    if (it == m_files.constEnd()) {
        qWarning() << "[Audio] Unknown sound:" << name;
        return;
    }
    const float volume = configuredVolume();
    QStringList args{QStringLiteral("--volume")};
    // paplay takes a whole number where 65536 is full volume, pw-play a decimal factor. A
    // SoundVolume of 5 gives 32768 for the first and 0.50 for the second. The test works on the
    // program's path, and "pw-play" does not end in "paplay".
    if (m_playerProgram.endsWith(QLatin1String("paplay")))
        args << QString::number(std::lround(65536.0 * static_cast<double>(volume)));
    else
        args << QString::number(static_cast<double>(volume), 'f', 2);
    args << it.value();
    // An argument list and no shell: the path is never interpreted as a command.
    if (!QProcess::startDetached(m_playerProgram, args, QString(), nullptr))
        qWarning() << "[Audio] *** Failed to start" << m_playerProgram << args;
}

void QtAudioPlayer::playSoundSoftwareMixer(const QString &name)
{
    if (!m_mixer)
        return;
    // The voice is queued before the sink is looked at, so a sink that has to be started again
    // finds data to read. A sink goes idle when it runs out of data, and this is where it is
    // woken.
    m_mixer->play(name);
    if (m_mixerSink && m_mixerSink->state() != QAudio::ActiveState) {
        if (!m_mixer->isOpen())
            m_mixer->open(QIODevice::ReadOnly);
        m_mixerSink->start(m_mixer);
    }
}

void QtAudioPlayer::initQSoundEffectBackend(const QAudioDevice &device, float volume)
{
    for (const QString &name : soundNames()) {
        QUrl url;
        if (QFileInfo::exists(resourcePath(name)))
            url = QUrl(QStringLiteral("qrc:/resources/sounds/default/%1.wav").arg(name));
        else if (QFileInfo::exists(dataFolderPath(name)))
            url = QUrl::fromLocalFile(dataFolderPath(name));
        // A default-constructed QUrl is invalid, so this catches a sound found in neither place.
        // It gets no entry in m_effects, and playing it later ends in the "Unknown sound" warning.
        if (!url.isValid()) {
            qWarning() << "[Audio] Sound file not found for key:" << name;
            continue;
        }
        QSharedPointer<SoundClip> effect(new SoundClip());
        // Without a selected device the clip follows the system's default output.
        if (!m_selectedDevice.isNull() && !device.isNull())
            effect->setAudioDevice(device);
        effect->setSource(url);
        effect->setVolume(volume);
        // The handler holds the bare pointer: a shared one, stored in the clip's own connection,
        // would make the clip keep itself alive.
        SoundClip *raw = effect.data();
        connect(raw, &SoundClip::statusChanged, this, [raw, name]() {
            if (raw->status() == SoundClip::Status::Error)
                qWarning() << "[Audio] Error loading sound:" << name;
        });
        m_effects.insert(name, effect);
    }
}

// Prefers paplay and takes pw-play as the substitute. The path found stays in m_playerProgram,
// where playSoundPaPlay also reads from it which volume scale to use.
bool QtAudioPlayer::detectPaPlay()
{
    m_playerProgram = QStandardPaths::findExecutable(QStringLiteral("paplay"));
    if (m_playerProgram.isEmpty())
        m_playerProgram = QStandardPaths::findExecutable(QStringLiteral("pw-play"));
    if (m_playerProgram.isEmpty()) {
        qWarning() << "[Audio] Neither paplay nor pw-play found in PATH";
        return false;
    }
    return true;
}

// Looks in the data folder alone, because a separate process cannot open files compiled into this
// program as Qt resources.
void QtAudioPlayer::initPaPlayBackend()
{
    for (const QString &name : soundNames()) {
        const QString path = dataFolderPath(name);
        const QFileInfo info(path);
        if (info.exists())
            m_files.insert(name, info.absoluteFilePath());
        else
            qWarning() << "[Audio] Sound file not found:" << path;
    }
}

QAudioSink *QtAudioPlayer::createMixerSink(const QAudioDevice &device)
{
    auto *sink = new QAudioSink(device, mixerFormat(), this);
    // Qt takes a buffer size into account only when it is set before start, so it belongs here and
    // not with the callers.
    sink->setBufferSize(mixerSinkBufferBytes);
    return sink;
}

void QtAudioPlayer::releaseMixerSink()
{
    if (!m_mixerSink)
        return;
    // The signals are cut before the stop, so that a deliberate stop does not reach
    // onMixerSinkStateChanged and is not taken for a device failure.
    disconnect(m_mixerSink, nullptr, this, nullptr);
    m_stoppingSink = true;
    m_mixerSink->stop();
    m_stoppingSink = false;
    delete m_mixerSink;
    m_mixerSink = nullptr;
}

void QtAudioPlayer::initSoftwareMixerBackend(const QAudioDevice &device, float volume)
{
    releaseMixerSink();
    delete m_mixer;
    m_mixer = new WavMixer(this);
    m_mixer->setVolume(volume);
    for (const QString &name : soundNames()) {
        const QString path = findSoundFile(name);
        if (path.isEmpty())
            qWarning() << "[Audio] Sound file not found for key:" << name;
        else if (!m_mixer->loadWav(name, path))
            qWarning() << "[Audio] Failed to parse WAV:" << path;
    }

    const QAudioDevice target = device.isNull() ? QMediaDevices::defaultAudioOutput() : device;
    m_mixerSink = createMixerSink(target);
    m_mixerSink->start(m_mixer);
    // Starting with a device to read from returns no result, so the error state is what tells
    // whether the output opened. Releasing the sink then leaves the null pointer that
    // startSoftwareMixerOrFallback tests.
    if (m_mixerSink->error() != QAudio::NoError) {
        qWarning() << "[Audio] Failed to start mixer sink:" << m_mixerSink->error();
        releaseMixerSink();
        return;
    }
    // Connected after the start has been judged, so that a sink that never started does
    // not also schedule a recovery.
    connectMixerSinkSignals();
    qCInfo(lcAudio) << "SoftwareMixer sink started on" << target.description() << "| state:"
                    << m_mixerSink->state() << "| bufferSize:" << m_mixerSink->bufferSize();
}

void QtAudioPlayer::connectMixerSinkSignals()
{
    if (m_mixerSink)
        connect(m_mixerSink, &QAudioSink::stateChanged, this, &QtAudioPlayer::onMixerSinkStateChanged);
}

void QtAudioPlayer::onMixerSinkStateChanged(QAudio::State state)
{
    if (!m_mixerSink || !m_mixer)
        return;
    switch (state) {
    case QAudio::SuspendedState:
        qWarning() << "[Audio] Mixer sink suspended — attempting resume";
        m_mixerSink->resume();
        break;
    case QAudio::StoppedState:
        if (m_stoppingSink)
            return;
        if (m_mixerSink->error() != QAudio::NoError) {
            qWarning() << "[Audio] Mixer sink stopped (error:" << m_mixerSink->error()
                       << ") — scheduling debounced recreation";
            // The sink is not replaced here, since that would delete the object whose signal is
            // being handled. The timer puts it off and also gives a vanishing device time to
            // settle.
            m_debounceTimer->start();
        }
        break;
    default:
        break;
    }
}

QList<QAudioDevice> QtAudioPlayer::availableDevices() const
{
    return QMediaDevices::audioOutputs();
}

// A null m_selectedDevice stands for "follow the system's default", which is looked up anew on
// each call.
QAudioDevice QtAudioPlayer::currentDevice() const
{
    return m_selectedDevice.isNull() ? QMediaDevices::defaultAudioOutput() : m_selectedDevice;
}

void QtAudioPlayer::setAudioDevice(const QAudioDevice &device)
{
    if (device == m_selectedDevice)
        return;
    m_selectedDevice = device;
    applyDeviceToEffects();
}

// Before initialisation nothing needs moving, as initAudio asks currentDevice itself. With the
// external player m_effects is empty, so a selected device has no effect on that backend.
void QtAudioPlayer::applyDeviceToEffects()
{
    if (!m_initialised)
        return;
    const QAudioDevice target = currentDevice();
    if (target.isNull()) {
        qWarning() << "[Audio] No audio device available for apply!";
        return;
    }
    if (m_backend == AudioBackend::SoftwareMixer) {
        releaseMixerSink();
        m_mixerSink = createMixerSink(target);
        // Unlike in initSoftwareMixerBackend the signals are connected before the start: there is
        // no fallback here, so an error stop reported while starting should schedule another
        // attempt.
        connectMixerSinkSignals();
        if (m_mixer)
            m_mixerSink->start(m_mixer);
        return;
    }
    for (const QSharedPointer<SoundClip> &effect : qAsConst(m_effects))
        effect->setAudioDevice(target);
}

void QtAudioPlayer::scheduleDeviceCheck()
{
    m_debounceTimer->start();
}

void QtAudioPlayer::onAudioOutputsChanged()
{
    // Starting a running timer begins its interval again, so a burst of reports leads to one
    // check: reports at 0, 200 and 400 ms are handled together at 900 ms.
    m_debounceTimer->start();
}

void QtAudioPlayer::onDefaultOutputChanged()
{
    if (m_selectedDevice.isNull())
        applyDeviceToEffects();
}

// Runs once the outputs have been quiet for the interval. The default is compared first, then the
// selection is checked for having disappeared, and last a sink that is still broken is rebuilt.
void QtAudioPlayer::onDeviceChangeDebounceTimeout()
{
    const QAudioDevice defaultOutput = QMediaDevices::defaultAudioOutput();
    if (defaultOutput != m_lastDefaultOutput) {
        // A device the user selected is not left because the default moved. If that device
        // vanished at the same time, this step is skipped and the next one clears the selection
        // and applies the new default, so the outputs are switched once.
        if (m_selectedDevice.isNull())
            applyDeviceToEffects();
        m_lastDefaultOutput = defaultOutput;
    }
    if (!m_selectedDevice.isNull() && !QMediaDevices::audioOutputs().contains(m_selectedDevice)) {
        m_selectedDevice = QAudioDevice();
        applyDeviceToEffects();
    }
    if (m_backend == AudioBackend::SoftwareMixer && m_mixer && m_mixerSink
        && m_mixerSink->state() == QAudio::StoppedState && m_mixerSink->error() != QAudio::NoError) {
        qWarning() << "[Audio] Mixer sink still in error state after debounce"
                   << "— recreating with current default device";
        applyDeviceToEffects();
    }
}

// Tries a device with a sink of its own and leaves the player's backend and sink alone. An
// unsupported mixer format is no failure by itself: the probe goes on with the device's preferred
// format.
bool QtAudioPlayer::probeAudioOutput(const QAudioDevice &device)
{
    QAudioFormat format = mixerFormat();
    if (!device.isFormatSupported(format)) {
        qWarning() << "[Audio] Probe: device does NOT support 44100/16bit/stereo!";
        format = device.preferredFormat();
    }
    QAudioSink sink(device, format);
    QBuffer buffer;
    // A tenth of a second of zero bytes: in the mixer format 2 bytes × 2 channels × 44100 / 10 =
    // 17640.
    buffer.setData(QByteArray(format.bytesPerSample() * format.channelCount() * format.sampleRate() / 10, '\0'));
    buffer.open(QIODevice::ReadOnly);
    sink.start(&buffer);
    // State and error are read before the stop, which would itself change the state.
    const QAudio::State state = sink.state();
    const QAudio::Error error = sink.error();
    sink.stop();
    buffer.close();
    if (error != QAudio::NoError) {
        qWarning() << "[Audio] Probe: FAILED with error:" << error;
        return false;
    }
    // Idle counts as success too, because so short a buffer may already have been taken up.
    if (state != QAudio::ActiveState && state != QAudio::IdleState) {
        qWarning() << "[Audio] Probe: unexpected state:" << state;
        return false;
    }
    return true;
}
