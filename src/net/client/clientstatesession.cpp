// From an open connection to an established session: announcement, login, own avatar.
#include "core/loghelper.h"
#include "core/md5buf.h"
#include "core/qttoolsinterface.h"
#include "engine/clientcallback.h"
#include "net/avatarmanager.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"

namespace {

// Pause between two looks for the data of the login dialog.
constexpr auto PollInterval = std::chrono::milliseconds(50);
// The protocol version goes into the login message, while the release and beta numbers below are
// only compared with the server's announcement. They are separate counts.
constexpr unsigned ProtocolMajor = 5;
constexpr unsigned ProtocolMinor = 1;
constexpr unsigned ReleaseMajor = 2;
constexpr unsigned ReleaseMinor = 1;
constexpr unsigned BetaRevision = 3;

// The login message with everything but the login type, name and password.
std::shared_ptr<NetPacket> NewInitPacket(ClientThread &client)
{
    const ClientContext &context = client.GetContext();
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_InitMessage);
    InitMessage *msg = packet->GetEnvelope()->mutable_initmessage();
    msg->mutable_requestedversion()->set_majorversion(ProtocolMajor);
    msg->mutable_requestedversion()->set_minorversion(ProtocolMinor);
    // Builds from 1.2.1.4 on know the refusal for too many requests (tooManyRequests).
    msg->set_buildid(context.clientType == 2 ? 0x02020104u : 0x01020104u);
    // ClientStateWaitSession stores the id from the server's last acknowledgement in the context,
    // so a repeated login can name the session before it.
    if (!context.sessionGuid.empty())
        msg->set_mylastsessionid(context.sessionGuid);
    if (!context.serverPassword.empty())
        msg->set_authserverpassword(context.serverPassword);
    // Only the hash travels with the login; the picture follows in ClientStateWaitSession if the
    // server asks for it. When no hash can be formed, the login goes out without one.
    if (!context.avatarFile.empty()) {
        MD5Buf hash;
        const std::string file = client.GetQtToolsInterface().stringFromUtf8(context.avatarFile);
        if (client.GetAvatarManager().GetHashForAvatar(file, hash))
            msg->set_avatarhash(hash.GetData(), MD5Buf::Size);
    }
    return packet;
}

// A newer release is what the notice says; an older one on the server is no news.
bool IsNewer(const AnnounceMessage::Version &version)
{
    // Against release 2.1, versions 2.2 and 3.0 are newer; 2.1, 2.0 and 1.9 are not. The minor
    // number counts only when the major ones are equal.
    return version.majorversion() > ReleaseMajor ||
           (version.majorversion() == ReleaseMajor && version.minorversion() > ReleaseMinor);
}

} // namespace

// Nothing is sent yet: the server speaks first, with its announcement.
void ClientStateStartSession::Enter(std::shared_ptr<ClientThread> client)
{
    client->StartAsyncRead();
}

void ClientStateStartSession::InternalHandlePacket(std::shared_ptr<ClientThread> client,
                                                   std::shared_ptr<NetPacket> packet)
{
    // Other messages are dropped and the state stays until the announcement arrives.
    if (packet->GetEnvelope()->messagetype() != TavolexMessage::Type_AnnounceMessage)
        return;
    const AnnounceMessage &announce = packet->GetEnvelope()->announcemessage();
    const AnnounceMessage::Version &latest = announce.latestgameversion();
    // At most one notice is given and neither stops the login. The beta number matters only for
    // the same release: 2.1 with beta 4 gives the second notice, 2.1 with beta 3 none, and 2.0
    // none whatever its beta.
    if (IsNewer(latest))
        client->GetCallback().SignalNetClientNotification(231);
    else if (latest.majorversion() == ReleaseMajor && latest.minorversion() == ReleaseMinor &&
             announce.latestbetarevision() > BetaRevision)
        client->GetCallback().SignalNetClientNotification(232);

    // This kind of server needs a name from the user, so the login message is left to
    // ClientStateWaitEnterLogin. For other kinds it is sent at once with the name from the
    // context.
    if (announce.servertype() == AnnounceMessage::serverTypeInternetAuth) {
        client->GetCallback().SignalNetClientLoginShow();
        client->SetState(ClientStateWaitEnterLogin::Instance());
        return;
    }
    auto init = NewInitPacket(*client);
    InitMessage *msg = init->GetEnvelope()->mutable_initmessage();
    msg->set_login(InitMessage::unauthenticatedLogin);
    msg->set_nickname(client->GetContext().playerName);
    client->SendNow(init);
    client->SetState(ClientStateWaitSession::Instance());
}

