#include "net/netpacket.h"

#include <climits>
#include <utility>

#include "engine/gamedata.h"

namespace {

// The types that count as the user's own doing; the action request (42) is deliberately not
// among them, nor are avatar, kick-vote and administration messages.
constexpr int ClientActivityTypes[] = {
    TavolexMessage::Type_InitMessage,
    TavolexMessage::Type_SubscriptionRequestMessage,
    TavolexMessage::Type_JoinExistingGameMessage,
    TavolexMessage::Type_JoinNewGameMessage,
    TavolexMessage::Type_RejoinExistingGameMessage,
    TavolexMessage::Type_KickPlayerRequestMessage,
    TavolexMessage::Type_LeaveGameRequestMessage,
    TavolexMessage::Type_RejectGameInvitationMessage,
    TavolexMessage::Type_StartEventMessage,
    TavolexMessage::Type_ChatRequestMessage,
    TavolexMessage::Type_ResetTimeoutMessage,
    TavolexMessage::Type_ReportGameMessage,
};

// Every request that a logged-in client sends, in the lobby or at a table.
constexpr int PlayerRequestTypes[] = {
    TavolexMessage::Type_AvatarRequestMessage,
    TavolexMessage::Type_PlayerInfoRequestMessage,
    TavolexMessage::Type_SubscriptionRequestMessage,
    TavolexMessage::Type_JoinExistingGameMessage,
    TavolexMessage::Type_JoinNewGameMessage,
    TavolexMessage::Type_RejoinExistingGameMessage,
    TavolexMessage::Type_KickPlayerRequestMessage,
    TavolexMessage::Type_LeaveGameRequestMessage,
    TavolexMessage::Type_InvitePlayerToGameMessage,
    TavolexMessage::Type_RejectGameInvitationMessage,
    TavolexMessage::Type_StartEventMessage,
    TavolexMessage::Type_StartEventAckMessage,
    TavolexMessage::Type_MyActionRequestMessage,
    TavolexMessage::Type_ShowMyCardsRequestMessage,
    TavolexMessage::Type_AskKickPlayerMessage,
    TavolexMessage::Type_VoteKickRequestMessage,
    TavolexMessage::Type_ChatRequestMessage,
    TavolexMessage::Type_ResetTimeoutMessage,
    TavolexMessage::Type_ReportAvatarMessage,
    TavolexMessage::Type_ReportGameMessage,
    TavolexMessage::Type_AdminRemoveGameMessage,
    TavolexMessage::Type_AdminBanPlayerMessage,
};

template <size_t N>
bool IsTypeAmong(const TavolexMessage *envelope, const int (&types)[N])
{
    if (!envelope)
        return false;
    const int type = envelope->messagetype();
    for (int listed : types) {
        if (type == listed)
            return true;
    }
    return false;
}

struct ErrorMapping
{
    int reason;
    int errorId;
};

constexpr ErrorMapping ErrorTable[] = {
    {ErrorMessage::initVersionNotSupported, 101},
    {ErrorMessage::initServerFull, 103},
    {ErrorMessage::initAuthFailure, 104},
    {ErrorMessage::initPlayerNameInUse, 106},
    {ErrorMessage::initInvalidPlayerName, 107},
    {ErrorMessage::initServerMaintenance, 102},
    {ErrorMessage::initBlocked, 133},
    {ErrorMessage::avatarTooLarge, 125},
    {ErrorMessage::invalidPacket, 18},
    {ErrorMessage::invalidState, 19},
    {ErrorMessage::kickedFromServer, 118},
    {ErrorMessage::bannedFromServer, 119},
    {ErrorMessage::blockedByServer, 120},
    {ErrorMessage::sessionTimeout, 121},
};

constexpr int UnknownReasonErrorId = 1;

} // namespace

NetPacket::NetPacket()
    : m_envelope(new TavolexMessage)
{
}

NetPacket::NetPacket(TavolexMessage *envelope)
    : m_envelope(envelope)
{
}

NetPacket::~NetPacket() = default;

std::shared_ptr<NetPacket> NetPacket::Create(const void *data, size_t size)
{
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX))
        return std::shared_ptr<NetPacket>();
    // The partial parse plus the explicit required-field test is the full parse without the
    // library's log line, which a peer sending garbage could otherwise repeat at will.
    std::unique_ptr<TavolexMessage> envelope(new TavolexMessage);
    if (!envelope->ParsePartialFromArray(data, static_cast<int>(size)) || !envelope->IsInitialized())
        return std::shared_ptr<NetPacket>();
    return std::make_shared<NetPacket>(envelope.release());
}

