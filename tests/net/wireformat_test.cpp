// The serialised form of the two schemas, checked against bytes worked out by hand from the
// field numbers, wire types and labels that other copies of the program rely on.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "net/netpacket.h"
#include "net/protocol/chatcleaner.pb.h"
#include "support/hexbytes.h"

namespace {

// One row works in two directions: serialise builds a message through the setters and must give
// expectedHex, then parseAndSerialise must read those same bytes and write them out unchanged.
// Fixed bytes catch a change of field number or wire type that a plain round trip would miss,
// since both directions would change together.
struct GoldenCase
{
    // Becomes the last part of the gtest name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char *name;
    std::function<std::string()> serialise;
    const char *expectedHex;
    // Envelope rows go through NetPacket::Create, cleaner rows parse a ChatCleanerMessage
    // directly, so each row names its own way back.
    std::function<std::string(const std::string &)> parseAndSerialise;
};

std::string serialiseEnvelope(const NetPacket &packet)
{
    std::string out;
    packet.GetEnvelope()->SerializeToString(&out);
    return out;
}

// A refused parse returns a text instead of asserting. The test then compares its hex, starting 70
// 61, with the expected bytes and fails there.
std::string reparseEnvelope(const std::string &bytes)
{
    auto packet = NetPacket::Create(bytes.data(), bytes.size());
    if (!packet)
        return "parse failed";
    return serialiseEnvelope(*packet);
}

std::string reparseCleaner(const std::string &bytes)
{
    ChatCleanerMessage message;
    if (!message.ParseFromString(bytes))
        return "parse failed";
    return message.SerializeAsString();
}

// Sets only the type, field 1, which gives the leading 08 and the type's number. The caller must
// still fill the payload that belongs to it; nothing here ties the two together.
std::shared_ptr<NetPacket> packetOfType(TavolexMessage_TavolexMessageType type)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(type);
    return packet;
}

