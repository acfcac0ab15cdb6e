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
    void SignalNetClientConnect(int actionID) override {}
    void SignalNetClientGameInfo(int actionID) override {}
    void SignalNetClientError(int errorID, int osErrorID) override {}
    void SignalNetClientNotification(int notificationId) override {}
    void SignalNetClientStatsUpdate(const ServerStats &stats) override {}
    void SignalNetClientPingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing) override {}
    void SignalNetClientShowTimeoutDialog(NetTimeoutReason reason, unsigned remainingSec) override {}
    void SignalNetClientRemovedFromGame(int notificationId) override {}
    void SignalNetClientGameListNew(unsigned gameId) override {}
    void SignalNetClientGameListRemove(unsigned gameId) override {}
    void SignalNetClientGameListUpdateMode(unsigned gameId, GameMode mode) override {}
    void SignalNetClientGameListUpdateAdmin(unsigned gameId, unsigned adminPlayerId) override {}
    void SignalNetClientGameListPlayerJoined(unsigned gameId, unsigned playerId) override {}
    void SignalNetClientGameListPlayerLeft(unsigned gameId, unsigned playerId) override {}
    void SignalNetClientGameListSpectatorJoined(unsigned gameId, unsigned playerId) override {}
    void SignalNetClientGameListSpectatorLeft(unsigned gameId, unsigned playerId) override {}
    void SignalNetClientGameStart(std::shared_ptr<Game> game) override {}
    void SignalNetClientSelfJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override {}
    void SignalNetClientPlayerJoined(unsigned playerId, const std::string &playerName, bool isGameAdmin) override {}
    void SignalNetClientPlayerChanged(unsigned playerId, const std::string &newPlayerName) override {}
    void SignalNetClientPlayerLeft(unsigned playerId, const std::string &playerName, int removeReason) override {}
    void SignalNetClientSpectatorJoined(unsigned playerId, const std::string &playerName) override {}
    void SignalNetClientSpectatorLeft(unsigned playerId, const std::string &playerName, int removeReason) override {}
    void SignalNetClientNewGameAdmin(unsigned playerId, const std::string &playerName) override {}
    void SignalNetClientGameChatMsg(const std::string &playerName, const std::string &msg) override {}
    void SignalNetClientLobbyChatMsg(const std::string &playerName, const std::string &msg) override {}
    void SignalNetClientPrivateChatMsg(const std::string &playerName, const std::string &msg) override {}
    void SignalNetClientMsgBox(const std::string &msg) override {}
    void SignalNetClientMsgBox(unsigned msgId) override {}
    void SignalNetClientWaitDialog() override {}
    void SignalNetClientServerListAdd(unsigned serverId) override {}
    void SignalNetClientServerListClear() override {}
    void SignalNetClientServerListShow() override {}
    void SignalNetClientLoginShow() override {}
    void SignalNetClientRejoinPossible(unsigned gameId) override {}
    void SignalNetClientPostRiverShowCards(unsigned playerId) override {}
    void SignalLobbyPlayerJoined(unsigned playerId, const std::string &nickName) override {}
    void SignalLobbyPlayerKicked(const std::string &nickName, const std::string &byWhom, const std::string &reason) override {}
    void SignalLobbyPlayerLeft(unsigned playerId) override {}
    void SignalSelfGameInvitation(unsigned gameId, unsigned playerIdFrom) override {}
    void SignalPlayerGameInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom) override {}
    void SignalRejectedGameInvitation(unsigned gameId, unsigned playerIdWho, DenyGameInvitationReason reason) override {}
    void initGui(int speed) override {}
    void refreshSet() const override {}
    void refreshCash() const override {}
    void refreshAction(int seat, int action) const override {}
    void refreshChangePlayer() const override {}
    void refreshPot() const override {}
    void refreshGroupbox(int seat, int status) const override {}
    void refreshAll() const override {}
    void refreshPlayerName() const override {}
    void refreshButton() const override {}
    void refreshGameLabels(GameState state) const override {}
    void setPlayerAvatar(int myUniqueID, const std::string &myAvatar) const override {}
    void waitForGuiUpdateDone() const override {}
    void dealBeRoCards(int myBeRoID) override {}
    void dealHoleCards() override {}
    void dealFlopCards() override {}
    void dealTurnCard() override {}
    void dealRiverCard() override {}
    void nextPlayerAnimation() override {}
    void beRoAnimation2(int myBeRoID) override {}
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
    void startTimeoutAnimation(int playerId, int timeoutSec) override {}
    void stopTimeoutAnimation(int playerId) override {}
    void startVoteOnKick(unsigned playerId, unsigned petitionStarterId, int timeoutSec, int numVotesNeededToKick) override {}
    void changeVoteOnKickButtonsState(bool showHide) override {}
    void refreshVotesMonitor(int currentVotes, int numVotesNeededToKick) override {}
    void endVoteOnKick() override {}
    void logPlayerActionMsg(std::string playerName, int action, int setValue) override {}
    void logNewGameHandMsg(int gameID, int handID) override {}
    void logPlayerWinsMsg(std::string playerName, int pot, bool main) override {}
    void logPlayerSitsOut(std::string playerName) override {}
    void logNewBlindsSetsMsg(int sbSet, int bbSet, std::string sbName, std::string bbName) override {}
    void logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5) override {}
    void logFlipHoleCardsMsg(std::string playerName, int card1, int card2, int cardsValueInt, std::string showHas) override {}
    void logPlayerWinGame(std::string playerName, int gameID) override {}
    void flushLogAtGame(int gameID) override {}
    void flushLogAtHand() override {}
    void SignalNetServerSuccess(int actionID) override {}
    void SignalNetServerError(int errorID, int osErrorID) override {}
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
