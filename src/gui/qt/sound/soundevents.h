#pragma once

#include <functional>
#include <memory>
#include <string>

class ConfigFile;
class QtAudioPlayer;

// The table window's front for sounds: the table, its seat widgets, the chat views and the
// dialogs ask it for a sound by name ("allin", "bet", "call", "check", "fold", "raise",
// "yourturn", "lobbychatnotify", "playerconnected", "onlinegameready", ...), and it turns
// each new hand's small blind into the blind-raise notifications. The table window owns
// the one instance. It belongs to the GUI thread: a call from any other thread is posted
// to the GUI thread and runs there, in order.
class SoundEvents
{
public:
    explicit SoundEvents(ConfigFile *config);
    ~SoundEvents();
    SoundEvents(const SoundEvents &) = delete;
    SoundEvents &operator=(const SoundEvents &) = delete;

    // playerId is the acting seat's player id for action sounds and 0 otherwise; it does
    // not change what is played. The caller checks the sound's own switch first
    // ("PlayGameActions", "PlayNetworkGameNotification", "PlayLobbyChatNotification").
    void playSound(const std::string &name, int playerId);
    // Called once per new hand with its small blind; plays "blinds_raises_level1" to
    // "level3" as the blinds rise during a game.
    void blindsWereSet(int smallBlind);
    // A game begins at the table: the next blinds report sets the starting level.
    void newGameStarts();
    // After the settings dialog was accepted.
    void reInitSoundEngine();

    QtAudioPlayer *audioPlayer() const { return m_player.get(); }

private:
    // Off the GUI thread: posts the call there and returns true.
    bool postedToGuiThread(std::function<void()> call);

    // Deleted directly rather than through the event loop: the table may be destroyed
    // after the loop has ended, when a deferred delete would never run.
    std::unique_ptr<QtAudioPlayer> m_player;
    ConfigFile *m_config;
    int m_highestSmallBlind = 0;
    int m_blindRises = 0;
    bool m_newGame = false;
};
