// Between two hands of a network game: the start of each hand, cards shown after a hand, the
// end of the game and a player's new id after a rejoin.
#include <climits>
#include <vector>

#include "engine/berointerface.h"
#include "engine/clientcallback.h"
#include "engine/game.h"
#include "engine/guiinterface.h"
#include "engine/handinterface.h"
#include "engine/log.h"
#include "engine/playerinterface.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/holecardtext.h"
#include "net/netpacket.h"

namespace clienthand {

// Throws instead of returning null, so callers use the result unchecked. The seat must also lie
// within 0 to the number of players minus 1, because it is handed on to the table as an index.
std::shared_ptr<PlayerInterface> FindPlayer(ClientThread &client, const Game &game, unsigned playerId)
{
    std::shared_ptr<PlayerInterface> player = game.getPlayerByUniqueId(playerId);
    if (!player || player->getMyID() < 0 || player->getMyID() >= client.GetStartData().numberOfPlayers)
        ThrowClientError(ClientThread::ErrUnknownPlayer);
    return player;
}

// Wire amounts are unsigned and the engine's are int: 2147483647 passes, while 2147483648 would no
// longer fit and is refused.
int CheckedAmount(uint32_t value)
{
    if (value > static_cast<uint32_t>(INT_MAX))
        ThrowClientError(ClientThread::ErrInvalidPacket);
    return static_cast<int>(value);
}

// Accepts 0 to 51. As -1 can never come from here, it remains free to mean "no card".
int CheckedCard(uint32_t value)
{
    if (value > 51)
        ThrowClientError(ClientThread::ErrInvalidPacket);
    return static_cast<int>(value);
}

// Reads and checks all fields into a copy, so that a bad value throws before the caller has
// changed the player.
CheckedResult ReadResult(const PlayerResult &result)
{
    CheckedResult out;
    out.cards[0] = CheckedCard(result.resultcard1());
    out.cards[1] = CheckedCard(result.resultcard2());
    out.cash = CheckedAmount(result.playermoney());
    out.won = CheckedAmount(result.moneywon());
    for (int i = 0; i < 5; ++i) {
        // Positions that were not sent become 0, and any beyond the fifth are ignored. Valid ones
        // run from 0 to 6, for two hole cards and five on the board.
        const uint32_t position = i < result.besthandposition_size() ? result.besthandposition(i) : 0;
        if (position > 6)
            ThrowClientError(ClientThread::ErrInvalidPacket);
        out.positions[i] = static_cast<int>(position);
    }
    return out;
}

} // namespace clienthand

using namespace clienthand;

