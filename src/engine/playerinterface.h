#pragma once

#include <list>
#include <memory>
#include <string>

#include "engine/gamedata.h"

class HandInterface;
class PlayerInterface;

// A linked list, so that positions stay valid while other seats leave it. A game's seats,
// active and running lists are shared, as the same objects, by the game, its hands and board.
typedef std::shared_ptr<std::list<std::shared_ptr<PlayerInterface>>> PlayerList;
typedef std::list<std::shared_ptr<PlayerInterface>>::iterator PlayerListIterator;
typedef std::list<std::shared_ptr<PlayerInterface>>::const_iterator PlayerListConstIterator;

// One seat for the whole game. Every position the engine keeps is a unique id, which equals
// the seat number only in local games.
class PlayerInterface
{
public:
    virtual ~PlayerInterface() {}

    virtual void setHand(HandInterface *hand) = 0;
    virtual int getMyID() const = 0;
    virtual void setMyUniqueID(unsigned id) = 0;
    virtual unsigned getMyUniqueID() const = 0;
    virtual void setMyGuid(const std::string &guid) = 0;
    virtual std::string getMyGuid() const = 0;
    virtual PlayerType getMyType() const = 0;
    virtual void setMyDude(int dude) = 0;
    virtual int getMyDude() const = 0;
    virtual void setMyDude4(int dude4) = 0;
    virtual int getMyDude4() const = 0;
    virtual void setMyName(const std::string &name) = 0;
    virtual std::string getMyName() const = 0;
    virtual void setMyAvatar(const std::string &avatarFile) = 0;
    virtual std::string getMyAvatar() const = 0;
    virtual void setMyCash(int cash) = 0;
    virtual int getMyCash() const = 0;
    // Moves the amount from the cash to this round's bet and remembers it as the last relative bet.
    virtual void setMySet(int amount) = 0;
    virtual void setMySetAbsolute(int set) = 0;
    virtual void setMySetNull() = 0;
    virtual int getMySet() const = 0;
    virtual int getMyLastRelativeSet() const = 0;
    virtual void setMyAction(PlayerAction action, bool log = false) = 0;
    virtual PlayerAction getMyAction() const = 0;
    virtual void setMyButton(int button) = 0;
    virtual int getMyButton() const = 0;
    virtual void setMyActiveStatus(bool active) = 0;
    virtual bool getMyActiveStatus() const = 0;
    virtual void setMyStayOnTableStatus(bool stay) = 0;
    virtual bool getMyStayOnTableStatus() const = 0;
    virtual void setMyCards(int *cards) = 0;
    virtual void getMyCards(int *cards) const = 0;
    virtual void setMyTurn(bool turn) = 0;
    virtual bool getMyTurn() const = 0;
    virtual void setMyCardsFlip(bool flip, int showState) = 0;
    virtual bool getMyCardsFlip() const = 0;
    virtual void setMyCardsValueInt(int value) = 0;
    virtual int getMyCardsValueInt() const = 0;
    virtual void setLogHoleCardsDone(bool done) = 0;
    virtual bool getLogHoleCardsDone() const = 0;
    virtual void setMyBestHandPosition(int *positions) = 0;
    virtual void getMyBestHandPosition(int *positions) const = 0;
    virtual void setMyRoundStartCash(int cash) = 0;
    virtual int getMyRoundStartCash() const = 0;
    virtual void setMyAverageSets(int sets) = 0;
    virtual int getMyAverageSets() const = 0;
    virtual void setLastMoneyWon(int won) = 0;
    virtual int getLastMoneyWon() const = 0;
    virtual void setMyAggressive(bool aggressive) = 0;
    virtual int getMyAggressive() const = 0;
    virtual void setSBluff(int bluff) = 0;
    virtual int getSBluff() const = 0;
    virtual void setSBluffStatus(bool status) = 0;
    virtual bool getSBluffStatus() const = 0;

    // A computer player decides and acts.
    virtual void action() = 0;
    // True when the requested action is NOT allowed.
    virtual bool checkMyAction(int action, int bet, int highestSet, int minimumRaise, int smallBlind) = 0;
    virtual void preflopEngine() = 0;
    virtual void flopEngine() = 0;
    virtual void turnEngine() = 0;
    virtual void riverEngine() = 0;

    virtual void setIsSessionActive(bool active) = 0;
    virtual bool isSessionActive() const = 0;
    virtual void setIsKicked(bool kicked) = 0;
    virtual bool isKicked() const = 0;
    virtual void setIsMuted(bool muted) = 0;
    virtual bool isMuted() const = 0;
    virtual bool checkIfINeedToShowCards() = 0;
    virtual void markRemoteAction() = 0;
    virtual int getTimeSecSinceLastRemoteAction() const = 0;
};
