/*
 * Gives tests a player whose state is plain public data, so a test can set a field directly and
 * let the code under test read it through the interface, or the other way round. Setters and
 * getters for money, action, cards, button and status share those fields. The remaining setters
 * drop their value and their getters return a fixed answer, and the decision methods do nothing,
 * so no move is ever made by the player itself.
 */
#pragma once

#include "engine/playerinterface.h"

#include <string>

// A seat that only keeps what it is told, for tests of code that reads players.
class FakePlayer : public PlayerInterface
{
public:
    // The parameters hide the fields of the same name, so the initializers read the arguments:
    // FakePlayer(2, "p2") gets id 2, unique id 2, and 1000 as both cash and round start cash. A
    // negative id would wrap to a large unique id.
    FakePlayer(int id, std::string name, bool active = true, int cash = 1000)
        : id(id), uniqueId(static_cast<unsigned>(id)), name(std::move(name)), cash(cash),
          roundStartCash(cash), active(active)
    {
    }

    int id;
    unsigned uniqueId;
    std::string name;
    int cash;
    int roundStartCash;
    bool active;
    int set = 0;
    int lastRelativeSet = 0;
    PlayerAction lastAction = playerActionNone;
    bool stayOnTable = true;
    bool sessionActive = true;
    int button = buttonNone;
    // Both start as card 0, which is a real card number, so a test that looks at cards has to set
    // them first.
    int cards[2] = {0, 0};
    int cardsValue = 0;
    bool logHoleCardsDone = false;
    int lastMoneyWon = 0;
    bool mustShow = false;

    void setHand(HandInterface *) override {}
    int getMyID() const override { return id; }
    void setMyUniqueID(unsigned value) override { uniqueId = value; }
    unsigned getMyUniqueID() const override { return uniqueId; }
    // The value is dropped, so the getter returns an empty string even after a call to this
    // setter.
    void setMyGuid(const std::string &) override {}
    std::string getMyGuid() const override { return ""; }
    PlayerType getMyType() const override { return playerTypeComputer; }
    void setMyDude(int) override {}
    int getMyDude() const override { return 0; }
    void setMyDude4(int) override {}
    int getMyDude4() const override { return 0; }
    void setMyName(const std::string &value) override { name = value; }
    std::string getMyName() const override { return name; }
    void setMyAvatar(const std::string &) override {}
    std::string getMyAvatar() const override { return ""; }
    void setMyCash(int value) override { cash = value; }
    int getMyCash() const override { return cash; }
    // Takes an increment, not a new total, and moves it out of cash. From cash 1000 and set 0,
    // amounts 50 and then 30 leave cash 920, set 80 and lastRelativeSet 30. Nothing caps the
    // amount at the cash left.
    void setMySet(int amount) override
    {
        cash -= amount;
        set += amount;
        lastRelativeSet = amount;
    }
    // Overwrites the total alone; cash and lastRelativeSet keep their values, so no chips move.
    void setMySetAbsolute(int value) override { set = value; }
    // Forgets the bet without paying it back to cash.
    void setMySetNull() override { set = lastRelativeSet = 0; }
    int getMySet() const override { return set; }
    int getMyLastRelativeSet() const override { return lastRelativeSet; }
    // The second argument is ignored; only the action is kept.
    void setMyAction(PlayerAction value, bool) override { lastAction = value; }
    PlayerAction getMyAction() const override { return lastAction; }
    void setMyButton(int value) override { button = value; }
    int getMyButton() const override { return button; }
    void setMyActiveStatus(bool value) override { active = value; }
    bool getMyActiveStatus() const override { return active; }
    void setMyStayOnTableStatus(bool value) override { stayOnTable = value; }
    bool getMyStayOnTableStatus() const override { return stayOnTable; }
    // Reads exactly two ints, so the pointer must not be null or point to fewer.
    void setMyCards(int *value) override { cards[0] = value[0], cards[1] = value[1]; }
    void getMyCards(int *out) const override { out[0] = cards[0], out[1] = cards[1]; }
    void setMyTurn(bool) override {}
    bool getMyTurn() const override { return false; }
    void setMyCardsFlip(bool, int) override {}
    bool getMyCardsFlip() const override { return false; }
    void setMyCardsValueInt(int value) override { cardsValue = value; }
    int getMyCardsValueInt() const override { return cardsValue; }
    void setLogHoleCardsDone(bool value) override { logHoleCardsDone = value; }
    bool getLogHoleCardsDone() const override { return logHoleCardsDone; }
    void setMyBestHandPosition(int *) override {}
    void getMyBestHandPosition(int *) const override {}
    void setMyRoundStartCash(int value) override { roundStartCash = value; }
    int getMyRoundStartCash() const override { return roundStartCash; }
    void setMyAverageSets(int) override {}
    int getMyAverageSets() const override { return 0; }
    void setLastMoneyWon(int value) override { lastMoneyWon = value; }
    int getLastMoneyWon() const override { return lastMoneyWon; }
    void setMyAggressive(bool) override {}
    int getMyAggressive() const override { return 0; }
    void setSBluff(int) override {}
    int getSBluff() const override { return 0; }
    void setSBluffStatus(bool) override {}
    bool getSBluffStatus() const override { return false; }
    void action() override {}
    bool checkMyAction(int, int, int, int, int) override { return false; }
    void preflopEngine() override {}
    void flopEngine() override {}
    void turnEngine() override {}
    void riverEngine() override {}
    void setIsSessionActive(bool value) override { sessionActive = value; }
    bool isSessionActive() const override { return sessionActive; }
    void setIsKicked(bool) override {}
    bool isKicked() const override { return false; }
    void setIsMuted(bool) override {}
    bool isMuted() const override { return false; }
    // Answers with whatever the test put into mustShow; no method here changes that field.
    bool checkIfINeedToShowCards() override { return mustShow; }
    void markRemoteAction() override {}
    int getTimeSecSinceLastRemoteAction() const override { return 0; }
};
