#pragma once

// A scripted server table that plays hands to one network client, and a model of the chips
// that the client's game mirror must agree with after every message.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/configfile.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/historyreader.h"
#include "engine/log.h"
#include "net/client/clientstate.h"
#include "net/client/scriptedserver.h"
#include "support/tempconfighome.h"

namespace handscript {

using namespace serverpackets;

constexpr unsigned GameId = 2;
constexpr unsigned OwnId = 5;
constexpr int StartCash = 2000;

inline std::shared_ptr<NetPacket> PlayerJoined(unsigned playerId)
{
    auto p = Make(TavolexMessage::Type_GamePlayerJoinedMessage);
    GamePlayerJoinedMessage *m = p->GetEnvelope()->mutable_gameplayerjoinedmessage();
    m->set_gameid(GameId);
    m->set_playerid(playerId);
    m->set_isgameadmin(false);
    return p;
}

inline std::shared_ptr<NetPacket> PlayerLeft(
    unsigned playerId, GamePlayerLeftMessage::GamePlayerLeftReason reason = GamePlayerLeftMessage::leftOnRequest)
{
    auto p = Make(TavolexMessage::Type_GamePlayerLeftMessage);
    GamePlayerLeftMessage *m = p->GetEnvelope()->mutable_gameplayerleftmessage();
    m->set_gameid(GameId);
    m->set_playerid(playerId);
    m->set_gameplayerleftreason(reason);
    return p;
}

inline std::shared_ptr<NetPacket> StartEvent(bool rejoin = false)
{
    auto p = Make(TavolexMessage::Type_StartEventMessage);
    p->GetEnvelope()->mutable_starteventmessage()->set_gameid(GameId);
    p->GetEnvelope()->mutable_starteventmessage()->set_starteventtype(rejoin ? StartEventMessage::rejoinEvent
                                                                               : StartEventMessage::startEvent);
    return p;
}

inline std::shared_ptr<NetPacket> GameStart(const std::vector<unsigned> &seats, unsigned dealer)
{
    auto p = Make(TavolexMessage::Type_GameStartInitialMessage);
    GameStartInitialMessage *m = p->GetEnvelope()->mutable_gamestartinitialmessage();
    m->set_gameid(GameId);
    m->set_startdealerplayerid(dealer);
    for (unsigned id : seats)
        m->add_playerseats(id);
    return p;
}

inline std::shared_ptr<NetPacket> GameRejoin(const std::vector<std::pair<unsigned, unsigned>> &seats, unsigned dealer,
                                             unsigned handNum)
{
    auto p = Make(TavolexMessage::Type_GameStartRejoinMessage);
    GameStartRejoinMessage *m = p->GetEnvelope()->mutable_gamestartrejoinmessage();
    m->set_gameid(GameId);
    m->set_dealerplayerid(dealer);
    m->set_handnum(handNum);
    for (const auto &seat : seats) {
        auto *entry = m->add_rejoinplayerdata();
        entry->set_playerid(seat.first);
        entry->set_playermoney(seat.second);
    }
    return p;
}

inline std::shared_ptr<NetPacket> HandStart(int card1, int card2, unsigned smallBlind, std::vector<int> states,
                                            const std::string &encrypted = std::string())
{
    auto p = Make(TavolexMessage::Type_HandStartMessage);
    HandStartMessage *m = p->GetEnvelope()->mutable_handstartmessage();
    m->set_gameid(GameId);
    if (card1 >= 0) {
        m->mutable_plaincards()->set_plaincard1(static_cast<uint32_t>(card1));
        m->mutable_plaincards()->set_plaincard2(static_cast<uint32_t>(card2));
    }
    if (!encrypted.empty())
        m->set_encryptedcards(encrypted);
    m->set_smallblind(smallBlind);
    for (int s : states)
        m->add_seatstates(static_cast<NetPlayerState>(s));
    return p;
}

inline std::shared_ptr<NetPacket> Turn(unsigned playerId, int round)
{
    auto p = Make(TavolexMessage::Type_PlayersTurnMessage);
    PlayersTurnMessage *m = p->GetEnvelope()->mutable_playersturnmessage();
    m->set_gameid(GameId);
    m->set_playerid(playerId);
    m->set_gamestate(static_cast<NetGameState>(round));
    return p;
}

inline std::shared_ptr<NetPacket> ActionDone(unsigned playerId, int state, int action, unsigned total, unsigned money,
                                             unsigned highest, unsigned minimumRaise)
{
    auto p = Make(TavolexMessage::Type_PlayersActionDoneMessage);
    PlayersActionDoneMessage *m = p->GetEnvelope()->mutable_playersactiondonemessage();
    m->set_gameid(GameId);
    m->set_playerid(playerId);
    m->set_gamestate(static_cast<NetGameState>(state));
    m->set_playeraction(static_cast<NetPlayerAction>(action));
    m->set_totalplayerbet(total);
    m->set_playermoney(money);
    m->set_highestset(highest);
    m->set_minimumraise(minimumRaise);
    return p;
}

inline std::shared_ptr<NetPacket> Flop(int a, int b, int c)
{
    auto p = Make(TavolexMessage::Type_DealFlopCardsMessage);
    DealFlopCardsMessage *m = p->GetEnvelope()->mutable_dealflopcardsmessage();
    m->set_gameid(GameId);
    m->set_flopcard1(static_cast<uint32_t>(a));
    m->set_flopcard2(static_cast<uint32_t>(b));
    m->set_flopcard3(static_cast<uint32_t>(c));
    return p;
}

inline std::shared_ptr<NetPacket> TurnCard(int card)
{
    auto p = Make(TavolexMessage::Type_DealTurnCardMessage);
    p->GetEnvelope()->mutable_dealturncardmessage()->set_gameid(GameId);
    p->GetEnvelope()->mutable_dealturncardmessage()->set_turncard(static_cast<uint32_t>(card));
    return p;
}

inline std::shared_ptr<NetPacket> RiverCard(int card)
{
    auto p = Make(TavolexMessage::Type_DealRiverCardMessage);
    p->GetEnvelope()->mutable_dealrivercardmessage()->set_gameid(GameId);
    p->GetEnvelope()->mutable_dealrivercardmessage()->set_rivercard(static_cast<uint32_t>(card));
    return p;
}

struct ShownCards
{
    unsigned playerId;
    int card1, card2;
};

inline std::shared_ptr<NetPacket> AllInShow(const std::vector<ShownCards> &players)
{
    auto p = Make(TavolexMessage::Type_AllInShowCardsMessage);
    AllInShowCardsMessage *m = p->GetEnvelope()->mutable_allinshowcardsmessage();
    m->set_gameid(GameId);
    for (const ShownCards &s : players) {
        auto *entry = m->add_playersallin();
        entry->set_playerid(s.playerId);
        entry->set_allincard1(static_cast<uint32_t>(s.card1));
        entry->set_allincard2(static_cast<uint32_t>(s.card2));
    }
    return p;
}

struct Result
{
    unsigned playerId;
    int card1, card2;
    unsigned moneyWon, playerMoney;
    int cardsValue; // -1: not sent
};

inline void FillResult(PlayerResult &out, const Result &r)
{
    out.set_playerid(r.playerId);
    out.set_resultcard1(static_cast<uint32_t>(r.card1));
    out.set_resultcard2(static_cast<uint32_t>(r.card2));
    for (int position : {0, 1, 2, 3, 4})
        out.add_besthandposition(static_cast<uint32_t>(position));
    out.set_moneywon(r.moneyWon);
    out.set_playermoney(r.playerMoney);
    if (r.cardsValue >= 0)
        out.set_cardsvalue(static_cast<uint32_t>(r.cardsValue));
}

inline std::shared_ptr<NetPacket> Showdown(const std::vector<Result> &results)
{
    auto p = Make(TavolexMessage::Type_EndOfHandShowCardsMessage);
    EndOfHandShowCardsMessage *m = p->GetEnvelope()->mutable_endofhandshowcardsmessage();
    m->set_gameid(GameId);
    for (const Result &r : results)
        FillResult(*m->add_playerresults(), r);
    return p;
}

inline std::shared_ptr<NetPacket> WonWithoutShowdown(unsigned playerId, unsigned moneyWon, unsigned playerMoney)
{
    auto p = Make(TavolexMessage::Type_EndOfHandHideCardsMessage);
    EndOfHandHideCardsMessage *m = p->GetEnvelope()->mutable_endofhandhidecardsmessage();
    m->set_gameid(GameId);
    m->set_playerid(playerId);
    m->set_moneywon(moneyWon);
    m->set_playermoney(playerMoney);
    return p;
}

inline std::shared_ptr<NetPacket> AfterHandShow(const Result &r)
{
    auto p = Make(TavolexMessage::Type_AfterHandShowCardsMessage);
    FillResult(*p->GetEnvelope()->mutable_afterhandshowcardsmessage()->mutable_playerresult(), r);
    return p;
}

inline std::shared_ptr<NetPacket> EndOfGame(unsigned winner)
{
    auto p = Make(TavolexMessage::Type_EndOfGameMessage);
    p->GetEnvelope()->mutable_endofgamemessage()->set_gameid(GameId);
    p->GetEnvelope()->mutable_endofgamemessage()->set_winnerplayerid(winner);
    return p;
}

// The chips as the server sees them: what the client's mirror must show.
struct ChipModel
{
    std::map<unsigned, int> cash, set;
    int pot = 0;