// In the envelope rows the payload's field number is the type's number plus one. Type 0x44 is 68
// and its tag AA 04 decodes to 42 + 4 * 128 = 554, which is field 69 with wire type 2 (69 * 8 +
// 2).
const GoldenCase goldenCases[] = {
    {"EmptyResetTimeout",
     [] {
         auto p = packetOfType(TavolexMessage::Type_ResetTimeoutMessage);
         // Calling the mutable accessor is enough to mark the empty payload as present, so it is
         // written as its tag and a length of 0. Without the call the output would end after 08
         // 44.
         p->GetEnvelope()->mutable_resettimeoutmessage();
         return serialiseEnvelope(*p);
     },
     "08 44 AA 04 00", reparseEnvelope},
    {"EmptyShowMyCards",
     [] {
         auto p = packetOfType(TavolexMessage::Type_ShowMyCardsRequestMessage);
         p->GetEnvelope()->mutable_showmycardsrequestmessage();
         return serialiseEnvelope(*p);
     },
     "08 33 A2 03 00", reparseEnvelope},
    {"ActionDoneWithMultiByteVarintsAndZeroes",
     [] {
         auto p = packetOfType(TavolexMessage::Type_PlayersActionDoneMessage);
         auto *m = p->GetEnvelope()->mutable_playersactiondonemessage();
         m->set_gameid(3);
         // 300 needs two varint bytes, low seven bits first: AC 02 is 44 + 2 * 128.
         m->set_playerid(300);
         m->set_gamestate(netStatePreflopBigBlind);
         m->set_playeraction(netActionAllIn);
         // A field that was set is written even when its value is zero, here as 28 00. The payload
         // length 13 (19 bytes) counts those two bytes.
         m->set_totalplayerbet(0);
         m->set_playermoney(1000);
         m->set_highestset(200);
         m->set_minimumraise(100);
         return serialiseEnvelope(*p);
     },
     "08 2C EA 02 13 08 03 10 AC 02 18 05 20 06 28 00 30 E8 07 38 C8 01 40 64", reparseEnvelope},
    {"NewGameSettingsWithPackedBlindsAndFalseDefault",
     [] {
         auto p = packetOfType(TavolexMessage::Type_JoinNewGameMessage);
         auto *m = p->GetEnvelope()->mutable_joinnewgamemessage();
         NetGameInfo *info = m->mutable_gameinfo();
         info->set_gamename("Test");
         info->set_netgametype(NetGameInfo::rankingGame);
         info->set_maxnumberofplayers(10);
         info->set_raiseintervalmode(NetGameInfo::raiseOnMinutes);
         info->set_raisesmallblindeveryminutes(5);
         info->set_endraisemode(NetGameInfo::keepLastBlind);
         info->set_endraisesmallblindvalue(0);
         info->set_gamespeed(4);
         info->set_delaybetweenhands(6);
         info->set_timeoutplayeraction(20);
         info->set_firstsmallblind(10);
         info->set_startcash(5000);
         // The three blinds share one tag and a byte length: 72 04, then 14, 28 and C8 01. The
         // length is 4 for three values because 200 takes two bytes.
         info->add_manualblinds(20);
         info->add_manualblinds(40);
         info->add_manualblinds(200);
         // The flag reads true when absent, so false has to travel as 78 00; left out, the
         // receiver would see spectators allowed.
         info->set_allowspectators(false);
         m->set_password("pw");
         m->set_autoleave(true);
         return serialiseEnvelope(*p);
     },
     "08 16 BA 01 2D 0A 25 0A 04 54 65 73 74 10 04 18 0A 20 02 30 05 38 03 40 00 48 04 50 06 58 14"
     " 60 0A 68 88 27 72 04 14 28 C8 01 78 00 12 02 70 77 18 01",
     reparseEnvelope},
    {"HandStartWithNestedCardsAndUnpackedSeatStates",
     [] {
         auto p = packetOfType(TavolexMessage::Type_HandStartMessage);
         auto *m = p->GetEnvelope()->mutable_handstartmessage();
         m->set_gameid(7);
         // Both calls reach the same nested message, so the cards come out as one field of four
         // bytes, 12 04 08 11 10 26.
         m->mutable_plaincards()->set_plaincard1(17);
         m->mutable_plaincards()->set_plaincard2(38);
         m->set_smallblind(50);
         // Unlike the manual blinds, each seat state carries its own tag: 28 00 28 02 28 01. The
         // order of adding is kept, not the numeric order.
         m->add_seatstates(netPlayerStateNormal);
         m->add_seatstates(netPlayerStateNoMoney);
         m->add_seatstates(netPlayerStateSessionInactive);
         m->set_dealerplayerid(12);
         return serialiseEnvelope(*p);
     },
     "08 28 CA 02 12 08 07 12 04 08 11 10 26 20 32 28 00 28 02 28 01 30 0C", reparseEnvelope},
    {"InitWithBytesStringsAndNestedVersion",
     [] {
         auto p = packetOfType(TavolexMessage::Type_InitMessage);
         auto *m = p->GetEnvelope()->mutable_initmessage();
         m->mutable_requestedversion()->set_majorversion(5);
         m->mutable_requestedversion()->set_minorversion(1);
         // Four groups of seven bits, lowest first: 3, 2, 8, 8 become 83 82 88 08, with the high
         // bit set on all but the last.
         m->set_buildid(0x01020103);
         std::string sessionId;
         // Appending one char at a time keeps the leading zero byte, at which a string built from
         // a C literal would end.
         for (char c = 0; c < 16; ++c)
             sessionId += c;
         m->set_mylastsessionid(sessionId);
         m->set_login(InitMessage::authenticatedLogin);
         m->set_nickname("Al");
         m->set_clientuserdata("pw");
         return serialiseEnvelope(*p);
     },
     "08 02 1A 27 0A 04 08 05 10 01 10 83 82 88 08 1A 10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"
     " 28 01 32 02 41 6C 3A 02 70 77",
     reparseEnvelope},
    {"PlayerInfoReplyTwoLevelsDeep",
     [] {
         auto p = packetOfType(TavolexMessage::Type_PlayerInfoReplyMessage);
         auto *m = p->GetEnvelope()->mutable_playerinforeplymessage();
         m->set_playerid(9);
         // Lengths build up from the inside: avatar data is 2 + 18 = 20 bytes (14), the player
         // data around it 4 + 2 + 2 + 22 = 30 (1E), and the reply 2 + 2 + 30 = 34 (22).
         auto *data = m->mutable_playerinfodata();
         data->set_playername("Bo");
         data->set_ishuman(true);
         data->set_playerrights(netPlayerRightsAdmin);
         data->mutable_avatardata()->set_avatartype(netAvatarImageJpg);
         data->mutable_avatardata()->set_avatarhash(std::string(16, '\xAB'));
         return serialiseEnvelope(*p);
     },
     "08 13 A2 01 22 08 09 12 1E 0A 02 42 6F 10 01 18 03 2A 14 08 02 12 10"
     " AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB",
     reparseEnvelope},
    {"ShowdownWithRepeatedResultAndPackedPositions",
     [] {
         auto p = packetOfType(TavolexMessage::Type_EndOfHandShowCardsMessage);
         auto *m = p->GetEnvelope()->mutable_endofhandshowcardsmessage();
         m->set_gameid(3);
         PlayerResult *r = m->add_playerresults();
         r->set_playerid(12);
         r->set_resultcard1(17);
         r->set_resultcard2(38);
         for (uint32_t position = 0; position < 5; ++position)
             r->add_besthandposition(position);
         r->set_moneywon(0);
         r->set_playermoney(1500);
         // A value of four varint bytes: 80 C2 D7 2F is 0 + 66 * 128 + 87 * 16384 + 47 * 2097152.
         r->set_cardsvalue(100000000);
         return serialiseEnvelope(*p);
     },
     "08 31 92 03 1B 08 03 12 17 08 0C 10 11 18 26 22 05 00 01 02 03 04 28 00 30 DC 0B 38 80 C2 D7 2F",
     reparseEnvelope},
    {"ChatWithOptionalZeroPresent",
     [] {
         auto p = packetOfType(TavolexMessage::Type_ChatMessage);
         auto *m = p->GetEnvelope()->mutable_chatmessage();
         // Player 0 is present while the game id is left unset, so the payload starts at field 2
         // with 10 00 and has no field 1.
         m->set_playerid(0);
         m->set_chattype(ChatMessage::chatTypePrivate);
         m->set_chattext("hi");
         return serialiseEnvelope(*p);
     },
     "08 40 8A 04 08 10 00 18 04 22 02 68 69", reparseEnvelope},
    {"CleanerInit",
     [] {
         // Cleaner messages have their own outer message and never pass through a NetPacket.
         ChatCleanerMessage m;
         m.set_messagetype(ChatCleanerMessage::Type_CleanerInitMessage);
         m.mutable_cleanerinitmessage()->set_requestedversion(2);
         m.mutable_cleanerinitmessage()->set_clientauth("abc");
         return m.SerializeAsString();
     },
     "08 01 12 07 08 02 12 03 61 62 63", reparseCleaner},
    {"CleanerLobbyRequestWithoutGameId",
     [] {
         ChatCleanerMessage m;
         m.set_messagetype(ChatCleanerMessage::Type_CleanerChatRequestMessage);
         auto *r = m.mutable_cleanerchatrequestmessage();
         r->set_requestid(1);
         // The lobby type is 0 and is still written, as 10 00. Field 3, the game id, is then
         // skipped and the next tag is 20 for the player.
         r->set_chattype(cleanerChatTypeLobby);
         r->set_playerid(42);
         r->set_playername("Al");
         r->set_chatmessage("hi");
         return m.SerializeAsString();
     },
     "08 03 22 0E 08 01 10 00 20 2A 2A 02 41 6C 32 02 68 69", reparseCleaner},
    {"CleanerReplyWithAction",
     [] {
         ChatCleanerMessage m;
         m.set_messagetype(ChatCleanerMessage::Type_CleanerChatReplyMessage);
         auto *r = m.mutable_cleanerchatreplymessage();
         r->set_requestid(7);
         r->set_chattype(cleanerChatTypeGame);
         r->set_gameid(5);
         r->set_playerid(42);
         r->set_cleaneractiontype(CleanerChatReplyMessage::cleanerActionBan);
         r->set_cleanertext("x");
         return m.SerializeAsString();
     },
     "08 04 2A 0D 08 07 10 01 18 05 20 2A 28 03 32 01 78", reparseCleaner},
};

