#pragma once

#include <memory>
#include <mutex>

#include "engine/enginefactory.h"

// The lock of a network game's mirror (hand, betting rounds, board, seats).
//
// Rule: ONE recursive mutex guards the whole mirror. The factory makes it and hands the same
// mutex to every object it creates, and every mirror operation holds it for its whole run.
// Mirror objects call each other under it (board -> seats, hand -> board/seats/round,
// seat -> hand -> board); since it is one recursive mutex those nestings take nothing new,
// so the client thread, which writes in one order, and the GUI thread, which reads in
// another, can never wait on each other. Nothing is called outside the mirror (front end,
// game history) while the mutex is held, and no caller may keep it across a wait for the
// GUI thread (waitForGuiUpdateDone): the GUI thread needs it to draw.
typedef std::recursive_mutex MirrorMutex;
typedef std::lock_guard<MirrorMutex> MirrorLock;

// A plain store and read of one field under the mirror lock (the class keeps it in m_mutex).
#define MIRROR_ACCESSORS(Class, Type, setter, getter, field)                                                           \
    void Class::setter(Type value)                                                                                   \
    {                                                                                                                \
        MirrorLock lock(*m_mutex);                                                                                   \
        field = value;                                                                                               \
    }                                                                                                                \
    Type Class::getter() const                                                                                       \
    {                                                                                                                \
        MirrorLock lock(*m_mutex);                                                                                   \
        return field;                                                                                                \
    }

// Builds the client's mirror objects instead of local engine objects, so that the table
// window reads a network game through the same interfaces as a local one.
class ClientEngineFactory : public EngineFactory
{
public:
    ClientEngineFactory();
    ~ClientEngineFactory() override;

    std::shared_ptr<HandInterface> createHand(std::shared_ptr<EngineFactory> factory, GuiInterface *gui,
                                              std::shared_ptr<BoardInterface> board, Log *log, PlayerList seats,
                                              PlayerList activePlayers, PlayerList runningPlayers, int handId,
                                              int startQuantityPlayers, unsigned dealerPosition, int smallBlind,
                                              int startCash) override;
    std::shared_ptr<BoardInterface> createBoard() override;
    std::shared_ptr<PlayerInterface> createPlayer(int seat, unsigned uniqueId, PlayerType type,
                                                  const std::string &name, const std::string &avatarFile,
                                                  int startCash, bool active, bool stayOnTable, int button) override;
    std::vector<std::shared_ptr<BeRoInterface>> createBeRo(HandInterface *hand, unsigned dealerPosition,
                                                           int smallBlind) override;

    // The one lock of everything this factory creates.
    std::shared_ptr<MirrorMutex> getMirrorMutex() const { return m_mirrorMutex; }

private:
    std::shared_ptr<MirrorMutex> m_mirrorMutex;
};
