/*
 * Builds the requests that the lobby tests send and drives the short exchanges that need several
 * of them. The packet builders start from EmptyPacket, which sets the message type, and then fill
 * the submessage of that type; the login builders start from GuestInit and replace its kind of
 * login. JoinAnswer, CreateAndJoin and StartTable read from a LobbyTestClient and drop the packets
 * they skip, so a test must read what it wants to see of those before it calls them.
 */
#include "lobbyrequests.h"

#include <gtest/gtest.h>

NetGameInfo GameInfo(const std::string &name, NetGameInfo::NetGameType type)
{
    // Returned by value, so a test can change single fields before it hands the result to
    // CreateGame. The start cash of 3000 is 300 times the first small blind of 10.
    NetGameInfo info;
    info.set_gamename(name);
    info.set_netgametype(type);
    info.set_maxnumberofplayers(5);
    info.set_raiseintervalmode(NetGameInfo::raiseOnHandNum);
    info.set_raisesmallblindeveryhands(8);
    info.set_endraisemode(NetGameInfo::doubleBlinds);
    info.set_gamespeed(4);
    info.set_delaybetweenhands(6);
    info.set_timeoutplayeraction(20);
    info.set_firstsmallblind(10);
    info.set_startcash(3000);
    return info;
}

std::shared_ptr<NetPacket> CreateGame(const NetGameInfo &info, const std::string &password)
{
    auto packet = EmptyPacket(TavolexMessage::Type_JoinNewGameMessage);
    *packet->GetEnvelope()->mutable_joinnewgamemessage()->mutable_gameinfo() = info;
    // An empty password leaves the field untouched instead of sending an empty string.
    if (!password.empty())
        packet->GetEnvelope()->mutable_joinnewgamemessage()->set_password(password);
    return packet;
}

std::shared_ptr<NetPacket> JoinGame(unsigned gameId, const std::string &password, bool spectate)
{
    auto packet = EmptyPacket(TavolexMessage::Type_JoinExistingGameMessage);
    JoinExistingGameMessage *join = packet->GetEnvelope()->mutable_joinexistinggamemessage();
    join->set_gameid(gameId);
    if (!password.empty())
        join->set_password(password);
    join->set_spectateonly(spectate);
    return packet;
}

std::shared_ptr<NetPacket> Chat(const std::string &text, unsigned targetPlayer)
{
    auto packet = EmptyPacket(TavolexMessage::Type_ChatRequestMessage);
    // Player 0 stands for no particular target, so the field is then left out.
    if (targetPlayer)
        packet->GetEnvelope()->mutable_chatrequestmessage()->set_targetplayerid(targetPlayer);
    packet->GetEnvelope()->mutable_chatrequestmessage()->set_chattext(text);
    return packet;
}

std::shared_ptr<NetPacket> LeaveGame()
{
    auto packet = EmptyPacket(TavolexMessage::Type_LeaveGameRequestMessage);
    packet->GetEnvelope()->mutable_leavegamerequestmessage()->set_gameid(1); // the table ignores it
    return packet;
}

std::shared_ptr<NetPacket> GameListSubscription(bool on)
{
    auto packet = EmptyPacket(TavolexMessage::Type_SubscriptionRequestMessage);
    packet->GetEnvelope()->mutable_subscriptionrequestmessage()->set_subscriptionaction(
        on ? SubscriptionRequestMessage::resubscribeGameList : SubscriptionRequestMessage::unsubscribeGameList);
    return packet;
}

std::shared_ptr<NetPacket> InfoRequest(unsigned playerId)
{
    auto packet = EmptyPacket(TavolexMessage::Type_PlayerInfoRequestMessage);
    packet->GetEnvelope()->mutable_playerinforequestmessage()->add_playerids(playerId);
    return packet;
}

unsigned PlayerIdOf(const std::shared_ptr<NetPacket> &initAnswer)
{
    // The null test comes first, so the result of a Login that got no answer can be passed
    // straight in.
    return initAnswer && initAnswer->GetEnvelope()->has_initackmessage()
               ? initAnswer->GetEnvelope()->initackmessage().yourplayerid()
               : 0;
}

