#pragma once

#include <string>

#include "core/stopwatch.h"
#include "engine/local_engine/situationcode.h"
#include "engine/playerinterface.h"

class ConfigFile;

// One seat of a local or server game: its chips, cards and flags, the legality test of a
// remote player's action, and the computer player's decision.
class LocalPlayer : public PlayerInterface
{
public:
    LocalPlayer(ConfigFile *config, int id, unsigned uniqueId, PlayerType type, const std::string &name,
                const std::string &avatar, int startCash, bool active, bool stayOnTable, int button);
    ~LocalPlayer() override;

    void setHand(HandInterface *hand) override { currentHand = hand; }
    int getMyID() const override { return myID; }
    void setMyUniqueID(unsigned id) override { myUniqueID = id; }
    unsigned getMyUniqueID() const override { return myUniqueID; }
    void setMyGuid(const std::string &guid) override { myGuid = guid; }
    std::string getMyGuid() const override { return myGuid; }
    PlayerType getMyType() const override { return myType; }
    void setMyDude(int dude) override { myDude = dude; }
    int getMyDude() const override { return myDude; }
    void setMyDude4(int dude4) override { myDude4 = dude4; }
    int getMyDude4() const override { return myDude4; }
    void setMyName(const std::string &name) override { myName = name; }
    std::string getMyName() const override { return myName; }
    void setMyAvatar(const std::string &avatarFile) override { myAvatar = avatarFile; }
    std::string getMyAvatar() const override { return myAvatar; }
    void setMyCash(int cash) override { myCash = cash; }
    int getMyCash() const override { return myCash; }
    void setMySet(int amount) override;
    void setMySetAbsolute(int set) override { mySet = set; }
    void setMySetNull() override;
    int getMySet() const override { return mySet; }
    int getMyLastRelativeSet() const override { return myLastRelativeSet; }
    void setMyAction(PlayerAction action, bool log) override;
    PlayerAction getMyAction() const override { return myAction; }
    void setMyButton(int button) override { myButton = button; }
    int getMyButton() const override { return myButton; }
    void setMyActiveStatus(bool active) override { myActiveStatus = active; }
    bool getMyActiveStatus() const override { return myActiveStatus; }
    void setMyStayOnTableStatus(bool stay) override { myStayOnTableStatus = stay; }
    bool getMyStayOnTableStatus() const override { return myStayOnTableStatus; }
    void setMyCards(int *cards) override;
    void getMyCards(int *cards) const override;
    void setMyTurn(bool turn) override { myTurn = turn; }
    bool getMyTurn() const override { return myTurn; }
    void setMyCardsFlip(bool flip, int showState) override;
    bool getMyCardsFlip() const override { return myCardsFlip; }
    void setMyCardsValueInt(int value) override { myCardsValueInt = value; }
    int getMyCardsValueInt() const override { return myCardsValueInt; }
    void setLogHoleCardsDone(bool done) override { logHoleCardsDone = done; }
    bool getLogHoleCardsDone() const override { return logHoleCardsDone; }
    void setMyBestHandPosition(int *positions) override;
    void getMyBestHandPosition(int *positions) const override;
    void setMyRoundStartCash(int cash) override { myRoundStartCash = cash; }
    int getMyRoundStartCash() const override { return myRoundStartCash; }
    void setMyAverageSets(int sets) override;
    int getMyAverageSets() const override;
    void setLastMoneyWon(int won) override { lastMoneyWon = won; }
    int getLastMoneyWon() const override { return lastMoneyWon; }
    void setMyAggressive(bool aggressive) override;
    int getMyAggressive() const override;
    void setSBluff(int bluff) override { sBluff = bluff; }
    int getSBluff() const override { return sBluff; }
    void setSBluffStatus(bool status) override { sBluffStatus = status; }
    bool getSBluffStatus() const override { return sBluffStatus; }

    void action() override;
    bool checkMyAction(int action, int bet, int highestSet, int minimumRaise, int smallBlind) override;
    void preflopEngine() override;
    void flopEngine() override;
    void turnEngine() override;
    void riverEngine() override;

    void setIsSessionActive(bool active) override { sessionActive = active; }
    bool isSessionActive() const override { return sessionActive; }
    void setIsKicked(bool isKicked) override { kicked = isKicked; }
    bool isKicked() const override { return kicked; }
    void setIsMuted(bool isMuted) override { muted = isMuted; }
    bool isMuted() const override { return muted; }
    bool checkIfINeedToShowCards() override;
    void markRemoteAction() override;
    int getTimeSecSinceLastRemoteAction() const override;

    // Carries out myAction with the chosen amounts: moves the chips, turns an unaffordable
    // call, bet or raise into all-in, lifts a raise to the minimum raise, applies the
    // full-bet rule and updates the round's highest set, minimum raise and last aggressor.
    void evaluation(int bet, int raise);

    // The chance of winning in percent for the current round, written to myOdds: the
    // pre-flop and flop tables, an exact count of deals after the flop (and for a flop
    // situation without a table row).
    void calcMyOdds();
    double getMyOdds() const { return myOdds; }
    // Situation codes of the hole cards with three and with four board cards (see
    // SituationCode).
    int flopCardsValue(int *cards) { return SituationCode::flop(cards); }
    int turnCardsValue(int *cards) { return SituationCode::turn(cards); }

    // The third engine set, chosen instead of the first when EngineVersion is not 0.
    void preflopEngine3();
    void flopEngine3();
    void turnEngine3();
    void riverEngine3();

private:
    // The first set's shared part: gathers the numbers, decides, hands over to evaluation.
    void firstSetEngine();
    // The third set's shared part: decides and moves the chips itself.
    void thirdSetEngine();

    ConfigFile *myConfig;
    HandInterface *currentHand = nullptr;
    int myID;
    unsigned myUniqueID;
    std::string myGuid;
    PlayerType myType;
    std::string myName;
    std::string myAvatar;
    int myDude = 0;
    int myDude4 = 0;
    int myCardsValueInt = 0;
    double myOdds = -1.0;
    int myCallLevel = 0;
    int myBetLevel = 0;
    int myRaiseLevel = 0;
    int myBestHandPosition[5] = {-1, -1, -1, -1, -1};
    bool logHoleCardsDone = false;
    int myCards[2] = {-1, -1};
    int myCash;
    int mySet = 0;
    int myLastRelativeSet = 0;
    PlayerAction myAction = playerActionNone;
    int myButton;
    bool myActiveStatus;
    bool myStayOnTableStatus;
    bool myTurn = false;
    bool myCardsFlip = false;
    int myRoundStartCash = 0;
    int lastMoneyWon = 0;
    int myAverageSets[4] = {0, 0, 0, 0};
    bool myAggressive[7] = {false, false, false, false, false, false, false};
    int sBluff = 0;
    bool sBluffStatus = false;
    bool sessionActive = false;
    bool kicked = false;
    bool muted = false;
    Stopwatch lastRemoteActionTimer;
};
