#pragma once

// The 81 message types of the client/server protocol in one list, so that code which treats
// every type alike (validation, dispatch, names) expands this table instead of repeating
// itself. Each row is X(type number, payload class, envelope accessor): the payload of type N
// is envelope field N + 1, and the accessor is protoc's lower-case form of its field name
// (has_<accessor>(), <accessor>(), mutable_<accessor>()).
#define TAVOLEX_MESSAGE_TYPES(X) \
    X(1, AnnounceMessage, announcemessage) \
    X(2, InitMessage, initmessage) \
    X(3, AuthServerChallengeMessage, authserverchallengemessage) \
    X(4, AuthClientResponseMessage, authclientresponsemessage) \
    X(5, AuthServerVerificationMessage, authserververificationmessage) \
    X(6, InitAckMessage, initackmessage) \
    X(7, AvatarRequestMessage, avatarrequestmessage) \
    X(8, AvatarHeaderMessage, avatarheadermessage) \
    X(9, AvatarDataMessage, avatardatamessage) \
    X(10, AvatarEndMessage, avatarendmessage) \
    X(11, UnknownAvatarMessage, unknownavatarmessage) \
    X(12, PlayerListMessage, playerlistmessage) \
    X(13, GameListNewMessage, gamelistnewmessage) \
    X(14, GameListUpdateMessage, gamelistupdatemessage) \
    X(15, GameListPlayerJoinedMessage, gamelistplayerjoinedmessage) \
    X(16, GameListPlayerLeftMessage, gamelistplayerleftmessage) \
    X(17, GameListAdminChangedMessage, gamelistadminchangedmessage) \
    X(18, PlayerInfoRequestMessage, playerinforequestmessage) \
    X(19, PlayerInfoReplyMessage, playerinforeplymessage) \
    X(20, SubscriptionRequestMessage, subscriptionrequestmessage) \
    X(21, JoinExistingGameMessage, joinexistinggamemessage) \
    X(22, JoinNewGameMessage, joinnewgamemessage) \
    X(23, RejoinExistingGameMessage, rejoinexistinggamemessage) \
    X(24, JoinGameAckMessage, joingameackmessage) \
    X(25, JoinGameFailedMessage, joingamefailedmessage) \
    X(26, GamePlayerJoinedMessage, gameplayerjoinedmessage) \
    X(27, GamePlayerLeftMessage, gameplayerleftmessage) \
    X(28, GameAdminChangedMessage, gameadminchangedmessage) \
    X(29, RemovedFromGameMessage, removedfromgamemessage) \
    X(30, KickPlayerRequestMessage, kickplayerrequestmessage) \
    X(31, LeaveGameRequestMessage, leavegamerequestmessage) \
    X(32, InvitePlayerToGameMessage, inviteplayertogamemessage) \
    X(33, InviteNotifyMessage, invitenotifymessage) \
    X(34, RejectGameInvitationMessage, rejectgameinvitationmessage) \
    X(35, RejectInvNotifyMessage, rejectinvnotifymessage) \
    X(36, StartEventMessage, starteventmessage) \
    X(37, StartEventAckMessage, starteventackmessage) \
    X(38, GameStartInitialMessage, gamestartinitialmessage) \
    X(39, GameStartRejoinMessage, gamestartrejoinmessage) \
    X(40, HandStartMessage, handstartmessage) \
    X(41, PlayersTurnMessage, playersturnmessage) \
    X(42, MyActionRequestMessage, myactionrequestmessage) \
    X(43, YourActionRejectedMessage, youractionrejectedmessage) \
    X(44, PlayersActionDoneMessage, playersactiondonemessage) \
    X(45, DealFlopCardsMessage, dealflopcardsmessage) \
    X(46, DealTurnCardMessage, dealturncardmessage) \
    X(47, DealRiverCardMessage, dealrivercardmessage) \
    X(48, AllInShowCardsMessage, allinshowcardsmessage) \
    X(49, EndOfHandShowCardsMessage, endofhandshowcardsmessage) \
    X(50, EndOfHandHideCardsMessage, endofhandhidecardsmessage) \
    X(51, ShowMyCardsRequestMessage, showmycardsrequestmessage) \
    X(52, AfterHandShowCardsMessage, afterhandshowcardsmessage) \
    X(53, EndOfGameMessage, endofgamemessage) \
    X(54, PlayerIdChangedMessage, playeridchangedmessage) \
    X(55, AskKickPlayerMessage, askkickplayermessage) \
    X(56, AskKickDeniedMessage, askkickdeniedmessage) \
    X(57, StartKickPetitionMessage, startkickpetitionmessage) \
    X(58, VoteKickRequestMessage, votekickrequestmessage) \
    X(59, VoteKickReplyMessage, votekickreplymessage) \
    X(60, KickPetitionUpdateMessage, kickpetitionupdatemessage) \
    X(61, EndKickPetitionMessage, endkickpetitionmessage) \
    X(62, StatisticsMessage, statisticsmessage) \
    X(63, ChatRequestMessage, chatrequestmessage) \
    X(64, ChatMessage, chatmessage) \
    X(65, ChatRejectMessage, chatrejectmessage) \
    X(66, DialogMessage, dialogmessage) \
    X(67, TimeoutWarningMessage, timeoutwarningmessage) \
    X(68, ResetTimeoutMessage, resettimeoutmessage) \
    X(69, ReportAvatarMessage, reportavatarmessage) \
    X(70, ReportAvatarAckMessage, reportavatarackmessage) \
    X(71, ReportGameMessage, reportgamemessage) \
    X(72, ReportGameAckMessage, reportgameackmessage) \
    X(73, ErrorMessage, errormessage) \
    X(74, AdminRemoveGameMessage, adminremovegamemessage) \
    X(75, AdminRemoveGameAckMessage, adminremovegameackmessage) \
    X(76, AdminBanPlayerMessage, adminbanplayermessage) \
    X(77, AdminBanPlayerAckMessage, adminbanplayerackmessage) \
    X(78, GameListSpectatorJoinedMessage, gamelistspectatorjoinedmessage) \
    X(79, GameListSpectatorLeftMessage, gamelistspectatorleftmessage) \
    X(80, GameSpectatorJoinedMessage, gamespectatorjoinedmessage) \
    X(81, GameSpectatorLeftMessage, gamespectatorleftmessage)

// Number of message types; type numbers run from 1 to this without a gap.
constexpr int TavolexMessageTypeCount = 81;
