// libFuzzer target: a fuzzed sequence of packets into the network client's packet handling,
// in each state that reads from the server. The first byte picks the state; then come
// framed packets (4-byte big-endian length, envelope). Packets pass the transport's validator
// first, as they do on a connection; an error the client raises is its normal way to give up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/tavolexexception.h"
#include "engine/guiinterface.h"
#include "net/avatarmanager.h"
#include "net/client/clientstate.h"
#include "net/client/clientthread.h"
#include "net/netpacket.h"
#include "net/receivebuffer.h"

namespace {

// A front end that ignores everything.
class NullGui : public GuiInterface
{
public:
    std::shared_ptr<Session> getSession() override { return nullptr; }
    void setSession(std::shared_ptr<Session>) override {}
    gameTableImpl *getGameTable() const override { return nullptr; }
    guiLog *getGuiLog() const override { return nullptr; }
    void SignalNetClientConnect(int) override {}
    void SignalNetClientGameInfo(int) override {}
    void SignalNetClientError(int, int) override {}
    void SignalNetClientNotification(int) override {}
    void SignalNetClientStatsUpdate(const ServerStats &) override {}
    void SignalNetClientPingUpdate(unsigned, unsigned, unsigned) override {}
    void SignalNetClientShowTimeoutDialog(NetTimeoutReason, unsigned) override {}
    void SignalNetClientRemovedFromGame(int) override {}
    void SignalNetClientGameListNew(unsigned) override {}
    void SignalNetClientGameListRemove(unsigned) override {}
    void SignalNetClientGameListUpdateMode(unsigned, GameMode) override {}
    void SignalNetClientGameListUpdateAdmin(unsigned, unsigned) override {}
    void SignalNetClientGameListPlayerJoined(unsigned, unsigned) override {}
    void SignalNetClientGameListPlayerLeft(unsigned, unsigned) override {}
    void SignalNetClientGameListSpectatorJoined(unsigned, unsigned) override {}
    void SignalNetClientGameListSpectatorLeft(unsigned, unsigned) override {}
    void SignalNetClientGameStart(std::shared_ptr<Game>) override {}
    void SignalNetClientSelfJoined(unsigned, const std::string &, bool) override {}
    void SignalNetClientPlayerJoined(unsigned, const std::string &, bool) override {}
    void SignalNetClientPlayerChanged(unsigned, const std::string &) override {}
    void SignalNetClientPlayerLeft(unsigned, const std::string &, int) override {}
    void SignalNetClientSpectatorJoined(unsigned, const std::string &) override {}
    void SignalNetClientSpectatorLeft(unsigned, const std::string &, int) override {}
    void SignalNetClientNewGameAdmin(unsigned, const std::string &) override {}
    void SignalNetClientGameChatMsg(const std::string &, const std::string &) override {}
    void SignalNetClientLobbyChatMsg(const std::string &, const std::string &) override {}
    void SignalNetClientPrivateChatMsg(const std::string &, const std::string &) override {}
    void SignalNetClientMsgBox(const std::string &) override {}
    void SignalNetClientMsgBox(unsigned) override {}
    void SignalNetClientWaitDialog() override {}
    void SignalNetClientServerListAdd(unsigned) override {}
    void SignalNetClientServerListClear() override {}
    void SignalNetClientServerListShow() override {}
    void SignalNetClientLoginShow() override {}
    void SignalNetClientRejoinPossible(unsigned) override {}
    void SignalNetClientPostRiverShowCards(unsigned) override {}
    void SignalLobbyPlayerJoined(unsigned, const std::string &) override {}
    void SignalLobbyPlayerKicked(const std::string &, const std::string &, const std::string &) override {}
    void SignalLobbyPlayerLeft(unsigned) override {}
    void SignalSelfGameInvitation(unsigned, unsigned) override {}
    void SignalPlayerGameInvitation(unsigned, unsigned, unsigned) override {}
    void SignalRejectedGameInvitation(unsigned, unsigned, DenyGameInvitationReason) override {}
    void initGui(int) override {}
    void refreshSet() const override {}
    void refreshCash() const override {}
    void refreshAction(int, int) const override {}
    void refreshChangePlayer() const override {}
    void refreshPot() const override {}
    void refreshGroupbox(int, int) const override {}
    void refreshAll() const override {}
    void refreshPlayerName() const override {}
    void refreshButton() const override {}
    void refreshGameLabels(GameState) const override {}
    void setPlayerAvatar(int, const std::string &) const override {}
    void waitForGuiUpdateDone() const override {}
    void dealBeRoCards(int) override {}
    void dealHoleCards() override {}
    void dealFlopCards() override {}
    void dealTurnCard() override {}
    void dealRiverCard() override {}
    void nextPlayerAnimation() override {}
    void beRoAnimation2(int) override {}
    void preflopAnimation1() override {}
    void preflopAnimation2() override {}
    void flopAnimation1() override {}
    void flopAnimation2() override {}
    void turnAnimation1() override {}
    void turnAnimation2() override {}
    void riverAnimation1() override {}
    void riverAnimation2() override {}
    void postRiverAnimation1() override {}
    void postRiverRunAnimation1() override {}
    void flipHolecardsAllIn() override {}
    void nextRoundCleanGui() override {}
    void prepareForNewHand() override {}
    void meInAction() override {}
    void updateMyButtonsState() override {}
    void disableMyButtons() override {}
    void startTimeoutAnimation(int, int) override {}
    void stopTimeoutAnimation(int) override {}
    void startVoteOnKick(unsigned, unsigned, int, int) override {}
    void changeVoteOnKickButtonsState(bool) override {}
    void refreshVotesMonitor(int, int) override {}
    void endVoteOnKick() override {}
    void logPlayerActionMsg(std::string, int, int) override {}
    void logNewGameHandMsg(int, int) override {}
    void logPlayerWinsMsg(std::string, int, bool) override {}
    void logPlayerSitsOut(std::string) override {}
    void logNewBlindsSetsMsg(int, int, std::string, std::string) override {}
    void logDealBoardCardsMsg(int, int, int, int, int, int) override {}
    void logFlipHoleCardsMsg(std::string, int, int, int, std::string) override {}
    void logPlayerWinGame(std::string, int) override {}
    void flushLogAtGame(int) override {}
    void flushLogAtHand() override {}
    void SignalNetServerSuccess(int) override {}
    void SignalNetServerError(int, int) override {}
};

ClientState &PickState(uint8_t selector)
{
    switch (selector % 4) {
    case 0: return ClientStateStartSession::Instance();
    case 1: return ClientStateWaitSession::Instance();
    case 2: return ClientStateWaitEnterLogin::Instance();
    default: return ClientStateWaitJoin::Instance();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static NullGui gui;
    static AvatarManager avatars(false, "", "", "");
    auto client = std::make_shared<ClientThread>(gui, avatars, nullptr);
    client->SetState(PickState(data[0]));
    size_t pos = 1;
    while (pos + 4 <= size) {
        const size_t length = (size_t(data[pos]) << 24) | (size_t(data[pos + 1]) << 16) | (size_t(data[pos + 2]) << 8) |
                              size_t(data[pos + 3]);
        pos += 4;
        if (length > size - pos || length > NetPacket::MaxSize)
            break;
        std::shared_ptr<NetPacket> packet = NetPacket::Create(data + pos, length);
        pos += length;
        if (!packet || !ReceiveBuffer::validator.IsValidPacket(*packet))
            continue;
        try {
            client->HandlePacket(nullptr, packet);
        } catch (const TavolexException &) {
            break; // the client ends its connection here
        }
    }
    client->SetState(ClientStateFinal::Instance());
    // Let cancelled waits run out so that nothing queued keeps the client alive.
    client->GetStateTimer().cancel();
    client->GetIoContext().poll();
    return 0;
}
