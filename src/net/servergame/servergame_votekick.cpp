// The vote to kick a player of a running game.
#include <algorithm>
#include <chrono>

#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "net/servergame/votekickdata.h"
#include "net/sessiondata.h"

namespace {
// Petitions are judged on this tick, so a decisive vote or an expired limit takes effect up to
// about half a second later.
constexpr unsigned VoteKickCheckMs = 500;
// Added to the server's own limit only. With a timeout of 30 seconds the players are told 30 and
// the server waits for 32, which leaves room for votes sent at the last moment.
constexpr int VoteTimeGraceSec = 2;
} // namespace

// Opens a petition after a chain of checks, each of which answers the asker with its own reason.
// One petition can run at a time, and m_voteKickData being set is what marks it as running.
// TimerVoteKick ends it.
void ServerGame::InternalAskVoteKick(std::shared_ptr<SessionData> session, unsigned playerIdToKick,
                                     unsigned timeoutSec)
{
    std::shared_ptr<PlayerData> asking = session->GetPlayerData();
    // Only seated players (not spectators) may ask: a petition decides about a seat.
    if (!IsRunning() || !asking || session->GetState() != SessionData::SessionStateGame
        || !GetPlayerInterfaceFromGame(asking->GetUniqueId())) {
        InternalDenyAskVoteKick(session, playerIdToKick, KICK_DENIED_INVALID_STATE);
        return;
    }
    const int seatedHumans = static_cast<int>(m_sessionManager.GetPlayerIdList(MaskPlayers).size());
    if (seatedHumans < 3) {
        InternalDenyAskVoteKick(session, playerIdToKick, KICK_DENIED_NOT_POSSIBLE);
        return;
    }
    if (!IsValidPlayer(playerIdToKick)) {
        InternalDenyAskVoteKick(session, playerIdToKick, KICK_DENIED_INVALID_PLAYER_ID);
        return;
    }
    if (m_voteKickData) {
        InternalDenyAskVoteKick(session, playerIdToKick, KICK_DENIED_ALREADY_IN_PROGRESS);
        return;
    }
    auto petition = std::make_shared<VoteKickData>();
    petition->petitionId = m_nextPetitionId++;
    petition->kickPlayerId = playerIdToKick;
    // Two thirds of the seated humans, rounded up: 3 players need (6 + 2) / 3 = 2 votes, 4 need 3,
    // 5 need 4 and 6 need 4. The number is fixed here and does not drop when players leave during
    // the vote.
    petition->numVotesNeededToKick = (seatedHumans * 2 + 2) / 3;
    petition->timeLimitSec = static_cast<int>(timeoutSec) + VoteTimeGraceSec;
    petition->votingTimer.restart();
    // The asker is listed as having voted, so a later vote from the same player is refused as a
    // duplicate, and the timer does not count the asker among the outstanding votes.
    petition->votedPlayerIds.push_back(asking->GetUniqueId());
    m_voteKickData = petition;

    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartKickPetitionMessage);
    StartKickPetitionMessage *start = packet->GetEnvelope()->mutable_startkickpetitionmessage();
    start->set_gameid(m_id);
    start->set_petitionid(petition->petitionId);
    start->set_proposingplayerid(asking->GetUniqueId());
    start->set_kickplayerid(playerIdToKick);
    start->set_kicktimeoutsec(timeoutSec);
    start->set_numvotesneededtokick(static_cast<uint32_t>(petition->numVotesNeededToKick));
    SendToAllPlayers(packet, MaskPlayers);

    ServerGamePtr self = Self();
    // The captured pointer keeps the table alive until the timer has run or dropped its callback.
    m_voteKickTimer.Arm(std::chrono::milliseconds(VoteKickCheckMs), [self] { self->TimerVoteKick(); });
}

void ServerGame::InternalDenyAskVoteKick(std::shared_ptr<SessionData> session, unsigned playerIdToKick,
                                         DenyKickPlayerReason reason)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_AskKickDeniedMessage);
    AskKickDeniedMessage *denied = packet->GetEnvelope()->mutable_askkickdeniedmessage();
    denied->set_gameid(m_id);
    denied->set_playerid(playerIdToKick);
    // The cast relies on DenyKickPlayerReason having the same numeric values as the message's own
    // enumeration.
    denied->set_kickdeniedreason(static_cast<AskKickDeniedMessage::KickDeniedReason>(reason));
    SendToSession(session, packet);
}

