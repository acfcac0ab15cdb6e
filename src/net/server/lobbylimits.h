#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "net/server/requestratelimit.h"

// What one player's requests may make the lobby do, in one place (the README quotes the
// numbers): each kind of request has a bucket per player (RequestRateLimit), with a burst that
// a person acting at his own pace never uses up and a rate that bounds what a script makes
// the server tell everyone. Lobby thread only.
class LobbyLimits
{
public:
    // Lobby and private chat lines. A line past the limit is refused with ChatRejectMessage,
    // which spares the fan-out and the chat webhook.
    static constexpr unsigned ChatBurst = 10;
    static constexpr unsigned ChatIntervalMsec = 1000;
    // Games created. Each makes a bounded number of game-list notifications to every lobby
    // (its arrival, its seats filling, its start, admin changes, its removal: about 15).
    static constexpr unsigned CreateBurst = 6;
    static constexpr unsigned CreateIntervalMsec = 3000;
    // Tables joined, spectated or rejoined, together: each makes its joining, its leaving and
    // an admin change it causes (3 at most) known to every lobby. A person who clicks through
    // the tables twice a second never runs dry.
    static constexpr unsigned JoinBurst = 20;
    static constexpr unsigned JoinIntervalMsec = 500;
    // Resubscriptions, each of which sends the requester every player and every table. One
    // past the limit waits, the client still unsubscribed, until the bucket lets it pass.
    static constexpr unsigned ResubscribeBurst = 5;
    static constexpr unsigned ResubscribeIntervalMsec = 2000;
    // Invitations sent by one player, and invitations to one player from everybody; besides,
    // an invitation to a table whose earlier one the invitee has not answered yet is dropped.
    static constexpr unsigned InviteBurst = 10;
    static constexpr unsigned InviteIntervalMsec = 2000;
    static constexpr unsigned InvitedBurst = 5;
    static constexpr unsigned InvitedIntervalMsec = 3000;

    RequestRateLimit chat{ChatBurst, ChatIntervalMsec};
    RequestRateLimit create{CreateBurst, CreateIntervalMsec};
    RequestRateLimit join{JoinBurst, JoinIntervalMsec};
    RequestRateLimit resubscribe{ResubscribeBurst, ResubscribeIntervalMsec};

    // True when an invitation to that table may go to the invitee: it is then outstanding
    // until he answers it, goes to a table, leaves the server or the table closes. False for
    // a repeat of an outstanding one, and past the inviter's or the invitee's bucket. One to
    // a player out of reach (not in the lobby) takes from the inviter's bucket alone, and is
    // not outstanding.
    bool AdmitInvitation(unsigned gameId, unsigned inviterId, unsigned inviteeId, bool reachable, int64_t nowUsec);
    // The invitee answered the invitation to that table.
    void InvitationAnswered(unsigned gameId, unsigned inviteeId);
    // The invitee went to a table: none of the invitations to him is outstanding any more.
    void ForgetInvitationsTo(unsigned inviteeId) { m_outstanding.erase(inviteeId); }
    // A table closed: its invitations are answered by that.
    void ForgetGame(unsigned gameId);
    // A player who left the server: his buckets and the invitations to him go.
    void ForgetPlayer(unsigned playerId);

    // A player whose program cannot read the refusal for too many requests (an older build).
    void NoteUntimedClient(unsigned playerId) { m_untimedClients.insert(playerId); }
    bool IsUntimedClient(unsigned playerId) const { return m_untimedClients.count(playerId) != 0; }

private:
    RequestRateLimit m_invite{InviteBurst, InviteIntervalMsec};
    RequestRateLimit m_invited{InvitedBurst, InvitedIntervalMsec};
    std::map<unsigned, std::set<unsigned>> m_outstanding; // invitee id -> tables whose invitation he has not answered
    std::set<unsigned> m_untimedClients; // player ids
};