// The parameterised tests run under the suite name Golden/WireFormat, so the plain TEST cases
// below can use the name WireFormat without mixing two fixtures in one suite.
class WireFormat : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(WireFormat, SerialisesToTheHandMadeBytesAndParsesBack)
{
    const GoldenCase &c = GetParam();
    const std::string expected = hexBytes(c.expectedHex);
    // Both sides are compared as hex, so a failure prints readable bytes and the spacing used in
    // the table does not matter.
    EXPECT_EQ(toHex(c.serialise()), toHex(expected));
    EXPECT_EQ(toHex(c.parseAndSerialise(expected)), toHex(expected));
}

INSTANTIATE_TEST_SUITE_P(Golden, WireFormat, ::testing::ValuesIn(goldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.name); });

// Equal bytes after a round trip do not show which field a value landed in, so this test reads the
// values by name.
TEST(WireFormat, ParsedValuesMatchTheFields)
{
    auto packet = NetPacket::Create(nullptr, 0);
    EXPECT_FALSE(packet);

    const std::string showdown = hexBytes(
        "08 31 92 03 1B 08 03 12 17 08 0C 10 11 18 26 22 05 00 01 02 03 04 28 00 30 DC 0B 38 80 C2 D7 2F");
    packet = NetPacket::Create(showdown.data(), showdown.size());
    ASSERT_TRUE(packet);
    // This reference and r below point into the packet's envelope. Don't read them after packet is
    // assigned again for the chat message, as that can free the envelope.
    const TavolexMessage &e = *packet->GetEnvelope();
    ASSERT_EQ(e.messagetype(), TavolexMessage::Type_EndOfHandShowCardsMessage);
    ASSERT_EQ(e.endofhandshowcardsmessage().playerresults_size(), 1);
    const PlayerResult &r = e.endofhandshowcardsmessage().playerresults(0);
    EXPECT_EQ(r.playerid(), 12u);
    EXPECT_EQ(r.resultcard2(), 38u);
    EXPECT_EQ(r.besthandposition(4), 4u);
    EXPECT_TRUE(r.has_moneywon());
    EXPECT_EQ(r.moneywon(), 0u);
    EXPECT_EQ(r.playermoney(), 1500u);
    EXPECT_EQ(r.cardsvalue(), 100000000u);

    const std::string chat = hexBytes("08 40 8A 04 08 10 00 18 04 22 02 68 69");
    packet = NetPacket::Create(chat.data(), chat.size());
    ASSERT_TRUE(packet);
    EXPECT_FALSE(packet->GetEnvelope()->chatmessage().has_gameid());
    EXPECT_TRUE(packet->GetEnvelope()->chatmessage().has_playerid());
    EXPECT_EQ(packet->GetEnvelope()->chatmessage().chattext(), "hi");
}

