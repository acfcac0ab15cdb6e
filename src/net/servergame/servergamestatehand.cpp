// The hand of a server table: the start of each hand with the players' hole cards, and the
// engine steps paced by the table's state timer.
#include <chrono>
#include <sstream>
#include <vector>

#include "core/crypthelper.h"
#include "core/loghelper.h"
#include "core/tavolexexception.h"
#include "engine/berointerface.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "net/netpacket.h"
#include "net/servergame/servergamepacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/sessiondata.h"

// The object behind Instance. Timer callbacks keep its address as this, which stays valid because
// the object has static storage duration.
ServerGameStateHand ServerGameStateHand::s_state;

namespace {
constexpr int EncryptionFailedErrorId = 19;
// EngineLoop throws this code and the two below when the engine's round or current player
// contradicts what the step expects. The encryption code above concerns a single player and leaves
// the table running.
constexpr int AllInRoundGoesOnErrorId = 131;
constexpr int PlayerNotActiveErrorId = 117;
constexpr int RoundWentBackErrorId = 111;

// The blind of the first active player who holds the button.
void SendBlind(ServerGame &server, Game &game, int button, NetGameState state)
{
    // Stops at the first match, so at most one packet goes out. If no active player holds the
    // button, nothing is sent.
    for (const auto &player : *game.getActivePlayerList()) {
        if (player->getMyButton() == button) {
            ServerGameStateWaitPlayerAction::SendPlayersActionDone(server, player, state);
            return;
        }
    }
}

// Joins the values with single spaces: player 12 in game 3, hand 7, with cards 4 and 51 gives "12
// 3 7 4 51". The spaces keep neighbouring numbers apart, and the hand number makes the text differ
// when a player gets the same cards again in a later hand.
std::string HoleCardText(unsigned playerId, unsigned gameId, int handNum, const int cards[2])
{
    std::ostringstream text;
    text << playerId << ' ' << gameId << ' ' << handNum << ' ' << cards[0] << ' ' << cards[1];
    return text.str();
}
} // namespace

// The first engine step runs from the timer and not inside the state change, so the change is
// complete before the engine can ask for another one.
void ServerGameStateHand::Enter(ServerGamePtr game)
{
    game->GetStateTimer1().Arm(std::chrono::milliseconds(EngineStepMs), [this, game] { TimerLoop(game); });
}

// State timer 1 is shared with other states, so a pending engine step must not outlive this one.
void ServerGameStateHand::Exit(ServerGamePtr game)
{
    game->GetStateTimer1().Cancel();
}

void ServerGameStateHand::InternalProcessPacket(ServerGamePtr game, SessionPtr session, PacketPtr packet)
{
    AbstractServerGameStateRunning::InternalProcessPacket(game, session, packet);
}