namespace {

// The own hole cards of a hand start, in the form that the login asks for; -1 when absent.
void ReadOwnCards(ClientThread &client, const Game &game, const HandStartMessage &msg, int cards[2])
{
    // Set first, so that each early return below leaves "no cards" and not undefined values.
    cards[0] = cards[1] = -1;
    const std::string &password = client.GetContext().password;
    // With no password, as after a guest login, there is no key to decrypt with, so only plain
    // cards are looked at; encrypted ones are ignored.
    if (password.empty()) {
        if (msg.has_plaincards()) {
            cards[0] = CheckedCard(msg.plaincards().plaincard1());
            cards[1] = CheckedCard(msg.plaincards().plaincard2());
        }
        return;
    }
    // Absent cards are no error: the hand starts with both at -1.
    if (!msg.has_encryptedcards())
        return;
    // The text must name this player, this game and the hand about to start; anything else
    // (another hand, a number that goes backwards, garbage) is no card of ours.
    int decrypted[2];
    // The game still carries the id of the last hand here, since initHand runs later in
    // HandleHandStart. After hand 7 the text must therefore be made for hand 8.
    if (!HoleCardText::Decrypt(password, msg.encryptedcards(), client.GetGuiPlayerId(), client.GetGameId(),
                               static_cast<unsigned>(game.getCurrentHandID() + 1), decrypted))
        ThrowClientError(ClientThread::ErrUnknownPlayer);
    cards[0] = decrypted[0];
    cards[1] = decrypted[1];
}

// The insert goes through the list handle into the game's own list. A player who is already in it
// is left where he is, so he never gets two turns.
void InsertBySeat(PlayerList list, const std::shared_ptr<PlayerInterface> &player)
{
    for (const auto &entry : *list)
        if (entry->getMyUniqueID() == player->getMyUniqueID())
            return;
    // Kept in seat order, as the game keeps it, so that buttons and turns go round correctly.
    auto it = list->begin();
    // Stops at the first seat that is not lower: with seats 0, 2 and 5, a player of seat 3 goes in
    // before 5. With no higher seat he is appended.
    while (it != list->end() && (*it)->getMyID() < player->getMyID())
        ++it;
    list->insert(it, player);
}

// Works in three steps: check the whole message, clear the last hand from the seats and apply the
// new states, then start the hand in the engine and on the table. The state changes last, so turns
// are handled only once the hand exists.
void HandleHandStart(ClientThread &client, Game &game, const HandStartMessage &msg)
{
    int ownCards[2];
    ReadOwnCards(client, game, msg, ownCards);
    const int smallBlind = CheckedAmount(msg.smallblind());
    // The upper limit keeps the doubling for the minimum raise within an int: 1073741823 still
    // passes and gives 2147483646.
    if (smallBlind <= 0 || smallBlind > INT_MAX / 2)
        ThrowClientError(ClientThread::ErrInvalidPacket);

    // Every seat is looked up before anything changes, so a refused start leaves the table as it was.
    const int n = client.GetStartData().numberOfPlayers;
    // Fewer states than seats are accepted, and the seats left over keep their status. A count of
    // 0 must not get through, as the seat formula divides by it.
    if (n <= 0 || msg.seatstates_size() > n)
        ThrowClientError(ClientThread::ErrInvalidPacket);
    const int ownSeat = client.GetOrigGuiPlayerNum();
    std::vector<std::shared_ptr<PlayerInterface>> seatPlayers;
    for (int i = 0; i < msg.seatstates_size(); ++i) {
        // Turns the server's seat order so that the own seat becomes 0. With 6 players and own
        // seat 2, entry 2 maps to 0, entry 1 to 5 and entry 0 to 4. The second addition of n keeps
        // the result from being negative.
        std::shared_ptr<PlayerInterface> player = game.getPlayerByNumber(((n + i - ownSeat) % n + n) % n);
        if (!player)
            ThrowClientError(ClientThread::ErrUnknownPlayer);
        seatPlayers.push_back(player);
    }

    PlayerList seats = game.getSeatsList();
    // Covers all seats, also those without a state in the message, so no cards or sets of the last
    // hand remain.
    for (const auto &player : *seats) {
        int none[2] = {-1, -1};
        player->setMyCards(none);
        player->setMyCardsValueInt(0);
        player->setMySetNull();
    }
    GuiInterface &gui = client.GetGui();
    client.PrepareGuiForNewHand();

    for (size_t i = 0; i < seatPlayers.size(); ++i) {
        const std::shared_ptr<PlayerInterface> &player = seatPlayers[i];
        switch (msg.seatstates(static_cast<int>(i))) {
        case netPlayerStateNormal:
            player->setIsSessionActive(true);
            // Only a player who was out is put back into the active list; one who is still active
            // is in his place already.
            if (!player->getMyActiveStatus()) {
                player->setMyActiveStatus(true);
                InsertBySeat(game.getActivePlayerList(), player);
            }
            break;
        // Changes the session flag alone. Cash and active status stay, so a player who has lost
        // his connection still belongs to the hand.
        case netPlayerStateSessionInactive:
            player->setIsSessionActive(false);
            break;
        // Losing the active status also means that a later normal state brings him back through
        // the insert above.
        case netPlayerStateNoMoney:
            player->setMyCash(0);
            player->setMySetNull();
            player->setMyActiveStatus(false);
            break;
        default:
            break;
        }
    }
    gui.refreshSet();
    // The front of the seats list is the own seat. This has to follow the loop that clears all
    // cards, or the new ones would be lost; a spectator has none to set.
    if (!client.IsSpectating() && !seats->empty())
        seats->front()->setMyCards(ownCards);

    // The hand is fetched after initHand, so that the small blind and the minimum raise (100 for a
    // small blind of 50) go to the new hand, and both are in place before startHand.
    game.initHand();
    std::shared_ptr<HandInterface> hand = game.getCurrentHand();
    hand->setSmallBlind(smallBlind);
    hand->getCurrentBeRo()->setMinimumRaise(2 * smallBlind);
    game.startHand();

    gui.dealHoleCards();
    gui.refreshGameLabels(gameStatePreflop);
    gui.refreshPot();
    gui.refreshCash();
    // The deal is drawn before the state changes, so the first blind or turn does not overtake it
    // on the table.
    client.WaitForGuiUpdateDone();
    client.GetCallback().SignalNetClientGameInfo(10);
    client.SetState(ClientStateRunHand::Instance());
}

// Player and result are checked in full before the first change, so a bad packet leaves the player
// as he was.
void HandleAfterHandShowCards(ClientThread &client, Game &game, const PlayerResult &result)
{
    std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, result.playerid());
    CheckedResult checked = ReadResult(result);
    player->setMyCards(checked.cards);
    // A value of 0 counts as not sent; the player then keeps the one he has.
    if (result.cardsvalue() != 0)
        player->setMyCardsValueInt(CheckedAmount(result.cardsvalue()));
    player->setMyBestHandPosition(checked.positions);
    player->setMyCash(checked.cash);
    player->setLastMoneyWon(checked.won);
    client.GetCallback().SignalNetClientPostRiverShowCards(result.playerid());
    if (std::shared_ptr<Log> log = client.GetClientLog())
        log->logHoleCardsHandName(game.getActivePlayerList(), player, true);
}

