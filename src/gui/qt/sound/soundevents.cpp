/*
 * Turns game events into sound requests for one player object. Sound requests, blind reports and
 * new-game notices that arrive on another thread are queued to the player's thread and run there
 * from the top, so the blind counters are touched by one thread only and need no lock.
 */
#include "gui/qt/sound/soundevents.h"

#include "core/configfile.h"
#include "gui/qt/sound/qtaudioplayer.h"

#include <QMetaObject>
#include <QThread>

SoundEvents::SoundEvents(ConfigFile *config)
    : m_config(config)
{
    m_player = std::make_unique<QtAudioPlayer>(config);
}

SoundEvents::~SoundEvents() = default;

bool SoundEvents::postedToGuiThread(std::function<void()> call)
{
    if (QThread::currentThread() == m_player->thread())
        return false;
    // The player is the context: a call still queued when the table goes away is dropped.
    QMetaObject::invokeMethod(m_player.get(), std::move(call), Qt::QueuedConnection);
    return true;
}

void SoundEvents::playSound(const std::string &name, int playerId)
{
    if (postedToGuiThread([this, name, playerId]() { playSound(name, playerId); }))
        return;
    m_player->playSound(name, playerId);
}

void SoundEvents::blindsWereSet(int smallBlind)
{
    if (postedToGuiThread([this, smallBlind]() { blindsWereSet(smallBlind); }))
        return;
    if (m_newGame) {
        m_highestSmallBlind = smallBlind;
        m_blindRises = 0;
        m_newGame = false;
        return;
    }
    // After a start at 10, the blinds 20, 20, 40 count as two rises: a repeated value is none.
    if (smallBlind <= m_highestSmallBlind)
        return;
    m_highestSmallBlind = smallBlind;
    ++m_blindRises;
    // The rise is already counted here, so the level stays right if the notification is switched
    // on in mid-game.
    if (m_config->readConfigInt("PlayBlindRaiseNotification") == 0)
        return;
    // Rises one and two give level1, three and four level2, the fifth and later level3.
    const char *level = m_blindRises <= 2 ? "blinds_raises_level1"
                        : m_blindRises <= 4 ? "blinds_raises_level2"
                                            : "blinds_raises_level3";
    playSound(level, 0);
}

void SoundEvents::newGameStarts()
{
    if (postedToGuiThread([this]() { newGameStarts(); }))
        return;
    m_newGame = true;
}

void SoundEvents::reInitSoundEngine()
{
    m_player->reInit();
}