// Players who return are brought back before initHand, so that the new hand can include them. The
// hole cards go out next, and only then does startHand run and the blinds get reported, so clients
// know their hand before the first action arrives.
void ServerGameStateHand::StartNewHand(ServerGamePtr game)
{
    ReactivatePlayers(game);
    InitRejoiningPlayers(game);
    InitNewSpectators(game);

    std::shared_ptr<Game> engine = game->GetGame();
    engine->initHand();
    std::shared_ptr<HandInterface> hand = engine->getCurrentHand();
    hand->getFlop()->skipFirstRunGui();
    hand->getTurn()->skipFirstRunGui();
    hand->getRiver()->skipFirstRunGui();

    for (const auto &seat : *engine->getSeatsList()) {
        // A seat without a session, such as a computer player's, gets no packet. Nor does a seat
        // whose player id is 0.
        SessionPtr session = game->GetSessionManager().GetSessionByUniquePlayerId(seat->getMyUniqueID());
        if (!session || seat->getMyUniqueID() == 0)
            continue;
        int cards[2];
        seat->getMyCards(cards);
        // Each seat gets a packet of its own, because it carries that player's hole cards. Reusing
        // one packet would carry an earlier player's cards along.
        PacketPtr packet = CreateNetPacketHandStart(*game);
        HandStartMessage *start = packet->GetEnvelope()->mutable_handstartmessage();
        const std::string password = session->AuthGetPassword();
        // The session's password decides the form of the cards. Without one they go out as plain
        // numbers; otherwise they are encrypted with the password as key material.
        if (password.empty()) {
            start->mutable_plaincards()->set_plaincard1(static_cast<uint32_t>(cards[0]));
            start->mutable_plaincards()->set_plaincard2(static_cast<uint32_t>(cards[1]));
        } else {
            std::vector<unsigned char> cipher;
            const std::string text =
                HoleCardText(seat->getMyUniqueID(), game->GetId(), engine->getCurrentHandID(), cards);
            // The cipher is looked at only after a successful call, and an empty result counts as
            // a failure too. The affected player is removed and the loop goes on, so the others
            // still get their cards.
            if (!CryptHelper::AES128Encrypt(reinterpret_cast<const unsigned char *>(password.data()),
                                            static_cast<unsigned>(password.size()), text, cipher)
                || cipher.empty()) {
                game->RemovePlayer(seat->getMyUniqueID(), EncryptionFailedErrorId);
                continue;
            }
            // Built from the iterators and not from a C string, since encrypted bytes may include
            // zeros that would cut the text short.
            start->set_encryptedcards(std::string(cipher.begin(), cipher.end()));
        }
        game->SendToSession(session, packet);
    }
    // Spectators get the same start message with no cards filled in.
    game->SendToAllPlayers(CreateNetPacketHandStart(*game), ServerGame::MaskSpectators);

    engine->startHand();
    // The blinds are reported after startHand. Each call gives its round explicitly, because the
    // current round of the hand would not tell the small blind from the big one.
    SendBlind(*game, *engine, buttonSmallBlind, netStatePreflopSmallBlind);
    SendBlind(*game, *engine, buttonBigBlind, netStatePreflopBigBlind);
}

void ServerGameStateHand::FailTable(ServerGamePtr game, const char *where, const std::string &what)
{
    // Logged before the sessions are removed, so the line still shows how many players were at the
    // table.
    internal_log_err("Game " + std::to_string(game->GetId()) + " - " + where + what + " - players in game: "
                     + std::to_string(game->GetSessionManager().GetSessionCountWithState(ServerGame::MaskPlayers))
                     + "\n");
    game->RemoveAllSessions();
}

void ServerGameStateHand::TimerLoop(ServerGamePtr game)
{
    // A callback may run after the table has changed its state. It must then leave both the engine
    // and the timer alone.
    if (&game->GetState() != this)
        return;
    try {
        EngineLoop(game);
    } catch (const TavolexException &e) {
        FailTable(game, "Engine exception in TimerLoop: ", e.what());
    }
}

