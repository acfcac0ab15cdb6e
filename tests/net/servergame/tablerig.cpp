/*
 * Runs a server table without a network: client packets go straight into the table's handler, and
 * what the table sends is read back as bytes from a fake endpoint and parsed again. Time stands
 * still until Advance moves the manual clock and pumps the io context, which is when due timers
 * fire. The lobby half records the table's calls and changes the session as far as later steps
 * depend on it. Packets flow from the endpoint through Collect into a full history and a queue of
 * unread ones.
 */
#include "tablerig.h"

#include <algorithm>
#include <chrono>

#include <boost/asio/steady_timer.hpp>

#include "engine/boardinterface.h"
#include "engine/game.h"

// The sender and the chat cleaner both take the io context, so it must be built first; the order
// of the members in the class ensures that.
TestLobby::TestLobby()
    : io(std::make_shared<boost::asio::io_context>()), sender(io),
      cleaner(std::make_shared<ChatCleanerManager>(*this, io))
{
}

// The map holds the computers signed on at the moment. A second call with the same id leaves the
// first entry in place.
void TestLobby::AddComputerPlayer(std::shared_ptr<PlayerData> player)
{
    computers.emplace(player->GetUniqueId(), player);
}

void TestLobby::RemoveComputerPlayer(std::shared_ptr<PlayerData> player)
{
    computers.erase(player->GetUniqueId());
}

// A player outside inLobby gives false and leaves no record. For the others just the id is kept;
// the packet is dropped.
bool TestLobby::SendToLobbyPlayer(unsigned playerId, std::shared_ptr<NetPacket>)
{
    if (!inLobby.count(playerId))
        return false;
    lobbyPackets.push_back(playerId);
    return true;
}

// Puts the session back into the state it had before Join and cuts its link to the table. The
// table's own player list is not touched here.
void TestLobby::ReAddSession(std::shared_ptr<SessionData> session, int reason, unsigned)
{
    reAdded.push_back({session->GetId(), reason});
    session->SetState(SessionData::SessionStateLobby);
    session->SetGame(nullptr);
}

void TestLobby::SessionError(std::shared_ptr<SessionData> session, int errorId)
{
    errors.push_back({session->GetId(), errorId});
    session->SetState(SessionData::SessionStateClosed);
    session->SetGame(nullptr);
}

void TestLobby::ResubscribeLobbyMsg(std::shared_ptr<SessionData> session)
{
    session->SetWantsLobbyMsg();
    Note("resubscribe", 0, session->GetId());
}

// Compares whole strings: "playerJoined 1 4" is found, "playerJoined 1" is not. It tells neither
// how often nor in what order a note was made.
bool TestLobby::HasNote(const std::string &note) const
{
    return std::find(notes.begin(), notes.end(), note) != notes.end();
}

TableRig::TableRig(const GameData &data, ServerMode mode, const std::string &password, unsigned adminId)
{
    // The mode is set before the table exists, so the table never meets the default one. The
    // table's id is fixed at 1, which is why the test packets carry game id 1.
    lobby->mode = mode;
    game = std::make_shared<ServerGame>(lobby, 1, "table", password, data, adminId, 0, gui, config);
    game->Init();
}

TableRig::~TableRig()
{
    // The pump after Exit lets handlers that are ready run while the clock, the lobby and the
    // other members still exist.
    game->Exit();
    RunReady();
}

// Settings(3) gives three seats, 1000 chips each, a first small blind of 10 and a time-out of 20.
// Fields not set here keep the defaults of GameData.
GameData TableRig::Settings(int seats, int startCash, int smallBlind, int timeout)
{
    GameData data;
    data.numberOfPlayers = seats;
    data.startCash = startCash;
    data.firstSmallBlind = smallBlind;
    data.timeOutPlayerAction = timeout;
    data.delayBetweenHands = 5;
    return data;
}