InitMessage PlayerInit(const std::string &name)
{
    InitMessage init = GuestInit(name);
    init.set_login(InitMessage::unauthenticatedLogin);
    return init;
}

InitMessage AccountInit(const std::string &name, const std::string &password)
{
    InitMessage init = GuestInit(name);
    init.set_login(InitMessage::authenticatedLogin);
    init.set_clientuserdata(password);
    return init;
}

std::shared_ptr<NetPacket> JoinAnswer(LobbyTestClient &client)
{
    // The time-out starts anew with every packet read, so a steady flow of other messages can keep
    // this waiting longer than one time-out.
    for (;;) {
        std::shared_ptr<NetPacket> packet = client.Receive();
        if (!packet || packet->GetEnvelope()->has_joingameackmessage() || packet->GetEnvelope()->has_joingamefailedmessage())
            return packet;
    }
}

int FailureOf(const std::shared_ptr<NetPacket> &packet)
{
    if (!packet)
        return -1;
    // Any packet that is not a refusal gives 0, an unrelated one too, so pass in what JoinAnswer
    // returned.
    return packet->GetEnvelope()->has_joingamefailedmessage()
               ? packet->GetEnvelope()->joingamefailedmessage().joingamefailurereason()
               : 0;
}

unsigned CreateAndJoin(LobbyTestClient &creator, const NetGameInfo &info)
{
    creator.Send(*CreateGame(info));
    std::shared_ptr<NetPacket> listed;
    // The new table is found by its name, which must therefore differ from those already listed:
    // with A and B listed at login and C created, two messages are dropped and the third ends the
    // loop. An answer to the join that came before the listing would be dropped here as well, so
    // this relies on the listing coming first.
    do // the list at login names the tables that were there before
        listed = creator.ReceiveType(TavolexMessage::Type_GameListNewMessage);
    while (listed && listed->GetEnvelope()->gamelistnewmessage().gameinfo().gamename() != info.gamename());
    // Without a listing the join answer is not waited for. ADD_FAILURE marks the test as failed
    // but lets it run on, hence the 0 for the caller.
    if (!listed || FailureOf(JoinAnswer(creator)) != 0) {
        ADD_FAILURE() << "creating " << info.gamename() << " failed";
        return 0;
    }
    return listed->GetEnvelope()->gamelistnewmessage().gameid();
}

std::shared_ptr<NetPacket> StartRequest(unsigned gameId, bool fill)
{
    auto start = EmptyPacket(TavolexMessage::Type_StartEventMessage);
    StartEventMessage *event = start->GetEnvelope()->mutable_starteventmessage();
    event->set_gameid(gameId);
    event->set_starteventtype(StartEventMessage::startEvent);
    event->set_fillwithcomputerplayers(fill);
    return start;
}

std::shared_ptr<NetPacket> StartAck(unsigned gameId)
{
    auto ack = EmptyPacket(TavolexMessage::Type_StartEventAckMessage);
    ack->GetEnvelope()->mutable_starteventackmessage()->set_gameid(gameId);
    return ack;
}

std::shared_ptr<NetPacket> StartTable(LobbyTestClient &creator, unsigned gameId, bool fill,
                                      const std::vector<LobbyTestClient *> &others)
{
    creator.Send(*StartRequest(gameId, fill));
    std::vector<LobbyTestClient *> seated = others;
    // The creator goes last: with others a and b the order is a, b, creator. It must not be in
    // others itself, or it would be made to wait for a second start event.
    seated.push_back(&creator);
    for (LobbyTestClient *client : seated) {
        if (!client->ReceiveType(TavolexMessage::Type_StartEventMessage))
            return nullptr;
        client->Send(*StartAck(gameId));
    }
    // The other clients' messages after their acknowledgement stay unread, so a test can still
    // receive them.
    return creator.ReceiveType(TavolexMessage::Type_GameStartInitialMessage);
}

std::shared_ptr<NetPacket> StartWithComputerPlayers(LobbyTestClient &creator, unsigned gameId,
                                                    const std::vector<LobbyTestClient *> &others)
{
    return StartTable(creator, gameId, true, others);
}