// Advances the engine by one step and compares the round before and after. A finished river ends
// the hand, an unchanged round means that someone has to act, and a later round means that new
// cards are due. Each of these paths arms the next timer, changes the state or hands over to
// EndOfHand; a path without one of these would leave the table standing still.
void ServerGameStateHand::EngineLoop(ServerGamePtr game)
{
    std::shared_ptr<Game> engine = game->GetGame();
    if (!engine)
        return;
    std::shared_ptr<HandInterface> hand = engine->getCurrentHand();
    // Has to be read before switchRounds, which may move the hand on. If the flop betting is over,
    // this holds the flop and roundAfter the turn, and the turn card is sent.
    const GameState roundBefore = hand->getCurrentRound();
    hand->switchRounds();
    // When the players are all-in there is no betting left to run, and the rounds advance through
    // switchRounds alone.
    if (!hand->getAllInCondition())
        hand->getCurrentBeRo()->run();
    const GameState roundAfter = hand->getCurrentRound();

    // Tested first, because this round also lies after roundBefore and would otherwise be taken
    // for a round with new cards.
    if (roundAfter == gameStatePostRiver) {
        hand->getCurrentBeRo()->postRiverRun();
        EndOfHand(game);
        return;
    }
    if (roundAfter == roundBefore) {
        // With everyone all-in nobody can act, so a round that stays the same would repeat
        // forever. The exception ends the table instead.
        if (hand->getAllInCondition())
            throw ServerException(__FILE__, __LINE__, AllInRoundGoesOnErrorId, 0);
        std::shared_ptr<PlayerInterface> player = engine->getCurrentPlayer();
        if (!player->getMyActiveStatus())
            throw ServerException(__FILE__, __LINE__, PlayerNotActiveErrorId, 0);
        PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_PlayersTurnMessage);
        PlayersTurnMessage *turn = packet->GetEnvelope()->mutable_playersturnmessage();
        turn->set_gameid(game->GetId());
        turn->set_playerid(player->getMyUniqueID());
        turn->set_gamestate(static_cast<NetGameState>(roundAfter));
        game->SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
        if (player->getMyType() != playerTypeComputer) {
            // A human is waited for only if they are both connected and active in their session.
            // Otherwise the fold is made at once and the next step follows 50 ms later, so the
            // others need not sit through an action timeout.
            if (game->GetSessionManager().IsPlayerConnected(player->getMyUniqueID()) && player->isSessionActive()) {
                game->SetState(ServerGameStateWaitPlayerAction::Instance());
            } else {
                ServerGameStateWaitPlayerAction::PerformPlayerAction(*game, player, playerActionFold, 0);
                game->GetStateTimer1().Arm(std::chrono::milliseconds(EngineStepMs), [this, game] { TimerLoop(game); });
            }
        } else {
            // The turn has already been announced. The computer's action follows two seconds later
            // in TimerComputerAction, so clients can see whose turn it is.
            game->GetStateTimer1().Arm(std::chrono::milliseconds(ComputerActionMs),
                                       [this, game] { TimerComputerAction(game); });
        }
        return;
    }
    if (roundBefore < roundAfter) {
        unsigned notFolded = 0;
        for (const auto &player : *engine->getActivePlayerList()) {
            if (player->getMyAction() != playerActionFold)
                ++notFolded;
        }
        // The cards are shown once in a hand, and only if at least two players can still win.
        // After an all-in on the flop, the first advance shows the cards and TimerShowCards then
        // sends the turn card; at the next advance the flag is set, so the river card goes out
        // directly.
        if (hand->getAllInCondition() && !hand->getCardsShown() && notFolded >= 2) {
            PacketPtr packet = NewServerGamePacket(TavolexMessage::Type_AllInShowCardsMessage);
            AllInShowCardsMessage *show = packet->GetEnvelope()->mutable_allinshowcardsmessage();
            show->set_gameid(game->GetId());
            for (const auto &player : *engine->getActivePlayerList()) {
                if (player->getMyAction() == playerActionFold)
                    continue;
                int cards[2];
                player->getMyCards(cards);
                AllInShowCardsMessage_PlayerAllIn *entry = show->add_playersallin();
                entry->set_playerid(player->getMyUniqueID());
                entry->set_allincard1(static_cast<uint32_t>(cards[0]));
                entry->set_allincard2(static_cast<uint32_t>(cards[1]));
            }
            game->SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
            hand->setCardsShown(true);
            // The cards of the new round are not sent yet. TimerShowCards sends them after two
            // seconds, so the revealed hands are seen first.
            game->GetStateTimer1().Arm(std::chrono::milliseconds(ShowCardsMs), [this, game] { TimerShowCards(game); });
        } else {
            SendNewRoundCards(*game, *engine, roundAfter);
            game->GetStateTimer1().Arm(std::chrono::seconds(GetDealCardsDelaySec(*game)),
                                       [this, game] { TimerLoop(game); });
        }
        return;
    }
    throw ServerException(__FILE__, __LINE__, RoundWentBackErrorId, 0);
}