std::shared_ptr<SessionData> TableRig::Client(unsigned id, const std::string &name, const std::string &loginPassword,
                                              PlayerRights rights)
{
    auto session = endpoint->MakeSession(id, callback, *lobby->io, false, "10.0.0." + std::to_string(id));
    session->SetClientAddr("10.0.0." + std::to_string(id));
    auto player = std::make_shared<PlayerData>(id, 0, playerTypeHuman, rights, false);
    player->SetName(name);
    player->SetGuid("guid-" + std::to_string(id));
    session->SetPlayerData(player);
    session->SetState(SessionData::SessionStateLobby);
    if (!loginPassword.empty())
        session->AuthSetPassword(loginPassword);
    // Collect reads just the sessions in this map and then clears the endpoint's records, so
    // packets of an unregistered session would be lost. Using an id again replaces the earlier
    // session.
    sessions[id] = session;
    return session;
}

void TableRig::Join(const std::shared_ptr<SessionData> &session, bool spectate)
{
    // State and game must be set before AddSession. A refused join calls ReAddSession from inside
    // it, which resets both; setting them afterwards would make the refused session look seated.
    session->SetState(spectate ? SessionData::SessionStateSpectating : SessionData::SessionStateGame);
    session->SetGame(game);
    game->AddSession(session, spectate);
}

std::shared_ptr<SessionData> TableRig::JoinNew(unsigned id, const std::string &name, bool spectate,
                                               const std::string &loginPassword)
{
    auto session = Client(id, name, loginPassword);
    Join(session, spectate);
    return session;
}

void TableRig::Send(const std::shared_ptr<SessionData> &session, const std::shared_ptr<NetPacket> &packet)
{
    // The packet object is passed on as it is, without being serialised, and the table has handled
    // it when this call returns.
    game->HandlePacket(session, packet);
}

void TableRig::RunReady()
{
    // A timer of the system clock makes the reactor look at every timer queue again, the
    // table's (on the manual clock) included.
    bool kicked = false;
    boost::asio::steady_timer kick(*lobby->io);
    kick.expires_at(std::chrono::steady_clock::now());
    kick.async_wait([&kicked](const boost::system::error_code &) { kicked = true; });
    // An io context that ran out of work counts as stopped and would run nothing more until it is
    // restarted.
    lobby->io->restart();
    // Each round runs at most one handler or waits up to 100 ms, so the loop gives up after about
    // 100 seconds if the kick never comes.
    for (int i = 0; i < 1000 && !kicked; ++i)
        lobby->io->run_one_for(std::chrono::milliseconds(100));
    lobby->io->restart();
    // Runs what is ready by now, including work queued by the handlers above, and returns without
    // waiting for later timers.
    lobby->io->poll();
    gui.clear();
}

void TableRig::Advance(int64_t milliseconds, int64_t stepMs)
{
    // Advance(120) moves by 50, 50 and 20 ms. Small steps let a timer set by a handler count from
    // about the moment that handler was due, not from the end of the whole jump. The step must be
    // positive, or the loop would not end.
    for (int64_t done = 0; done < milliseconds; done += stepMs) {
        clock.advanceMilliseconds(std::min(stepMs, milliseconds - done));
        RunReady();
    }
}

void TableRig::Collect()
{
    lobby->io->restart();
    // Sends still queued on the io context have to run first, or their packets would be missing
    // from this round.
    lobby->io->poll();
    // The endpoint's records are moved here, so that each packet is parsed once.
    for (const auto &entry : sessions) {
        for (const std::string &bytes : endpoint->Sent(entry.first)) {
            // Both lists share one parsed packet, so a test that changes a packet from Take also
            // changes what All returns.
            auto packet = NetPacket::Create(bytes.data(), bytes.size());
            m_history[entry.first].push_back(packet);
            m_pending[entry.first].push_back(packet);
        }
    }
    endpoint->ClearRecords();
}

std::vector<std::shared_ptr<NetPacket>> TableRig::All(unsigned sessionId)
{
    Collect();
    return m_history[sessionId];
}

// Swapping with an empty list hands over the unread packets and leaves the queue empty; the
// history that All returns stays complete.
std::vector<std::shared_ptr<NetPacket>> TableRig::Take(unsigned sessionId)
{
    Collect();
    std::vector<std::shared_ptr<NetPacket>> fresh;
    fresh.swap(m_pending[sessionId]);
    return fresh;
}

