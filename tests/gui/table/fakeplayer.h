/*
 * Stands in for an engine player with plain public fields, so a test can set up a seat without a
 * running game. Values kept here are stored by their setters and read back unchanged by their
 * getters; writing the field directly works as well. The remaining setters drop their argument and
 * their getters return a fixed 0, false or empty string. No method calls another, so no order of
 * calls is needed.
 */
#pragma once

#include <string>

#include "engine/playerinterface.h"

// A seat whose state a test sets directly; every operation only stores or returns a field.
class FakePlayer : public PlayerInterface
{
public:
    // There is no setter for this or for type; a test writes both fields directly.
    int id = 0;
    unsigned uniqueId = 0;
    PlayerType type = playerTypeComputer;
    std::string name;
    std::string avatar;
    int cash = 0;
    int set = 0;
    PlayerAction lastAction = playerActionNone;
    int button = 0;
    // A new seat is inactive and off the table until the test switches it on, whereas its session
    // counts as active from the start.
    bool active = false;
    bool stayOnTable = false;
    bool turn = false;
    bool sessionActive = true;
    // Two different valid card codes, so a seat can be drawn before any cards are set.
    int cards[2] = {0, 1};

    // The hand is not kept, so the fake has no tie to its lifetime.
    void setHand(HandInterface *) override {}
    int getMyID() const override { return id; }
    void setMyUniqueID(unsigned v) override { uniqueId = v; }
    unsigned getMyUniqueID() const override { return uniqueId; }
    void setMyGuid(const std::string &) override {}
    std::string getMyGuid() const override { return std::string(); }
    PlayerType getMyType() const override { return type; }
    void setMyDude(int) override {}
    int getMyDude() const override { return 0; }
    void setMyDude4(int) override {}
    int getMyDude4() const override { return 0; }
    void setMyName(const std::string &v) override { name = v; }
    std::string getMyName() const override { return name; }
    void setMyAvatar(const std::string &v) override { avatar = v; }
    std::string getMyAvatar() const override { return avatar; }
    void setMyCash(int v) override { cash = v; }
    int getMyCash() const override { return cash; }
    // Adds to the set and takes the same amount from the cash: with cash 1000 and set 20, a call
    // with 30 leaves 970 and 50. Nothing is clamped, so a larger v than the cash makes it
    // negative.
    void setMySet(int v) override { set += v; cash -= v; }
    // Replaces the set and leaves the cash alone, as does setMySetNull(): chips do not move back
    // to the player.
    void setMySetAbsolute(int v) override { set = v; }
    void setMySetNull() override { set = 0; }
    int getMySet() const override { return set; }
    // Not tracked: it stays 0 even after setMySet().
    int getMyLastRelativeSet() const override { return 0; }
    // Only the action is stored; the flag in the second argument has no effect here.
    void setMyAction(PlayerAction v, bool) override { lastAction = v; }
    PlayerAction getMyAction() const override { return lastAction; }
    void setMyButton(int v) override { button = v; }
    int getMyButton() const override { return button; }
    void setMyActiveStatus(bool v) override { active = v; }
    bool getMyActiveStatus() const override { return active; }
    void setMyStayOnTableStatus(bool v) override { stayOnTable = v; }
    bool getMyStayOnTableStatus() const override { return stayOnTable; }
    // Reads exactly two codes and copies them, so the caller's array may go away afterwards.
    void setMyCards(int *c) override { cards[0] = c[0]; cards[1] = c[1]; }
    void getMyCards(int *c) const override { c[0] = cards[0]; c[1] = cards[1]; }
    void setMyTurn(bool v) override { turn = v; }
    bool getMyTurn() const override { return turn; }
    // The flip state is dropped, so getMyCardsFlip() reports false even after a flip.
    void setMyCardsFlip(bool, int) override {}
    bool getMyCardsFlip() const override { return false; }
    void setMyCardsValueInt(int) override {}
    int getMyCardsValueInt() const override { return 0; }
    void setLogHoleCardsDone(bool) override {}
    bool getLogHoleCardsDone() const override { return false; }
    void setMyBestHandPosition(int *) override {}
    // Writes 0 to 4 whatever the cards are; p must have room for five values.
    void getMyBestHandPosition(int *p) const override { for (int i = 0; i < 5; ++i) p[i] = i; }
    void setMyRoundStartCash(int) override {}
    int getMyRoundStartCash() const override { return 0; }
    void setMyAverageSets(int) override {}
    int getMyAverageSets() const override { return 0; }
    void setLastMoneyWon(int) override {}
    int getLastMoneyWon() const override { return 0; }
    void setMyAggressive(bool) override {}
    int getMyAggressive() const override { return 0; }
    void setSBluff(int) override {}
    int getSBluff() const override { return 0; }
    void setSBluffStatus(bool) override {}
    bool getSBluffStatus() const override { return false; }
    // This and the engine methods below do nothing, so the seat never acts by itself and its state
    // changes only when the test or the table sets it.
    void action() override {}
    // Refuses every action, whatever the arguments.
    bool checkMyAction(int, int, int, int, int) override { return false; }
    void preflopEngine() override {}
    void flopEngine() override {}
    void turnEngine() override {}
    void riverEngine() override {}
    // Stored, unlike the kicked and muted states below, which stay false.
    void setIsSessionActive(bool v) override { sessionActive = v; }
    bool isSessionActive() const override { return sessionActive; }
    void setIsKicked(bool) override {}
    bool isKicked() const override { return false; }
    void setIsMuted(bool) override {}
    bool isMuted() const override { return false; }
    bool checkIfINeedToShowCards() override { return false; }
    void markRemoteAction() override {}
    // Constant, so markRemoteAction() has no influence on it.
    int getTimeSecSinceLastRemoteAction() const override { return 0; }
};