std::string NetPacket::ToString() const
{
    if (!m_envelope)
        return "NULL";
    return m_envelope->SerializePartialAsString();
}

bool NetPacket::IsClientActivity() const
{
    return IsTypeAmong(m_envelope.get(), ClientActivityTypes);
}

bool NetPacket::IsPlayerRequest() const
{
    return IsTypeAmong(m_envelope.get(), PlayerRequestTypes);
}

void NetPacket::SetGameData(const GameData &gameData, NetGameInfo *netGameInfo)
{
    // Values are copied as they are; the enumeration fields take the engine's numbers, which
    // are the wire's (a value the schema does not declare would make the receiver's parse fail).
    netGameInfo->set_netgametype(static_cast<NetGameInfo_NetGameType>(gameData.gameType));
    netGameInfo->set_allowspectators(gameData.allowSpectators);
    netGameInfo->set_maxnumberofplayers(static_cast<uint32_t>(gameData.numberOfPlayers));
    netGameInfo->set_raiseintervalmode(static_cast<NetGameInfo_RaiseIntervalMode>(gameData.raiseIntervalMode));
    if (gameData.raiseIntervalMode == NetGameInfo::raiseOnHandNum)
        netGameInfo->set_raisesmallblindeveryhands(static_cast<uint32_t>(gameData.raiseSmallBlindEveryHands));
    else
        netGameInfo->set_raisesmallblindeveryminutes(static_cast<uint32_t>(gameData.raiseSmallBlindEveryMinutes));
    netGameInfo->set_endraisemode(static_cast<NetGameInfo_EndRaiseMode>(gameData.afterManualBlindsMode));
    netGameInfo->set_endraisesmallblindvalue(static_cast<uint32_t>(gameData.afterManualBlindsRaiseValue));
    netGameInfo->set_gamespeed(static_cast<uint32_t>(gameData.gameSpeed));
    netGameInfo->set_delaybetweenhands(static_cast<uint32_t>(gameData.delayBetweenHands));
    netGameInfo->set_timeoutplayeraction(static_cast<uint32_t>(gameData.timeOutPlayerAction));
    netGameInfo->set_firstsmallblind(static_cast<uint32_t>(gameData.firstSmallBlind));
    netGameInfo->set_startcash(static_cast<uint32_t>(gameData.startCash));
    for (int blind : gameData.manualBlindsList)
        netGameInfo->add_manualblinds(static_cast<uint32_t>(blind));
}

void NetPacket::GetGameData(const NetGameInfo &netGameInfo, GameData &gameData)
{
    gameData.gameType = netGameInfo.netgametype();
    gameData.allowSpectators = netGameInfo.allowspectators();
    gameData.numberOfPlayers = static_cast<int>(netGameInfo.maxnumberofplayers());
    gameData.raiseIntervalMode = netGameInfo.raiseintervalmode();
    gameData.raiseSmallBlindEveryHands = 0;
    gameData.raiseSmallBlindEveryMinutes = 0;
    if (netGameInfo.raiseintervalmode() == NetGameInfo::raiseOnHandNum)
        gameData.raiseSmallBlindEveryHands = static_cast<int>(netGameInfo.raisesmallblindeveryhands());
    else
        gameData.raiseSmallBlindEveryMinutes = static_cast<int>(netGameInfo.raisesmallblindeveryminutes());
    gameData.raiseMode = netGameInfo.manualblinds_size() > 0 ? raiseModeManualBlinds : raiseModeDoubleBlinds;
    gameData.afterManualBlindsMode = netGameInfo.endraisemode();
    gameData.afterManualBlindsRaiseValue = static_cast<int>(netGameInfo.endraisesmallblindvalue());
    gameData.gameSpeed = static_cast<int>(netGameInfo.gamespeed());
    gameData.delayBetweenHands = static_cast<int>(netGameInfo.delaybetweenhands());
    gameData.timeOutPlayerAction = static_cast<int>(netGameInfo.timeoutplayeraction());
    gameData.firstSmallBlind = static_cast<int>(netGameInfo.firstsmallblind());
    gameData.startCash = static_cast<int>(netGameInfo.startcash());
    for (uint32_t blind : netGameInfo.manualblinds())
        gameData.manualBlindsList.push_back(static_cast<int>(blind));
}

int NetPacket::NetErrorToGameError(int reason)
{
    for (const ErrorMapping &row : ErrorTable) {
        if (row.reason == reason)
            return row.errorId;
    }
    return UnknownReasonErrorId;
}

int NetPacket::GameErrorToNetError(int errorId)
{
    for (const ErrorMapping &row : ErrorTable) {
        if (row.errorId == errorId)
            return row.reason;
    }
    return ErrorMessage::custReserved;
}
