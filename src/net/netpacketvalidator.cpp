/*
 * Decides whether a received packet's payload obeys the protocol's bounds by going from the
 * announced type number to a check function and on to the rules for that payload class. The table
 * of message types is expanded twice here: once to define a static check per type, once to fill
 * the map that the constructor builds and IsValidPacket later only reads. A generated check first
 * settles whether the payload is present, then lets overload resolution choose the matching
 * checkPayload. Packets are judged singly, with nothing remembered between them, so rules that
 * span several packets cannot be decided here.
 */
#include "net/netpacketvalidator.h"

#include <string>

#include "net/netpacket.h"

namespace {

constexpr uint32_t MaxCard = 51;          // card codes are 0..51
// Positions count from 0, so the seven cards have positions 0 to 6 and a 7 is refused.
constexpr uint32_t MaxHandPosition = 6;   // two hole cards and five board cards
constexpr int BestHandPositionCount = 5;

// Used mostly for ids, where 0 means that none was given. Protobuf reads an unset number as 0
// unless the schema names another default, so this usually catches a field left out as well.
bool nonZero(uint32_t value)
{
    return value != 0;
}

// Both bounds are inclusive and count bytes, not characters: a limit of 64 holds 64 ASCII letters
// but only 32 two-byte UTF-8 characters.
bool lengthIn(const std::string &text, size_t min, size_t max)
{
    return text.size() >= min && text.size() <= max;
}

// A template because protobuf keeps repeated numbers and repeated messages in different container
// classes. Their size() is a signed int, hence int bounds here and size_t in lengthIn.
template <class List>
bool countIn(const List &list, int min, int max)
{
    return list.size() >= min && list.size() <= max;
}

bool isCard(uint32_t card)
{
    // The value is unsigned, so one comparison covers both ends: 0 and 51 pass, 52 fails, and a
    // negative number converted to uint32_t becomes huge and fails too.
    return card <= MaxCard;
}

bool versionOk(const AnnounceMessage_Version &version)
{
    return version.majorversion() <= 65535 && version.minorversion() <= 65535;
}

bool playerResultOk(const PlayerResult &result)
{
    if (!isCard(result.resultcard1()) || !isCard(result.resultcard2()))
        return false;
    // Exactly five positions are required, so an empty or partial list fails here before the loop
    // looks at the values.
    if (result.besthandposition_size() != BestHandPositionCount)
        return false;
    for (uint32_t position : result.besthandposition()) {
        if (position > MaxHandPosition)
            return false;
    }
    return true;
}

// One overload per payload with conditions beyond the schema's; every other payload only
// needs to be present.
template <class Payload>
bool checkPayload(const Payload &)
{
    return true;
}

// The versions are nested messages. If one is absent, protobuf hands out its default instance, and
// versionOk then judges the default numbers.
bool checkPayload(const AnnounceMessage &m)
{
    return versionOk(m.protocolversion()) && versionOk(m.latestgameversion())
        && m.latestbetarevision() <= 65535 && m.numplayersonserver() <= 65535;
}

// Optional fields follow one pattern: absent passes, present must meet the bound. A nickname left
// out is accepted, while one sent as an empty string has length 0 and fails the minimum of 1.
bool checkPayload(const InitMessage &m)
{
    return versionOk(m.requestedversion())
        && (!m.has_mylastsessionid() || m.mylastsessionid().size() == 16)
        && (!m.has_authserverpassword() || lengthIn(m.authserverpassword(), 1, 64))
        && (!m.has_nickname() || lengthIn(m.nickname(), 1, 64))
        && (!m.has_clientuserdata() || lengthIn(m.clientuserdata(), 1, 256))
        && (!m.has_avatarhash() || m.avatarhash().size() == 16);
}

bool checkPayload(const AuthServerChallengeMessage &m) { return lengthIn(m.serverchallenge(), 1, 256); }
bool checkPayload(const AuthClientResponseMessage &m) { return lengthIn(m.clientresponse(), 1, 256); }
bool checkPayload(const AuthServerVerificationMessage &m) { return lengthIn(m.serververification(), 1, 256); }

// The session id is tested without a has_ guard, so it is mandatory: an unset one reads as an
// empty string and misses the 16 bytes. It is the same length that InitMessage demands when a
// client sends its last session id back.
bool checkPayload(const InitAckMessage &m)
{
    return m.yoursessionid().size() == 16 && nonZero(m.yourplayerid())
        && (!m.has_unuseddigest() || m.unuseddigest().size() == 16)
        && (!m.has_rejoingameid() || nonZero(m.rejoingameid()));
}

bool checkPayload(const AvatarRequestMessage &m) { return nonZero(m.requestid()) && m.avatarhash().size() == 16; }
bool checkPayload(const AvatarHeaderMessage &m)
{
    // The size is only what the sender announces. At the limit of 30720 bytes, the blocks of at
    // most 256 bytes accepted below number at least 120; whether they add up to this size cannot
    // be seen from one packet.
    return nonZero(m.requestid()) && m.avatarsize() >= 32 && m.avatarsize() <= 30720;
}
bool checkPayload(const AvatarDataMessage &m) { return nonZero(m.requestid()) && lengthIn(m.avatarblock(), 1, 256); }
bool checkPayload(const AvatarEndMessage &m) { return nonZero(m.requestid()); }
bool checkPayload(const UnknownAvatarMessage &m) { return nonZero(m.requestid()); }
bool checkPayload(const PlayerListMessage &m) { return nonZero(m.playerid()); }

bool checkPayload(const GameListNewMessage &m)
{
    // The player list may be empty, since only its upper limit is tested, but an admin id is
    // required even then.
    return nonZero(m.gameid()) && m.playerids_size() <= 10 && nonZero(m.adminplayerid())
        && NetPacketValidator::ValidateGameInfo(m.gameinfo());
}

bool checkPayload(const GameListUpdateMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const GameListPlayerJoinedMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameListPlayerLeftMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameListAdminChangedMessage &m) { return nonZero(m.gameid()) && nonZero(m.newadminplayerid()); }
bool checkPayload(const PlayerInfoRequestMessage &m)
{
    // An empty request is refused as well as one for 11 ids. The limit is public in the header, so
    // code that builds requests can split longer lists by the same number.
    return countIn(m.playerids(), 1, NetPacketValidator::MaxPlayerInfoIds);
}
bool checkPayload(const PlayerInfoReplyMessage &m) { return nonZero(m.playerid()); }

bool checkPayload(const JoinExistingGameMessage &m)
{
    return nonZero(m.gameid()) && (!m.has_password() || lengthIn(m.password(), 1, 64));
}

bool checkPayload(const JoinNewGameMessage &m)
{
    // The game settings pass through the same function as those in list entries and join
    // acknowledgements, so a change to its bounds affects all three messages.
    return NetPacketValidator::ValidateGameInfo(m.gameinfo()) && (!m.has_password() || lengthIn(m.password(), 1, 64));
}

bool checkPayload(const RejoinExistingGameMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const JoinGameAckMessage &m)
{
    return nonZero(m.gameid()) && NetPacketValidator::ValidateGameInfo(m.gameinfo());
}
bool checkPayload(const JoinGameFailedMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const GamePlayerJoinedMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GamePlayerLeftMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameAdminChangedMessage &m) { return nonZero(m.gameid()) && nonZero(m.newadminplayerid()); }
bool checkPayload(const RemovedFromGameMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const KickPlayerRequestMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const LeaveGameRequestMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const InvitePlayerToGameMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const InviteNotifyMessage &m)
{
    return nonZero(m.gameid()) && nonZero(m.playeridwho()) && nonZero(m.playeridbywhom());
}
bool checkPayload(const RejectGameInvitationMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const RejectInvNotifyMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const StartEventMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const StartEventAckMessage &m) { return nonZero(m.gameid()); }

bool checkPayload(const GameStartInitialMessage &m)
{
    // A game starts with 2 to 10 seats, the same range that ValidateGameInfo allows for the
    // maximum number of players.
    return nonZero(m.gameid()) && nonZero(m.startdealerplayerid()) && countIn(m.playerseats(), 2, 10);
}

bool checkPayload(const GameStartRejoinMessage &m)
{
    return nonZero(m.gameid()) && nonZero(m.dealerplayerid()) && nonZero(m.handnum())
        && countIn(m.rejoinplayerdata(), 2, 10);
}

bool checkPayload(const HandStartMessage &m)
{
    // Hole cards are optional here: without them the hand start still passes, but when they are
    // present both must be valid codes.
    return nonZero(m.gameid()) && m.smallblind() >= 1 && m.smallblind() <= 100000000
        && countIn(m.seatstates(), 2, 10)
        && (!m.has_plaincards() || (isCard(m.plaincards().plaincard1()) && isCard(m.plaincards().plaincard2())));
}

bool checkPayload(const PlayersTurnMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }

bool checkPayload(const MyActionRequestMessage &m)
{
    // A relative bet of 0 passes, as only the upper limit is tested. The hand number, by contrast,
    // must not be 0.
    return nonZero(m.gameid()) && nonZero(m.handnum()) && m.myrelativebet() <= 10000000;
}

bool checkPayload(const YourActionRejectedMessage &m) { return nonZero(m.gameid()); }
bool checkPayload(const PlayersActionDoneMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }

bool checkPayload(const DealFlopCardsMessage &m)
{
    return nonZero(m.gameid()) && isCard(m.flopcard1()) && isCard(m.flopcard2()) && isCard(m.flopcard3());
}

bool checkPayload(const DealTurnCardMessage &m) { return nonZero(m.gameid()) && isCard(m.turncard()); }
bool checkPayload(const DealRiverCardMessage &m) { return nonZero(m.gameid()) && isCard(m.rivercard()); }

bool checkPayload(const AllInShowCardsMessage &m)
{
    // The count is settled before any card is read, so the loop runs over 1 to 10 entries. A
    // single bad card then rejects the whole packet, not just that player's entry.
    if (!nonZero(m.gameid()) || !countIn(m.playersallin(), 1, 10))
        return false;
    for (const AllInShowCardsMessage_PlayerAllIn &player : m.playersallin()) {
        if (!isCard(player.allincard1()) || !isCard(player.allincard2()))
            return false;
    }
    return true;
}

bool checkPayload(const EndOfHandShowCardsMessage &m)
{
    if (!nonZero(m.gameid()) || !countIn(m.playerresults(), 1, 10))
        return false;
    for (const PlayerResult &result : m.playerresults()) {
        // Shares its rule with AfterHandShowCardsMessage, so a shown hand meets the same
        // conditions whether it arrives in this list or alone.
        if (!playerResultOk(result))
            return false;
    }
    return true;
}

bool checkPayload(const EndOfHandHideCardsMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
// Only the result is examined; unlike the neighbouring hand messages, no game id is tested.
bool checkPayload(const AfterHandShowCardsMessage &m) { return playerResultOk(m.playerresult()); }
bool checkPayload(const EndOfGameMessage &m) { return nonZero(m.gameid()) && nonZero(m.winnerplayerid()); }
bool checkPayload(const PlayerIdChangedMessage &m) { return nonZero(m.oldplayerid()) && nonZero(m.newplayerid()); }
bool checkPayload(const AskKickPlayerMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const AskKickDeniedMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }

bool checkPayload(const StartKickPetitionMessage &m)
{
    // All six numbers must be set, including the timeout and the votes needed; a petition with a
    // timeout of 0 seconds is refused.
    return nonZero(m.gameid()) && nonZero(m.petitionid()) && nonZero(m.proposingplayerid())
        && nonZero(m.kickplayerid()) && nonZero(m.kicktimeoutsec()) && nonZero(m.numvotesneededtokick());
}

bool checkPayload(const VoteKickRequestMessage &m) { return nonZero(m.gameid()) && nonZero(m.petitionid()); }
bool checkPayload(const VoteKickReplyMessage &m) { return nonZero(m.gameid()) && nonZero(m.petitionid()); }
bool checkPayload(const KickPetitionUpdateMessage &m) { return nonZero(m.gameid()) && nonZero(m.petitionid()); }
bool checkPayload(const EndKickPetitionMessage &m) { return nonZero(m.gameid()) && nonZero(m.petitionid()); }
bool checkPayload(const ChatRequestMessage &m) { return lengthIn(m.chattext(), 1, 128); }
bool checkPayload(const ChatMessage &m) { return lengthIn(m.chattext(), 1, 128); }
bool checkPayload(const ChatRejectMessage &m) { return lengthIn(m.chattext(), 1, 128); }
bool checkPayload(const DialogMessage &m) { return lengthIn(m.notificationtext(), 1, 128); }

bool checkPayload(const ReportAvatarMessage &m)
{
    return nonZero(m.reportedplayerid()) && m.reportedavatarhash().size() == 16;
}

bool checkPayload(const ReportAvatarAckMessage &m) { return nonZero(m.reportedplayerid()); }
bool checkPayload(const ReportGameMessage &m) { return nonZero(m.reportedgameid()); }
bool checkPayload(const ReportGameAckMessage &m) { return nonZero(m.reportedgameid()); }
bool checkPayload(const AdminRemoveGameMessage &m) { return nonZero(m.removegameid()); }
bool checkPayload(const AdminRemoveGameAckMessage &m) { return nonZero(m.removegameid()); }
bool checkPayload(const AdminBanPlayerMessage &m) { return nonZero(m.banplayerid()); }
bool checkPayload(const AdminBanPlayerAckMessage &m) { return nonZero(m.banplayerid()); }
bool checkPayload(const GameListSpectatorJoinedMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameListSpectatorLeftMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameSpectatorJoinedMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }
bool checkPayload(const GameSpectatorLeftMessage &m) { return nonZero(m.gameid()) && nonZero(m.playerid()); }

// The two payloads without fields are valid even when absent.
constexpr bool payloadMayBeAbsent(int type)
{
    // These are types 51 and 68. Being empty, their payload carries nothing to test, so the type
    // number alone is enough.
    return type == TavolexMessage::Type_ShowMyCardsRequestMessage || type == TavolexMessage::Type_ResetTimeoutMessage;
}

} // namespace

// The has_ test must come before the accessor, because protobuf returns a default instance for an
// absent message. Without it, type 20 with no payload would reach the general template and pass.
// The announced type is not compared here; IsValidPacket does that by choosing the function.
#define TAVOLEX_DEFINE_CHECK(number, name, accessor)                                        \
    bool NetPacketValidator::Validate##name(const NetPacket &packet)                        \
    {                                                                                       \
        const TavolexMessage *envelope = packet.GetEnvelope();                              \
        if (!envelope)                                                                      \
            return false;                                                                   \
        if (!envelope->has_##accessor())                                                    \
            return payloadMayBeAbsent(number);                                              \
        return checkPayload(envelope->accessor());                                          \
    }
// The checkPayload overloads have to stand above this expansion. One declared further down would
// not be found, and the call would quietly fall back to the template that returns true.
TAVOLEX_MESSAGE_TYPES(TAVOLEX_DEFINE_CHECK)
#undef TAVOLEX_DEFINE_CHECK

NetPacketValidator::NetPacketValidator()
{
// Keys are the type numbers from the table. emplace keeps the first entry for a number, so a row
// with a repeated number would leave its own check unregistered.
#define TAVOLEX_REGISTER_CHECK(number, name, accessor) m_checks.emplace(number, &NetPacketValidator::Validate##name);
    TAVOLEX_MESSAGE_TYPES(TAVOLEX_REGISTER_CHECK)
#undef TAVOLEX_REGISTER_CHECK
}

// The announced type alone selects the check. A packet that announces type 12 but carries only the
// payload of type 13 runs the PlayerListMessage check, finds that payload absent and is refused.
bool NetPacketValidator::IsValidPacket(const NetPacket &packet) const
{
    const TavolexMessage *envelope = packet.GetEnvelope();
    if (!envelope)
        return false;
    // A number outside the table, such as 0 or 82, has no entry and is refused. find also leaves
    // the map unchanged, which this const method needs.
    auto check = m_checks.find(envelope->messagetype());
    if (check == m_checks.end())
        return false;
    return check->second(packet);
}

// Tests run in sequence and the first failure ends them; their order does not affect the answer.
// Changing a bound changes which games can be created, listed and joined.
bool NetPacketValidator::ValidateGameInfo(const NetGameInfo &info)
{
    if (!lengthIn(info.gamename(), 1, 64))
        return false;
    if (info.maxnumberofplayers() < 2 || info.maxnumberofplayers() > 10)
        return false;
    // Both raise intervals are optional and tested independently, so neither, one or both may be
    // present. An interval that is sent must be at least 1; 0 does not serve as a way to say "no
    // raise".
    if (info.has_raisesmallblindeveryhands()
        && (info.raisesmallblindeveryhands() < 1 || info.raisesmallblindeveryhands() > 1000))
        return false;
    if (info.has_raisesmallblindeveryminutes()
        && (info.raisesmallblindeveryminutes() < 1 || info.raisesmallblindeveryminutes() > 1000))
        return false;
    // This value has no lower limit, so 0 is accepted when it is sent.
    if (info.has_endraisesmallblindvalue() && info.endraisesmallblindvalue() > 1000000)
        return false;
    if (info.gamespeed() < 1 || info.gamespeed() > 11)
        return false;
    if (info.delaybetweenhands() < 5 || info.delaybetweenhands() > 20)
        return false;
    // A timeout of 0 passes, unlike the delay between hands, which must be at least 5.
    if (info.timeoutplayeraction() > 60)
        return false;
    if (info.firstsmallblind() < 1 || info.firstsmallblind() > 20000)
        return false;
    if (info.startcash() < 1 || info.startcash() > 1000000)
        return false;
    // An empty list is fine and skips the loop below; otherwise up to 30 blinds are accepted, each
    // from 1 to 1000000. Their order is not examined.
    if (info.manualblinds_size() > 30)
        return false;
    for (uint32_t blind : info.manualblinds()) {
        if (blind < 1 || blind > 1000000)
            return false;
    }
    return true;
}
