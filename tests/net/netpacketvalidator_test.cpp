/*
 * Checks which packets the validator lets through, judged by message type, payload and the bounds
 * of the payload's fields. A first test sends each type without a payload. The rest is a table of
 * cases: helpers build a payload that is valid but for the detail under test, and one
 * parameterized test sets the type, runs the case's fill function and compares the verdict. New
 * bounds are best added as rows, on both sides of the limit.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "net/netpacket.h"
#include "net/netpacketvalidator.h"

namespace {

// Const and shared by the tests, so IsValidPacket has to be callable on a const validator.
const NetPacketValidator validator;

TEST(NetPacketValidator, EveryTypeNeedsItsOwnPayloadExceptTheTwoEmptyOnes)
{
    for (int type = 1; type <= TavolexMessageTypeCount; ++type) {
        NetPacket packet;
        packet.GetEnvelope()->set_messagetype(static_cast<TavolexMessage_TavolexMessageType>(type));
        // 68 is the reset-timeout message, which has nothing to say beyond its type. Every other
        // type in the loop except 51 is refused when the type is all it has.
        const bool mayBeEmpty = type == 51 || type == 68;
        EXPECT_EQ(validator.IsValidPacket(packet), mayBeEmpty) << "type " << type;
    }
    // Type 44 carrying only the flop payload.
    NetPacket wrongPayload;
    // The flop payload is present, but under a type that calls for another one, so a payload of
    // the wrong kind must not stand in for the right one.
    wrongPayload.GetEnvelope()->set_messagetype(TavolexMessage::Type_PlayersActionDoneMessage);
    auto *flop = wrongPayload.GetEnvelope()->mutable_dealflopcardsmessage();
    flop->set_gameid(1);
    EXPECT_FALSE(validator.IsValidPacket(wrongPayload));
    // A packet without an envelope gets a plain refusal.
    EXPECT_FALSE(validator.IsValidPacket(NetPacket(nullptr)));
}

// Baseline settings that pass as they are, which the GameInfoValid case proves; were they refused,
// the cases expecting false would pass for the wrong reason. The interval in minutes stays unset,
// and the later raise value of 0 is acceptable.
void fillGameInfo(NetGameInfo *info)
{
    info->set_gamename("table");
    info->set_netgametype(NetGameInfo::normalGame);
    info->set_maxnumberofplayers(10);
    info->set_raiseintervalmode(NetGameInfo::raiseOnHandNum);
    info->set_raisesmallblindeveryhands(8);
    info->set_endraisemode(NetGameInfo::doubleBlinds);
    info->set_endraisesmallblindvalue(0);
    info->set_gamespeed(4);
    info->set_delaybetweenhands(6);
    info->set_timeoutplayeraction(20);
    info->set_firstsmallblind(10);
    info->set_startcash(3000);
}

// A result that passes: the cards sit on both ends of the range 0 to 51, and the five positions
// include the lowest, 0, and the highest, 6. Cases change one part of it.
void fillResult(PlayerResult *r)
{
    r->set_playerid(1);
    r->set_resultcard1(0);
    r->set_resultcard2(51);
    for (uint32_t p : {0u, 1u, 2u, 5u, 6u})
        r->add_besthandposition(p);
    r->set_moneywon(0);
    r->set_playermoney(10);
}

struct Case
{
    // Becomes part of the gtest test name, so it has to be unique and made of letters and digits.
    const char *name;
    TavolexMessage_TavolexMessageType type;
    // Fills the payload only; the message type comes from the field above and is set by the test.
    std::function<void(TavolexMessage &)> fill;
    bool valid;
};

using T = TavolexMessage;

// The seat count and the small blind are the parts under test; the game id and the seat states
// stay valid.
void handStart(TavolexMessage &e, int seats, uint32_t smallBlind)
{
    auto *m = e.mutable_handstartmessage();
    m->set_gameid(1);
    m->set_smallblind(smallBlind);
    for (int i = 0; i < seats; ++i)
        m->add_seatstates(netPlayerStateNormal);
}

void chat(TavolexMessage &e, size_t length)
{
    auto *m = e.mutable_chatrequestmessage();
    m->set_chattext(std::string(length, 'x'));
}

// The bet and the game id vary, while the hand number, state and action stay valid, so a refusal
// can be put down to one of the two.
void action(TavolexMessage &e, uint32_t gameId, uint32_t bet)
{
    auto *m = e.mutable_myactionrequestmessage();
    m->set_gameid(gameId);
    m->set_handnum(1);
    m->set_gamestate(netStateFlop);
    m->set_myaction(netActionBet);
    m->set_myrelativebet(bet);
}

void avatarHeader(TavolexMessage &e, uint32_t size)
{
    auto *m = e.mutable_avatarheadermessage();
    m->set_requestid(1);
    m->set_avatartype(netAvatarImagePng);
    m->set_avatarsize(size);
}

void river(TavolexMessage &e, uint32_t card)
{
    auto *m = e.mutable_dealrivercardmessage();
    m->set_gameid(1);
    m->set_rivercard(card);
}

// The change runs after the baseline is filled in, so it can overwrite a field or add to a list.
// An empty change leaves the valid settings.
void newGame(TavolexMessage &e, const std::function<void(NetGameInfo *)> &change)
{
    NetGameInfo *info = e.mutable_joinnewgamemessage()->mutable_gameinfo();
    fillGameInfo(info);
    change(info);
}

// Same scheme as newGame: one valid result first, then the case's change to it.
void showdown(TavolexMessage &e, const std::function<void(PlayerResult *)> &change)
{
    auto *m = e.mutable_endofhandshowcardsmessage();
    m->set_gameid(1);
    PlayerResult *r = m->add_playerresults();
    fillResult(r);
    change(r);
}

// A null nick leaves the field absent, which a guest login allows, whereas an empty string sets
// the field and is refused. Protobuf keeps the two apart, and so must the validator.
void initNick(TavolexMessage &e, const char *nick)
{
    auto *m = e.mutable_initmessage();
    m->mutable_requestedversion()->set_majorversion(5);
    m->mutable_requestedversion()->set_minorversion(1);
    m->set_buildid(1);
    m->set_login(InitMessage::guestLogin);
    if (nick)
        m->set_nickname(nick);
}

// Limits are tested in pairs where both sides matter: an avatar of 32 bytes passes and 31 fails,
// 30720 passes and 30721 fails. Changing a bound in the validator means changing its pair here.
const Case cases[] = {
    {"EmptyResetTimeout", T::Type_ResetTimeoutMessage, [](T &e) { e.mutable_resettimeoutmessage(); }, true},
    {"AvatarSize31", T::Type_AvatarHeaderMessage, [](T &e) { avatarHeader(e, 31); }, false},
    {"AvatarSize32", T::Type_AvatarHeaderMessage, [](T &e) { avatarHeader(e, 32); }, true},
    {"AvatarSize30720", T::Type_AvatarHeaderMessage, [](T &e) { avatarHeader(e, 30720); }, true},
    {"AvatarSize30721", T::Type_AvatarHeaderMessage, [](T &e) { avatarHeader(e, 30721); }, false},
    {"Chat0Bytes", T::Type_ChatRequestMessage, [](T &e) { chat(e, 0); }, false},
    {"Chat128Bytes", T::Type_ChatRequestMessage, [](T &e) { chat(e, 128); }, true},
    {"Chat129Bytes", T::Type_ChatRequestMessage, [](T &e) { chat(e, 129); }, false},
    {"River51", T::Type_DealRiverCardMessage, [](T &e) { river(e, 51); }, true},
    {"River52", T::Type_DealRiverCardMessage, [](T &e) { river(e, 52); }, false},
    {"SeatStates1", T::Type_HandStartMessage, [](T &e) { handStart(e, 1, 10); }, false},
    {"SeatStates2", T::Type_HandStartMessage, [](T &e) { handStart(e, 2, 10); }, true},
    {"SeatStates10", T::Type_HandStartMessage, [](T &e) { handStart(e, 10, 10); }, true},
    {"SeatStates11", T::Type_HandStartMessage, [](T &e) { handStart(e, 11, 10); }, false},
    {"SmallBlindZero", T::Type_HandStartMessage, [](T &e) { handStart(e, 2, 0); }, false},
    {"PlainCard52", T::Type_HandStartMessage,
     [](T &e) {
         // The first card, 3, is in range, so the refusal has to come from the second: both cards
         // must be checked.
         handStart(e, 2, 10);
         e.mutable_handstartmessage()->mutable_plaincards()->set_plaincard1(3);
         e.mutable_handstartmessage()->mutable_plaincards()->set_plaincard2(52);
     },
     false},
    {"Bet10000000", T::Type_MyActionRequestMessage, [](T &e) { action(e, 1, 10000000); }, true},
    {"Bet10000001", T::Type_MyActionRequestMessage, [](T &e) { action(e, 1, 10000001); }, false},
    {"ActionGameIdZero", T::Type_MyActionRequestMessage, [](T &e) { action(e, 0, 5); }, false},
    {"NickAbsent", T::Type_InitMessage, [](T &e) { initNick(e, nullptr); }, true},
    {"NickEmpty", T::Type_InitMessage, [](T &e) { initNick(e, ""); }, false},
    {"Nick64Bytes", T::Type_InitMessage, [](T &e) { initNick(e, std::string(64, 'n').c_str()); }, true},
    {"Nick65Bytes", T::Type_InitMessage, [](T &e) { initNick(e, std::string(65, 'n').c_str()); }, false},
    {"SessionId15Bytes", T::Type_InitMessage,
     [](T &e) {
         // Nick and version are good here, so the short session id alone decides.
         initNick(e, "a");
         e.mutable_initmessage()->set_mylastsessionid(std::string(15, 's'));
     },
     false},
    {"GameInfoValid", T::Type_JoinNewGameMessage, [](T &e) { newGame(e, [](NetGameInfo *) {}); }, true},
    {"GameInfoNoTimeLimit", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_timeoutplayeraction(0); }); }, true},
    {"GameInfoDelay4", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_delaybetweenhands(4); }); }, false},
    {"GameInfoDelay21", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_delaybetweenhands(21); }); }, false},
    {"GameInfo30Blinds", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { for (int b = 1; b <= 30; ++b) i->add_manualblinds(b); }); }, true},
    {"GameInfo31Blinds", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { for (int b = 1; b <= 31; ++b) i->add_manualblinds(b); }); }, false},
    {"GameInfoZeroBlind", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->add_manualblinds(0); }); }, false},
    {"GameInfoEmptyName", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_gamename(""); }); }, false},
    {"GameInfoOneSeat", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_maxnumberofplayers(1); }); }, false},
    {"GameInfoMinutes1001", T::Type_JoinNewGameMessage,
     [](T &e) { newGame(e, [](NetGameInfo *i) { i->set_raisesmallblindeveryminutes(1001); }); }, false},
    {"GameListNoPlayers", T::Type_GameListNewMessage,
     [](T &e) {
         // No player ids are added: a game that was just created may be announced with an empty
         // list.
         auto *m = e.mutable_gamelistnewmessage();
         m->set_gameid(1);
         m->set_gamemode(netGameCreated);
         m->set_isprivate(false);
         m->set_adminplayerid(2);
         fillGameInfo(m->mutable_gameinfo());
     },
     true},
    {"InfoRequestNoIds", T::Type_PlayerInfoRequestMessage, [](T &e) { e.mutable_playerinforequestmessage(); }, false},
    {"InfoRequestElevenIds", T::Type_PlayerInfoRequestMessage,
     [](T &e) { for (uint32_t id = 1; id <= 11; ++id) e.mutable_playerinforequestmessage()->add_playerids(id); },
     false},
    {"ShowdownValid", T::Type_EndOfHandShowCardsMessage, [](T &e) { showdown(e, [](PlayerResult *) {}); }, true},
    {"ShowdownCard52", T::Type_EndOfHandShowCardsMessage,
     [](T &e) { showdown(e, [](PlayerResult *r) { r->set_resultcard1(52); }); }, false},
    {"ShowdownPosition7", T::Type_EndOfHandShowCardsMessage,
     [](T &e) { showdown(e, [](PlayerResult *r) { r->set_besthandposition(2, 7); }); }, false},
    {"ShowdownFourPositions", T::Type_EndOfHandShowCardsMessage,
     [](T &e) { showdown(e, [](PlayerResult *r) { r->mutable_besthandposition()->RemoveLast(); }); }, false},
    {"AllInCard52", T::Type_AllInShowCardsMessage,
     [](T &e) {
         // The second card is good, so the first one must be what fails.
         auto *m = e.mutable_allinshowcardsmessage();
         m->set_gameid(1);
         auto *p = m->add_playersallin();
         p->set_playerid(1);
         p->set_allincard1(52);
         p->set_allincard2(1);
     },
     false},
    {"AfterHandResultPositions", T::Type_AfterHandShowCardsMessage,
     [](T &e) {
         // The baseline has five positions and this adds a sixth. 3 is in range and not yet used,
         // so it is the count that fails; ShowdownFourPositions covers one too few.
         PlayerResult *r = e.mutable_afterhandshowcardsmessage()->mutable_playerresult();
         fillResult(r);
         r->add_besthandposition(3);
     },
     false},
    {"KickPetitionTimeoutZero", T::Type_StartKickPetitionMessage,
     [](T &e) {
         // Everything but the timeout is nonzero, which leaves the 0 seconds as the reason for
         // refusal.
         auto *m = e.mutable_startkickpetitionmessage();
         m->set_gameid(1);
         m->set_petitionid(1);
         m->set_proposingplayerid(2);
         m->set_kickplayerid(3);
         m->set_kicktimeoutsec(0);
         m->set_numvotesneededtokick(2);
     },
     false},
    {"InitAckRejoinZero", T::Type_InitAckMessage,
     [](T &e) {
         // The rejoin id may not be 0, even with a session id and a player id in place.
         auto *m = e.mutable_initackmessage();
         m->set_yoursessionid(std::string(16, 'i'));
         m->set_yourplayerid(5);
         m->set_rejoingameid(0);
     },
     false},
};

// Needs no state of its own; it exists to give the test below its Case through GetParam.
class ValidatorCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(ValidatorCase, AcceptsOnlyPacketsWithinTheBounds)
{
    NetPacket packet;
    // The type has to be set here because no fill function does it. Without it a row expecting
    // false would pass whatever its payload held.
    packet.GetEnvelope()->set_messagetype(GetParam().type);
    GetParam().fill(*packet.GetEnvelope());
    EXPECT_EQ(validator.IsValidPacket(packet), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Bounds, ValidatorCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