// The winner is looked up first, so an unknown id throws before anything is logged or closed. Then
// the log is flushed, the table cleared, the lobby messages are subscribed to again and the client
// waits for another game.
void HandleEndOfGame(ClientThread &client, Game &game, const EndOfGameMessage &msg)
{
    std::shared_ptr<PlayerInterface> winner = FindPlayer(client, game, msg.winnerplayerid());
    client.GetGui().logPlayerWinGame(winner->getMyName(), game.getMyGameID());
    if (std::shared_ptr<Log> log = client.GetClientLog())
        log->flushLog();
    client.PrepareGuiForNewHand();
    client.ResubscribeLobbyMsg();
    client.GetCallback().SignalNetClientWaitDialog();
    client.GetCallback().SignalNetClientGameInfo(12);
    client.SetState(ClientStateWaitGame::Instance());
}

void HandlePlayerIdChanged(ClientThread &client, Game &game, const PlayerIdChangedMessage &msg)
{
    std::shared_ptr<PlayerInterface> player = FindPlayer(client, game, msg.oldplayerid());
    // Two seats with one id would make every later message ambiguous.
    if (msg.newplayerid() != msg.oldplayerid() && game.getPlayerByUniqueId(msg.newplayerid()))
        ThrowClientError(ClientThread::ErrInvalidPacket);
    // Later packets name the player by the new id, and FindPlayer searches by it, so the old one
    // finds nobody from here on.
    player->setMyUniqueID(msg.newplayerid());
    player->setMyStayOnTableStatus(true);
    // The dealer is kept as a unique id and has to follow the change: if player 17 was dealer and
    // returns as 42, the position becomes 42.
    if (game.getDealerPosition() == msg.oldplayerid())
        game.setDealerPosition(msg.newplayerid());
    PlayerInfo info;
    // Without cached data for the new id the old name stays.
    if (client.GetCachedPlayerInfo(msg.newplayerid(), info))
        player->setMyName(info.playerName);
}

} // namespace

// A hand start or shown cards without a game are refused as invalid, while the end of a game or a
// changed id is then simply ignored. Of these messages, the hand start and the end of the game
// leave this state.
void ClientStateWaitHand::InternalHandlePacket(std::shared_ptr<ClientThread> client, std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &m = *packet->GetEnvelope();
    std::shared_ptr<Game> game = client->GetGame();
    switch (m.messagetype()) {
    case TavolexMessage::Type_HandStartMessage:
        if (!game)
            ThrowClientError(ClientThread::ErrInvalidPacket);
        HandleHandStart(*client, *game, m.handstartmessage());
        break;
    case TavolexMessage::Type_AfterHandShowCardsMessage:
        if (!game)
            ThrowClientError(ClientThread::ErrInvalidPacket);
        HandleAfterHandShowCards(*client, *game, m.afterhandshowcardsmessage().playerresult());
        break;
    case TavolexMessage::Type_EndOfGameMessage:
        if (game)
            HandleEndOfGame(*client, *game, m.endofgamemessage());
        break;
    case TavolexMessage::Type_PlayerIdChangedMessage:
        if (game)
            HandlePlayerIdChanged(*client, *game, m.playeridchangedmessage());
        break;
    default:
        break;
    }
}