TEST(WireFormat, AbsentSpectatorFlagReadsTrueAndFreshMessagesReadTheirFirstValues)
{
    NetGameInfo info;
    EXPECT_TRUE(info.allowspectators());
    EXPECT_EQ(info.netgametype(), NetGameInfo::normalGame);
    ChatMessage chat;
    EXPECT_EQ(chat.chattype(), ChatMessage::chatTypeLobby);
    NetPacket empty;
    EXPECT_EQ(empty.GetEnvelope()->messagetype(), TavolexMessage::Type_AnnounceMessage);
    // Reading a default does not set the field: the type reads as announce, yet a fresh envelope
    // would serialise to no bytes at all.
    EXPECT_EQ(empty.GetEnvelope()->ByteSizeLong(), 0u);
}

// A protobuf parser accepts a repeated number field packed or unpacked, whichever form its own
// side writes. Each list here arrives in the opposite form to the one this program's schema
// writes, or with a tag per value.
TEST(WireFormat, PackedAndUnpackedListsParseInEitherEncoding)
{
    // Seat states packed (2A 03 00 02 01) instead of one tag each; player seats unpacked.
    const std::string handStart = hexBytes("08 28 CA 02 0B 08 07 20 32 2A 03 00 02 01 30 0C");
    auto packet = NetPacket::Create(handStart.data(), handStart.size());
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->GetEnvelope()->handstartmessage().seatstates_size(), 3);

    const std::string seats = hexBytes("08 26 BA 02 0A 08 01 10 02 18 05 18 06 18 07");
    packet = NetPacket::Create(seats.data(), seats.size());
    ASSERT_TRUE(packet);
    const auto &start = packet->GetEnvelope()->gamestartinitialmessage();
    ASSERT_EQ(start.playerseats_size(), 3);
    EXPECT_EQ(start.playerseats(2), 7u);
}