// Lets the computer player act, reports the action and goes straight on with EngineLoop. The pause
// has already passed before this call, so no further delay is needed.
void ServerGameStateHand::TimerComputerAction(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    try {
        std::shared_ptr<PlayerInterface> player = game->GetGame()->getCurrentPlayer();
        player->action();
        ServerGameStateWaitPlayerAction::SendPlayersActionDone(*game, player);
        EngineLoop(game);
    } catch (const TavolexException &e) {
        FailTable(game, "Computer timer exception: ", e.what());
    }
}

void ServerGameStateHand::TimerShowCards(ServerGamePtr game)
{
    if (&game->GetState() != this)
        return;
    // A failure here would leave the table without a timer: it ends the table as in TimerLoop.
    try {
        std::shared_ptr<Game> engine = game->GetGame();
        // No engine step has run since the cards were shown, so the hand's current round is still
        // the one whose cards are due.
        SendNewRoundCards(*game, *engine, engine->getCurrentHand()->getCurrentRound());
        game->GetStateTimer1().Arm(std::chrono::seconds(GetDealCardsDelaySec(*game)),
                                   [this, game] { TimerLoop(game); });
    } catch (const TavolexException &e) {
        FailTable(game, "Engine exception in TimerShowCards: ", e.what());
    }
}

// Gives clients time to show the new cards before the next step. After the turn card an all-in
// hand waits 4 seconds and not 2, as no betting separates it from the river card. Other rounds
// return 0, so the next step is due at once.
int ServerGameStateHand::GetDealCardsDelaySec(ServerGame &game)
{
    std::shared_ptr<HandInterface> hand = game.GetGame()->getCurrentHand();
    switch (hand->getCurrentRound()) {
    case gameStateFlop:
        return 5;
    case gameStateTurn:
        return hand->getAllInCondition() ? 4 : 2;
    case gameStateRiver:
        return 2;
    default:
        return 0;
    }
}

void ServerGameStateHand::SendNewRoundCards(ServerGame &server, Game &game, int round)
{
    // The board has five places: 0 to 2 are the flop, 3 the turn and 4 the river. Each message
    // carries only the cards of its own round, so later cards are not given away early.
    int cards[5];
    game.getCurrentHand()->getBoard()->getMyCards(cards);
    PacketPtr packet;
    switch (round) {
    case gameStateFlop: {
        packet = NewServerGamePacket(TavolexMessage::Type_DealFlopCardsMessage);
        DealFlopCardsMessage *flop = packet->GetEnvelope()->mutable_dealflopcardsmessage();
        flop->set_gameid(server.GetId());
        flop->set_flopcard1(static_cast<uint32_t>(cards[0]));
        flop->set_flopcard2(static_cast<uint32_t>(cards[1]));
        flop->set_flopcard3(static_cast<uint32_t>(cards[2]));
        break;
    }
    case gameStateTurn: {
        packet = NewServerGamePacket(TavolexMessage::Type_DealTurnCardMessage);
        DealTurnCardMessage *turn = packet->GetEnvelope()->mutable_dealturncardmessage();
        turn->set_gameid(server.GetId());
        turn->set_turncard(static_cast<uint32_t>(cards[3]));
        break;
    }
    case gameStateRiver: {
        packet = NewServerGamePacket(TavolexMessage::Type_DealRiverCardMessage);
        DealRiverCardMessage *river = packet->GetEnvelope()->mutable_dealrivercardmessage();
        river->set_gameid(server.GetId());
        river->set_rivercard(static_cast<uint32_t>(cards[4]));
        break;
    }
    // The other rounds bring no new board cards, and the function returns before the empty packet
    // pointer could be sent.
    default:
        return;
    }
    server.SendToAllPlayers(packet, ServerGame::MaskPlayersAndSpectators);
}
