#pragma once

#include <QAudio>
#include <QAudioDevice>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <string>

class ConfigFile;
class QAudioSink;
class QMediaDevices;
class QTimer;
class SoundClip;
class WavMixer;

Q_DECLARE_LOGGING_CATEGORY(lcAudio)

// The ways a sound can reach the speakers; the value is what the log and the settings
// keep, the name is what the log prints.
enum class AudioBackend : int {
    QSoundEffect = 0,  // one preloaded SoundClip per sound, each on its own output
    PaPlay = 1,        // an external "paplay" or "pw-play" started for each request
    SoftwareMixer = 2, // WavMixer read by one QAudioSink
    WinMM = 3,         // Windows only; never selected here
};

const char *audioBackendName(AudioBackend backend);

// Plays the table's named sounds. Chooses a back end once per initialisation from
// "PlaySoundEffects", TAVOLEX_AUDIO_BACKEND and what actually starts on this machine,
// follows the system's audio outputs and recovers a mixer output that failed. Problems go
// to the Qt message log only: a machine without any audio device just stays silent.
// Lives on the GUI thread; every call must be made there.
class QtAudioPlayer : public QObject
{
    Q_OBJECT

public:
    explicit QtAudioPlayer(ConfigFile *config);
    ~QtAudioPlayer() override;

    // The fourteen sound names, in the order every back end prepares them.
    static const QStringList &soundNames();

    void initAudio();
    void closeAudio();
    // Applies changed settings: the volume, or a full rebuild when sounds were off.
    void reInit();

    void playSound(const std::string &name, int playerId);
    void playSoundQSoundEffect(const QString &name);
    void playSoundPaPlay(const QString &name);
    void playSoundSoftwareMixer(const QString &name);

    void initQSoundEffectBackend(const QAudioDevice &device, float volume);
    void initPaPlayBackend();
    void initSoftwareMixerBackend(const QAudioDevice &device, float volume);
    bool detectPaPlay();

    // For a device chooser and for diagnostics.
    QList<QAudioDevice> availableDevices() const;
    QAudioDevice currentDevice() const;
    void setAudioDevice(const QAudioDevice &device);
    void applyDeviceToEffects();
    void scheduleDeviceCheck();
    void connectMixerSinkSignals();
    bool probeAudioOutput(const QAudioDevice &device);

    AudioBackend backend() const { return m_backend; }
    bool isInitialised() const { return m_initialised; }
    bool hasMixerSink() const { return m_mixerSink != nullptr; }

public slots:
    void onAudioOutputsChanged();
    void onDefaultOutputChanged();
    void onDeviceChangeDebounceTimeout();

private:
    void onMixerSinkStateChanged(QAudio::State state);
    void startSoftwareMixerOrFallback(const QAudioDevice &device, float volume);
    QAudioSink *createMixerSink(const QAudioDevice &device);
    void releaseMixerSink();
    float configuredVolume() const;
    QString dataFolderPath(const QString &name) const;
    QString findSoundFile(const QString &name) const;

    ConfigFile *m_config;
    QString m_dataDir;
    bool m_initialised = false;
    AudioBackend m_backend = AudioBackend::QSoundEffect;
    QHash<QString, QSharedPointer<SoundClip>> m_effects;
    QHash<QString, QString> m_files;
    QString m_playerProgram;
    WavMixer *m_mixer = nullptr;
    QAudioSink *m_mixerSink = nullptr;
    bool m_stoppingSink = false;
    QMediaDevices *m_mediaDevices = nullptr;
    QAudioDevice m_selectedDevice;
    QAudioDevice m_lastDefaultOutput;
    QTimer *m_debounceTimer = nullptr;
};