struct ReceiveCase
{
    const char *name;
    const char *hex;
    // Whether Create returns a packet. Rows expected to fail keep their lengths consistent unless
    // the length is the point: PayloadMissesRequiredField drops 40 64 and lowers 13 to 11, while
    // TruncatedField announces 19 bytes and brings 2. Required fields count in any payload
    // present, not just the announced one, hence SecondPayloadMissesRequired.
    bool parses;
};

// The receive side's first gate, the parse: malformed or incomplete envelopes never become packets.
const ReceiveCase receiveCases[] = {
    {"Complete", "08 2C EA 02 13 08 03 10 AC 02 18 05 20 06 28 00 30 E8 07 38 C8 01 40 64", true},
    {"PayloadMissesRequiredField", "08 2C EA 02 11 08 03 10 AC 02 18 05 20 06 28 00 30 E8 07 38 C8 01", false},
    {"TypeFieldAbsent", "EA 02 13 08 03 10 AC 02 18 05 20 06 28 00 30 E8 07 38 C8 01 40 64", false},
    {"TypeZero", "08 00 AA 04 00", false},
    {"TypeEightyTwo", "08 52 AA 04 00", false},
    {"OutOfRangeGameState", "08 2C EA 02 13 08 03 10 AC 02 18 06 20 06 28 00 30 E8 07 38 C8 01 40 64", false},
    {"UnknownFieldInsideEmptyPayload", "08 44 AA 04 00 A2 03 02 08 01", true},
    {"SecondPayloadMissesRequired", "08 44 AA 04 00 EA 02 02 08 03", false},
    {"SecondPayloadComplete", "08 44 AA 04 00 AA 02 04 08 01 10 01", true},
    {"TruncatedField", "08 2C EA 02 13 08 03", false},
    {"OverlongVarint", "08 FF FF FF FF FF FF FF FF FF FF 01", false},
    {"OnlyTypeNoPayload", "08 44", true},
    {"UnknownFieldSkipped", "08 44 F8 07 01", true},
};

class ReceiveParse : public ::testing::TestWithParam<ReceiveCase>
{
};

TEST_P(ReceiveParse, ParsesOnlyCompleteWellFormedEnvelopes)
{
    const std::string bytes = hexBytes(GetParam().hex);
    // Only the existence of the packet is checked, so a true row says nothing about whether its
    // content makes sense: a type with no payload passes too.
    EXPECT_EQ(static_cast<bool>(NetPacket::Create(bytes.data(), bytes.size())), GetParam().parses);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveParse, ::testing::ValuesIn(receiveCases),
                         [](const ::testing::TestParamInfo<ReceiveCase> &info) { return std::string(info.param.name); });

// State 7 is not declared, so the parser leaves it out of the list. Later entries move up: the
// third state on the wire is read at index 1, and an index no longer matches the sender's
// position. In a required single field, an undeclared value leaves the field unset and the whole
// parse fails, as in OutOfRangeGameState.
TEST(WireFormat, UndeclaredSeatStateIsDroppedAndTheRestStands)
{
    const std::string bytes = hexBytes("08 28 CA 02 0C 08 07 20 32 28 00 28 07 28 01 30 0C");
    auto packet = NetPacket::Create(bytes.data(), bytes.size());
    ASSERT_TRUE(packet);
    const auto &hand = packet->GetEnvelope()->handstartmessage();
    ASSERT_EQ(hand.seatstates_size(), 2);
    EXPECT_EQ(hand.seatstates(0), netPlayerStateNormal);
    EXPECT_EQ(hand.seatstates(1), netPlayerStateSessionInactive);
    EXPECT_EQ(hand.dealerplayerid(), 12u);
}

TEST(WireFormat, SecondCompletePayloadIsCarriedButTheAnnouncedOneIsRead)
{
    const std::string bytes = hexBytes("08 44 AA 04 00 AA 02 04 08 01 10 01");
    auto packet = NetPacket::Create(bytes.data(), bytes.size());
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->GetEnvelope()->messagetype(), TavolexMessage::Type_ResetTimeoutMessage);
    // Field 37 comes after the announced field 69 and does not clear it, as a later member of a
    // protobuf oneof would. Readers therefore have to choose the payload by the type.
    EXPECT_TRUE(packet->GetEnvelope()->has_resettimeoutmessage());
}

} // namespace