    void Act(unsigned id, unsigned total, unsigned money)
    {
        if (total != 0)
            set[id] = int(total);
        cash[id] = int(money);
    }
    void Collect()
    {
        for (auto &s : set) {
            pot += s.second;
            s.second = 0;
        }
    }
};

// One client at a scripted table of n seats, the own player at server seat `own` (or only
// watching when `own` is negative); the other seats carry the ids 100 + seat. The client writes a game history with a commit per record.
class ScriptedTable
{
public:
    ScriptedTable(int seats, int ownSeat) : n(seats), own(ownSeat)
    {
        for (int seat = 0; seat < n; ++seat)
            ids.push_back(seat == own ? OwnId : 100u + unsigned(seat));
        for (unsigned id : ids) {
            model.cash[id] = StartCash;
            model.set[id] = 0;
        }
        logDir = home.base() + "/logs/";
        std::filesystem::create_directories(logDir);
        config = std::make_unique<ConfigFile>("tavolex", true);
        config->writeConfigInt("LogOnOff", 1);
        config->writeConfigString("LogDir", logDir);
        config->writeConfigInt("LogInterval", 0);
        log = std::make_shared<Log>(config.get());
        log->init();
        c.log = log;
    }

    unsigned Id(int serverSeat) const { return ids[size_t(serverSeat)]; }
    // The seat at which the client shows a server seat: the own player sits at 0.
    int LocalSeat(int serverSeat) const { return own < 0 ? serverSeat : (n + serverSeat - own) % n; }
    std::string Name(unsigned id) const { return id == OwnId ? "Tester" : "P" + std::to_string(id); }