// One timer round per call; TimerLoop renews it until the user has entered something.
void ClientStateWaitEnterLogin::Enter(std::shared_ptr<ClientThread> client)
{
    client->GetStateTimer().expires_after(PollInterval);
    client->GetStateTimer().async_wait([this, client](const boost::system::error_code &ec) { TimerLoop(ec, client); });
}

void ClientStateWaitEnterLogin::Exit(std::shared_ptr<ClientThread> client)
{
    boost::system::error_code ec;
    client->GetStateTimer().cancel(ec);
}

void ClientStateWaitEnterLogin::TimerLoop(const boost::system::error_code &ec, std::shared_ptr<ClientThread> client)
{
    // A wait that was cancelled, or that fires after the state has changed, must not send a second
    // login.
    if (ec || client->GetState() != this || client->HasEnded())
        return;
    ClientThread::LoginData login;
    if (!client->GetLoginData(login)) {
        Enter(client);
        return;
    }
    // A reference, so the name and password set below stay in the client's context beyond this
    // login.
    ClientContext &context = client->GetContext();
    context.playerName = login.userName;
    auto init = NewInitPacket(*client);
    InitMessage *msg = init->GetEnvelope()->mutable_initmessage();
    msg->set_nickname(login.userName);
    // Clearing the password has a later effect: at the start of a hand, an empty password makes
    // the client read its hole cards as plain values.
    if (login.isGuest) {
        context.password.clear();
        context.playerRights = 1;
        msg->set_login(InitMessage::guestLogin);
    } else {
        // Kept after the login because the encrypted hole cards of later hands are opened with it.
        context.password = login.password;
        msg->set_login(InitMessage::authenticatedLogin);
        if (!login.password.empty())
            msg->set_clientuserdata(login.password);
    }
    client->SendNow(init);
    client->SetState(ClientStateWaitSession::Instance());
}

// While the user is typing, the server's error messages are the only ones acted on: they end the
// wait as a client error. Everything else is dropped.
void ClientStateWaitEnterLogin::HandlePacket(std::shared_ptr<ClientThread>, std::shared_ptr<NetPacket> packet)
{
    if (packet->GetEnvelope()->messagetype() == TavolexMessage::Type_ErrorMessage)
        ThrowClientError(NetPacket::NetErrorToGameError(packet->GetEnvelope()->errormessage().errorreason()));
}

// The server may ask for the avatar before it acknowledges the login. That request is answered
// without leaving the state; the acknowledgement is what completes the session.
void ClientStateWaitSession::InternalHandlePacket(std::shared_ptr<ClientThread> client,
                                                  std::shared_ptr<NetPacket> packet)
{
    const TavolexMessage &envelope = *packet->GetEnvelope();
    if (envelope.messagetype() == TavolexMessage::Type_AvatarRequestMessage) {
        std::list<std::shared_ptr<NetPacket>> packets;
        const std::string file = client->GetQtToolsInterface().stringFromUtf8(client->GetContext().avatarFile);
        // The list is filled by the call, and a result other than 0 is an error code. It is
        // checked before sending, so no part of a failed avatar goes out.
        const int error =
            AvatarManager::AvatarFileToNetPackets(file, envelope.avatarrequestmessage().requestid(), packets);
        if (error)
            ThrowClientError(error);
        client->SendNow(packets);
        return;
    }
    if (envelope.messagetype() != TavolexMessage::Type_InitAckMessage)
        return;
    const InitAckMessage &ack = envelope.initackmessage();
    // The id must be known before a hand starts, as encrypted hole cards are checked against it.
    client->SetGuiPlayerId(ack.yourplayerid());
    client->GetContext().sessionGuid = ack.yoursessionid();
    client->SetSessionEstablished(true);
    client->GetCallback().SignalNetClientConnect(5);
    // Signalled only when the server names a game, and after the connect signal, when the session
    // is already marked as established.
    if (ack.has_rejoingameid())
        client->GetCallback().SignalNetClientRejoinPossible(ack.rejoingameid());
    client->SetState(ClientStateWaitJoin::Instance());
}
