/*
 * Declares a player seat that fits the engine's player interface but acts as a store: callers
 * write values in and read them back, while the engine's decision calls have empty bodies. The id
 * and type are fixed at construction and are returned without locking; state that changes later is
 * meant to be reached through the methods, which share one mutex. The hand is attached separately
 * and is needed for logging shown cards and for asking whether this player must show.
 */
#pragma once

#include <memory>
#include <string>

#include "engine/playerinterface.h"
#include "net/client/clientenginefactory.h"

// A forward declaration is enough, since the constructor takes only a pointer and does not use it.
class ConfigFile;

// One seat of the mirror: what the server reports about a player. It never decides an
// action; the computer player's operations are empty.
class ClientPlayer : public PlayerInterface
{
public:
    ClientPlayer(std::shared_ptr<MirrorMutex> mirrorMutex, ConfigFile *config, int id, unsigned uniqueId,
                 PlayerType type, const std::string &name, const std::string &avatar, int startCash, bool active,
                 bool stayOnTable, int button);
    ~ClientPlayer() override;

    void setHand(HandInterface *hand) override;
    // Needs no lock because m_id is const and cannot change after construction.
    int getMyID() const override { return m_id; }
    void setMyUniqueID(unsigned id) override;
    unsigned getMyUniqueID() const override;
    void setMyGuid(const std::string &guid) override;
    std::string getMyGuid() const override;
    // Const as well, so it is read without the lock.
    PlayerType getMyType() const override { return m_type; }
    void setMyDude(int dude) override;
    int getMyDude() const override;
    void setMyDude4(int dude4) override;
    int getMyDude4() const override;
    void setMyName(const std::string &name) override;
    std::string getMyName() const override;
    void setMyAvatar(const std::string &avatarFile) override;
    std::string getMyAvatar() const override;
    void setMyCash(int cash) override;
    int getMyCash() const override;
    // The server sends totals; a relative amount is only remembered, never moved.
    void setMySet(int amount) override;
    // Replaces the total and leaves the last relative amount as it was; setMySetNull is the call
    // that clears both.
    void setMySetAbsolute(int set) override;
    void setMySetNull() override;
    int getMySet() const override;
    int getMyLastRelativeSet() const override;
    void setMyAction(PlayerAction action, bool log = false) override;
    PlayerAction getMyAction() const override;
    void setMyButton(int button) override;
    int getMyButton() const override;
    void setMyActiveStatus(bool active) override;
    bool getMyActiveStatus() const override;
    void setMyStayOnTableStatus(bool stay) override;
    bool getMyStayOnTableStatus() const override;
    void setMyCards(int *cards) override;
    // The caller supplies room for two ints. Before the first setMyCards both read as 0, which is
    // also a valid card code, so zeros do not prove that cards were dealt.
    void getMyCards(int *cards) const override;
    void setMyTurn(bool turn) override;
    bool getMyTurn() const override;
    // With a true flag and mode 1 (shows, with the hand), 2 (shows, no hand) or 3 (has),
    // writes the cards to the log pane.
    void setMyCardsFlip(bool flip, int showState) override;
    bool getMyCardsFlip() const override;
    void setMyCardsValueInt(int value) override;
    int getMyCardsValueInt() const override;
    void setLogHoleCardsDone(bool done) override;
    bool getLogHoleCardsDone() const override;
    void setMyBestHandPosition(int *positions) override;
    // The caller's array must have room for five ints.
    void getMyBestHandPosition(int *positions) const override;
    void setMyRoundStartCash(int cash) override;
    int getMyRoundStartCash() const override;
    void setMyAverageSets(int sets) override;
    int getMyAverageSets() const override;
    void setLastMoneyWon(int won) override;
    int getLastMoneyWon() const override;
    void setMyAggressive(bool aggressive) override;
    int getMyAggressive() const override;
    void setSBluff(int bluff) override;
    int getSBluff() const override;
    void setSBluffStatus(bool status) override;
    bool getSBluffStatus() const override;

    void action() override {}
    // Always false, whatever the arguments, as no action is judged here.
    bool checkMyAction(int, int, int, int, int) override { return false; }
    void preflopEngine() override {}
    void flopEngine() override {}
    void turnEngine() override {}
    void riverEngine() override {}

    void setIsSessionActive(bool active) override;
    bool isSessionActive() const override;
    void setIsKicked(bool kicked) override;
    bool isKicked() const override;
    void setIsMuted(bool muted) override;
    bool isMuted() const override;
    bool checkIfINeedToShowCards() override;
    void markRemoteAction() override {}
    // markRemoteAction records no time, so there is nothing to measure from and the answer is a
    // constant 0.
    int getTimeSecSinceLastRemoteAction() const override { return 0; }

private:
    // The pointer is const, so the seat uses the same mutex for its whole life and two methods can
    // never lock different ones.
    const std::shared_ptr<MirrorMutex> m_mutex;
    // Not owned, and null until setHand is called; check it before use.
    HandInterface *m_hand = nullptr;
    const int m_id;
    // Not const, unlike m_id, because setMyUniqueID can give the seat a new id later.
    unsigned m_uniqueId;
    std::string m_guid;
    const PlayerType m_type;
    std::string m_name;
    std::string m_avatar;
    int m_dude = 0;
    int m_dude4 = 0;
    int m_cardsValueInt = 0;
    int m_bestHandPosition[5] = {0, 0, 0, 0, 0};
    bool m_logHoleCardsDone = false;
    int m_cards[2] = {0, 0};
    // Has no default here, like the button and the two status flags below; the constructor must
    // fill it.
    int m_cash;
    int m_set = 0;
    int m_lastRelativeSet = 0;
    PlayerAction m_action = playerActionNone;
    int m_button;
    bool m_activeStatus;
    bool m_stayOnTableStatus;
    bool m_turn = false;
    bool m_cardsFlip = false;
    int m_roundStartCash = 0;
    int m_lastMoneyWon = 0;
    // Oldest value first, newest at index 3. The size is tied to that index and to the divisor in
    // getMyAverageSets, so change them together.
    int m_averageSets[4] = {0, 0, 0, 0};
    // Oldest flag first, newest at index 6, which setMyAggressive writes by number.
    bool m_aggressive[7] = {false, false, false, false, false, false, false};
    int m_sBluff = 0;
    bool m_sBluffStatus = false;
    bool m_sessionActive = false;
    bool m_kicked = false;
    bool m_muted = false;
};