    // Logs in with a password (hole cards then travel encrypted), or on a LAN without one.
    void Login()
    {
        if (password.empty()) {
            LoginLan(server, c);
            return;
        }
        c.Start(server.Port());
        server.Send(Announce(AnnounceMessage::serverTypeInternetAuth));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientLoginShow()", 1));
        c.client->SetLogin("Tester", password, false);
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_InitMessage));
        server.Send(InitAck(OwnId));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientConnect(5)", 1));
    }

    // Login, join and the other players' details: the client waits for the start.
    void Join(bool announceOthers = true)
    {
        Login();
        for (unsigned id : ids)
            if (id != OwnId)
                server.Send(PlayerInfoReply(id, Name(id)));
        std::shared_ptr<NetPacket> ack = JoinAck(GameId, own >= 0);
        ack->GetEnvelope()->mutable_joingameackmessage()->set_spectateonly(own < 0);
        server.Send(ack);
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(6)", 1));
        if (announceOthers)
            for (unsigned id : ids)
                if (id != OwnId)
                    server.Send(PlayerJoined(id));
    }

    // Login, join, the other players' details and the start; the client has built its game.
    void StartGame(unsigned dealerSeat = 0)
    {
        Join();
        server.Send(StartEvent());
        ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage));
        server.Send(GameStart(ids, Id(int(dealerSeat))));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(9)", 1));
        expectedWaits = c.gui.count("waitForGuiUpdateDone(");
    }

    // Sends one message and waits until the client has handled it: `waits` more waits for
    // the table (0 for a message that is not waited for, then `marker` tells).
    void Step(std::shared_ptr<NetPacket> packet, int waits, const std::string &marker = std::string(), int markers = 1)
    {
        expectedWaits += waits;
        server.Send(packet);
        if (!marker.empty()) {
            ASSERT_TRUE(c.gui.waitForCount(marker, markers)) << marker;
        }
        ASSERT_TRUE(c.gui.waitForCount("waitForGuiUpdateDone(", expectedWaits));
        EXPECT_EQ(c.gui.count("waitForGuiUpdateDone("), expectedWaits);
        EXPECT_EQ(c.gui.count("SignalNetClientError("), 0);
    }

    std::shared_ptr<Game> GameOf() const { return c.client->GetGame(); }
    // Whether the mirror has a game with a hand, which every step that reads the hand needs:
    // such a step asserts this first, so that a setup that failed ends the test with its
    // failure instead of a null pointer followed.
    bool HasHand() const
    {
        std::shared_ptr<Game> game = GameOf();
        return game && game->getCurrentHand();
    }

    // The mirror agrees with the model: every seat's cash and set, and the pot.
    void ExpectChips(const std::string &where) const
    {
        SCOPED_TRACE(where);
        ASSERT_TRUE(HasHand());
        std::shared_ptr<Game> game = GameOf();
        for (int seat = 0; seat < n; ++seat) {
            std::shared_ptr<PlayerInterface> p = game->getPlayerByUniqueId(Id(seat));
            ASSERT_TRUE(p) << "seat " << seat;
            EXPECT_EQ(p->getMyID(), LocalSeat(seat));
            EXPECT_EQ(p->getMyCash(), model.cash.at(Id(seat))) << "cash of " << Id(seat);
            EXPECT_EQ(p->getMySet(), model.set.at(Id(seat))) << "set of " << Id(seat);
        }
        EXPECT_EQ(game->getCurrentHand()->getBoard()->getPot(), model.pot);
    }

    // Rejoins a running game before hand handNum + 1 with the given cash per server seat. The
    // table announces the players at it, as a server does; those of `goneSeats` left it before.
    // A server sends a rejoin's start when its next hand begins, without waiting for the
    // client's acknowledgement of the event: with `startAtOnce` that hand begins at once.
    void RejoinGame(const std::vector<unsigned> &cash, unsigned dealerSeat, unsigned handNum,
                    const std::set<int> &goneSeats = {}, bool startAtOnce = false)
    {
        Join(false);
        for (int seat = 0; seat < n; ++seat)
            if (seat != own && goneSeats.count(seat) == 0)
                server.Send(PlayerJoined(Id(seat)));
        server.Send(StartEvent(true));
        if (!startAtOnce) {
            ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(8)", 1));
            ASSERT_TRUE(server.WaitForPacket(TavolexMessage::Type_StartEventAckMessage));
        }
        std::vector<std::pair<unsigned, unsigned>> seats;
        for (int seat = 0; seat < n; ++seat) {
            seats.push_back({Id(seat), cash[size_t(seat)]});
            model.cash[Id(seat)] = int(cash[size_t(seat)]);
        }
        server.Send(GameRejoin(seats, Id(int(dealerSeat)), handNum));
        ASSERT_TRUE(c.gui.waitForCount("SignalNetClientGameInfo(9)", 1));
        expectedWaits = c.gui.count("waitForGuiUpdateDone(");
    }

    std::string HistoryPath() const { return log->getLogFilePath(); }

    TempConfigHome home;
    std::string logDir;
    std::unique_ptr<ConfigFile> config;
    std::shared_ptr<Log> log;
    ScriptedServer server;
    ClientUnderTest c;
    int n;
    int own;
    std::vector<unsigned> ids;
    ChipModel model;
    int expectedWaits = 0;
    int handsStarted = 0;
    std::string password;
};

} // namespace handscript
