/*
 * Decides whether an invitation may go out and clears the records when players or games go.
 * m_outstanding maps each invitee to the games he has yet to answer for, and sets that become
 * empty are removed from it.
 */
#include "net/server/lobbylimits.h"

bool LobbyLimits::AdmitInvitation(unsigned gameId, unsigned inviterId, unsigned inviteeId, bool reachable,
                                  int64_t nowUsec)
{
    // A repeat is refused before either bucket is touched, so it costs nobody anything.
    auto outstanding = m_outstanding.find(inviteeId);
    if (outstanding != m_outstanding.end() && outstanding->second.count(gameId) != 0)
        return false;
    // The inviter's own bucket first: a flooding inviter spends his, not his victim's.
    if (m_invite.Take(inviterId, nowUsec) != 0)
        return false;
    if (!reachable)
        return true;
    // The inviter's bucket has been charged by now, and a refusal here does not give that back.
    if (m_invited.Take(inviteeId, nowUsec) != 0)
        return false;
    m_outstanding[inviteeId].insert(gameId);
    return true;
}

void LobbyLimits::InvitationAnswered(unsigned gameId, unsigned inviteeId)
{
    auto outstanding = m_outstanding.find(inviteeId);
    if (outstanding == m_outstanding.end())
        return;
    outstanding->second.erase(gameId);
    if (outstanding->second.empty())
        m_outstanding.erase(outstanding);
}

void LobbyLimits::ForgetGame(unsigned gameId)
{
    for (auto it = m_outstanding.begin(); it != m_outstanding.end();) {
        it->second.erase(gameId);
        // Erasing returns the next valid iterator; advancing an erased one would be undefined.
        it = it->second.empty() ? m_outstanding.erase(it) : std::next(it);
    }
}

void LobbyLimits::ForgetPlayer(unsigned playerId)
{
    chat.Forget(playerId);
    create.Forget(playerId);
    join.Forget(playerId);
    resubscribe.Forget(playerId);
    m_invite.Forget(playerId);
    m_invited.Forget(playerId);
    m_outstanding.erase(playerId);
    m_untimedClients.erase(playerId);
}