// A null packet becomes -1, so it shows up as a mismatch in a comparison instead of crashing the
// test.
std::vector<int> TableRig::Types(const std::vector<std::shared_ptr<NetPacket>> &packets)
{
    std::vector<int> types;
    for (const auto &packet : packets)
        types.push_back(packet ? static_cast<int>(packet->GetEnvelope()->messagetype()) : -1);
    return types;
}

// A bet moves chips from cash to the seat's set and later to the pot, so the sum stays the same: a
// player with 500 who bets 50 counts as 450 + 50. A game must exist in the engine.
int TableRig::ChipsInPlay() const
{
    std::shared_ptr<const Game> engine = game->GetGame();
    int chips = engine->getCurrentBoard()->getPot();
    int seats = game->GetStartData().numberOfPlayers; // the free seats hold no chips of the game
    for (const auto &seat : *engine->getSeatsList()) {
        // With four players the counter reads 4, 3, 2, 1 for the seats that are added and 0 at the
        // fifth, where the loop stops.
        if (seats-- <= 0)
            break;
        chips += seat->getMyCash() + seat->getMySet();
    }
    return chips;
}

namespace ClientPackets {

std::shared_ptr<NetPacket> Empty(TavolexMessage::TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

std::shared_ptr<NetPacket> Start(unsigned gameId, bool fill)
{
    auto packet = Empty(TavolexMessage::Type_StartEventMessage);
    StartEventMessage *start = packet->GetEnvelope()->mutable_starteventmessage();
    start->set_gameid(gameId);
    start->set_starteventtype(StartEventMessage::startEvent);
    start->set_fillwithcomputerplayers(fill);
    return packet;
}

std::shared_ptr<NetPacket> StartAck(unsigned gameId)
{
    auto packet = Empty(TavolexMessage::Type_StartEventAckMessage);
    packet->GetEnvelope()->mutable_starteventackmessage()->set_gameid(gameId);
    return packet;
}

// Round and action are plain numbers cast without a range check, so a test can also send a wrong
// round or an amount the table must refuse.
std::shared_ptr<NetPacket> Action(unsigned gameId, int handNum, int round, int action, uint32_t bet)
{
    auto packet = Empty(TavolexMessage::Type_MyActionRequestMessage);
    MyActionRequestMessage *request = packet->GetEnvelope()->mutable_myactionrequestmessage();
    request->set_gameid(gameId);
    request->set_handnum(static_cast<uint32_t>(handNum));
    request->set_gamestate(static_cast<NetGameState>(round));
    request->set_myaction(static_cast<NetPlayerAction>(action));
    request->set_myrelativebet(bet);
    return packet;
}

std::shared_ptr<NetPacket> Leave(unsigned gameId)
{
    auto packet = Empty(TavolexMessage::Type_LeaveGameRequestMessage);
    packet->GetEnvelope()->mutable_leavegamerequestmessage()->set_gameid(gameId);
    return packet;
}

std::shared_ptr<NetPacket> AskKick(unsigned gameId, unsigned playerId)
{
    auto packet = Empty(TavolexMessage::Type_AskKickPlayerMessage);
    packet->GetEnvelope()->mutable_askkickplayermessage()->set_gameid(gameId);
    packet->GetEnvelope()->mutable_askkickplayermessage()->set_playerid(playerId);
    return packet;
}

std::shared_ptr<NetPacket> VoteKick(unsigned gameId, unsigned petitionId, bool kick)
{
    auto packet = Empty(TavolexMessage::Type_VoteKickRequestMessage);
    VoteKickRequestMessage *vote = packet->GetEnvelope()->mutable_votekickrequestmessage();
    vote->set_gameid(gameId);
    vote->set_petitionid(petitionId);
    vote->set_votekick(kick);
    return packet;
}

std::shared_ptr<NetPacket> Chat(const std::string &text, bool toGame)
{
    auto packet = Empty(TavolexMessage::Type_ChatRequestMessage);
    ChatRequestMessage *chat = packet->GetEnvelope()->mutable_chatrequestmessage();
    // Without this the target game stays unset, which differs from a target of 0.
    if (toGame)
        chat->set_targetgameid(1);
    chat->set_chattext(text);
    return packet;
}

} // namespace ClientPackets