// Records a vote and sends the new counts to the players, but never ends the petition itself; that
// is left to TimerVoteKick. The petition id must match the running one, so a late vote for an
// earlier petition cannot count towards the current one.
void ServerGame::InternalVoteKick(std::shared_ptr<SessionData> session, unsigned petitionId, KickVote vote)
{
    std::shared_ptr<PlayerData> voter = session->GetPlayerData();
    // Only seated players vote; a spectator's vote is refused as invalid.
    if (!IsRunning() || !voter || session->GetState() != SessionData::SessionStateGame
        || !GetPlayerInterfaceFromGame(voter->GetUniqueId()) || !m_voteKickData
        || m_voteKickData->petitionId != petitionId) {
        InternalDenyVoteKick(session, petitionId, DENY_VOTE_INVALID);
        return;
    }
    std::list<unsigned> &voted = m_voteKickData->votedPlayerIds;
    if (std::find(voted.begin(), voted.end(), voter->GetUniqueId()) != voted.end()) {
        InternalDenyVoteKick(session, petitionId, DENY_VOTE_ALREADY_VOTED);
        return;
    }
    // The voter is recorded whichever way the vote goes, so nobody can vote again or change sides.
    voted.push_back(voter->GetUniqueId());
    // Any value other than a vote in favour counts as one against.
    if (vote == KICK_VOTE_IN_FAVOUR)
        ++m_voteKickData->numVotesInFavourOfKicking;
    else
        ++m_voteKickData->numVotesAgainstKicking;

    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_KickPetitionUpdateMessage);
    KickPetitionUpdateMessage *update = packet->GetEnvelope()->mutable_kickpetitionupdatemessage();
    update->set_gameid(m_id);
    update->set_petitionid(m_voteKickData->petitionId);
    update->set_numvotesagainstkicking(static_cast<uint32_t>(m_voteKickData->numVotesAgainstKicking));
    update->set_numvotesinfavourofkicking(static_cast<uint32_t>(m_voteKickData->numVotesInFavourOfKicking));
    update->set_numvotesneededtokick(static_cast<uint32_t>(m_voteKickData->numVotesNeededToKick));
    SendToAllPlayers(packet, MaskPlayers);
}

void ServerGame::InternalDenyVoteKick(std::shared_ptr<SessionData> session, unsigned petitionId,
                                      DenyVoteReason reason)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_VoteKickReplyMessage);
    VoteKickReplyMessage *reply = packet->GetEnvelope()->mutable_votekickreplymessage();
    reply->set_gameid(m_id);
    reply->set_petitionid(petitionId);
    // Reasons other than a repeated vote are all reported as invalid.
    reply->set_votekickreplytype(reason == DENY_VOTE_ALREADY_VOTED ? VoteKickReplyMessage::voteKickDeniedAlreadyVoted
                                                                   : VoteKickReplyMessage::voteKickDeniedInvalid);
    SendToSession(session, packet);
}

// Checks the petition on each tick and either ends it or arms the timer again. In the final state,
// or with no petition left, it returns without arming, which stops the chain.
void ServerGame::TimerVoteKick()
{
    if (&GetState() == &ServerGameStateFinal::Instance() || !m_voteKickData)
        return;
    // This reference keeps the petition readable to the end of the method, even if m_voteKickData
    // is reset while the player is being kicked.
    std::shared_ptr<VoteKickData> petition = m_voteKickData;
    const PlayerIdList players = GetPlayerIdList();
    int notVoted = 0;
    // Only players still at the table are counted, so the outstanding vote of someone who has left
    // is no longer waited for.
    for (unsigned playerId : players) {
        if (std::find(petition->votedPlayerIds.begin(), petition->votedPlayerIds.end(), playerId)
            == petition->votedPlayerIds.end())
            ++notVoted;
    }
    bool ended = true;
    bool kicked = false;
    EndKickPetitionMessage::PetitionEndReason reason = EndKickPetitionMessage::petitionEndEnoughVotes;
    // The order decides which reason wins: enough votes kick the player even if the time has also
    // run out. The second test ends a vote that can no longer succeed. With 3 votes needed, 1 in
    // favour and 1 player yet to vote, 2 are missing and only 1 can come.
    if (petition->numVotesInFavourOfKicking >= petition->numVotesNeededToKick) {
        kicked = true;
    } else if (petition->numVotesNeededToKick - petition->numVotesInFavourOfKicking > notVoted) {
        reason = EndKickPetitionMessage::petitionEndTooFewPlayers;
    } else if (std::find(players.begin(), players.end(), petition->kickPlayerId) == players.end()) {
        // elapsed() is divided down from microseconds to whole seconds before it meets the limit,
        // grace included.
        reason = EndKickPetitionMessage::petitionEndPlayerLeft;
    } else if (petition->votingTimer.elapsed() / 1000000 >= petition->timeLimitSec) {
        reason = EndKickPetitionMessage::petitionEndTimeout;
    } else {
        ended = false;
    }
    if (ended) {
        auto packet = std::make_shared<NetPacket>();
        packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_EndKickPetitionMessage);
        EndKickPetitionMessage *end = packet->GetEnvelope()->mutable_endkickpetitionmessage();
        end->set_gameid(m_id);
        end->set_petitionid(petition->petitionId);
        end->set_numvotesagainstkicking(static_cast<uint32_t>(petition->numVotesAgainstKicking));
        end->set_numvotesinfavourofkicking(static_cast<uint32_t>(petition->numVotesInFavourOfKicking));
        end->set_resultplayerkicked(kicked ? 1 : 0);
        end->set_petitionendreason(reason);
        // The result is sent before the kick, while the player concerned still has a session at
        // the table and can receive it.
        SendToAllPlayers(packet, MaskPlayers);
        if (kicked)
            KickPlayer(petition->kickPlayerId);
        m_voteKickData.reset();
        // The timer runs only while a petition runs.
        return;
    }
    ServerGamePtr self = Self();
    m_voteKickTimer.Arm(std::chrono::milliseconds(VoteKickCheckMs), [self] { self->TimerVoteKick(); });
}
