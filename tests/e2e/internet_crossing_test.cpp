#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "internetlobby.h"
#include "net/server/lobbyrequests.h"
#include "support/rawpeer.h"
#include "tableview.h"

// Moments where what a copy is told crosses a change at the server: a copy that comes back to the
// lobby while another table waits for its start, and a player who sat down at a table after
// watching its last game. The other side of each crossing is a client of our own without a window
// that speaks the protocol packet by packet, for what the program cannot do by itself (take its
// time to acknowledge a start; watch a table: the program's lobby links spectators to the web
// page).

namespace {

using T = TavolexMessage;

// A lobby client of our own over plain TCP that the test drives between turns of the copies' event
// loop: it reads what has come without waiting for more, and never closes on a quiet moment.
class PollingClient
{
public:
    explicit PollingClient(unsigned port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    ~PollingClient()
    {
        if (fd >= 0)
            ::close(fd);
    }
    PollingClient(const PollingClient &) = delete;
    PollingClient &operator=(const PollingClient &) = delete;

    bool Send(const NetPacket &packet)
    {
        const std::string bytes = RawPeer::Frame(packet);
        size_t sent = 0;
        while (connected && sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                connected = false;
            else
                sent += static_cast<size_t>(n);
        }
        return connected;
    }

    // The next whole packet, waiting up to `ms` for bytes; null when none has come.
    std::shared_ptr<NetPacket> Poll(int ms = 0)
    {
        for (;;) {
            if (std::shared_ptr<NetPacket> packet = Cut())
                return packet;
            pollfd watched{fd, POLLIN, 0};
            if (!connected || ::poll(&watched, 1, ms) <= 0)
                return nullptr;
            char chunk[65536];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) {
                connected = false;
                return nullptr;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // The next packet of that type within `ms`, skipping (and handing to `skipped`) others.
    std::shared_ptr<NetPacket> PollType(T::TavolexMessageType type, int ms,
                                        const std::function<void(const NetPacket &)> &skipped = {})
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            std::shared_ptr<NetPacket> packet = Poll(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            if (packet && packet->GetEnvelope()->messagetype() == type)
                return packet;
            if (packet && skipped)
                skipped(*packet);
        }
        return nullptr;
    }

    // Reads the announcement, logs in under that name and returns the player id (0 if refused).
    unsigned LogIn(const std::string &name)
    {
        if (!PollType(T::Type_AnnounceMessage, 5000) || !Send(*MakePacket(PlayerInit(name))))
            return 0;
        std::shared_ptr<NetPacket> answer = PollType(T::Type_InitAckMessage, 5000);
        return answer ? answer->GetEnvelope()->initackmessage().yourplayerid() : 0;
    }

    bool Connected() const { return connected; }

private:
    std::shared_ptr<NetPacket> Cut()
    {
        if (buffer.size() < 4)
            return nullptr;
        const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.data());
        const size_t size = (size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) | (size_t(bytes[2]) << 8) | bytes[3];
        if (buffer.size() < 4 + size)
            return nullptr;
        std::shared_ptr<NetPacket> packet = NetPacket::Create(buffer.data() + 4, size);
        buffer.erase(0, 4 + size);
        return packet;
    }

    int fd = -1;
    bool connected = false;
    std::string buffer;
};

// What the test does with each packet the raw client gets while the copies are driven.
using PacketHandler = std::function<void(const NetPacket &)>;

// Reads what the raw client was sent (handing each packet to `handle`) and pumps the copies' event
// loop in turns, until `done` holds or the time is up.
bool serveUntil(PollingClient &client, const PacketHandler &handle, const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (std::shared_ptr<NetPacket> packet = client.Poll())
            handle(*packet);
        if (done())
            return true;
        pumpUntil([] { return false; }, 20);
    }
    return done();
}

const PacketHandler ignore = [](const NetPacket &) {};

// Reads and pumps for that long.
void serveFor(PollingClient &client, const PacketHandler &handle, int ms)
{
    serveUntil(
        client, handle, [] { return false; }, ms);
}

// The answer to a create or join: the table's acknowledgement or the lobby's refusal.
std::shared_ptr<NetPacket> joinAnswer(PollingClient &client)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        std::shared_ptr<NetPacket> packet = client.Poll(20);
        if (packet
            && (packet->GetEnvelope()->has_joingameackmessage() || packet->GetEnvelope()->has_joingamefailedmessage()))
            return packet;
        pumpUntil([] { return false; }, 1);
    }
    return nullptr;
}

// The text of a column of that game's row in the copy's game list; empty while it has none.
QString cellOf(ProgramCopy &copy, const QString &game, int column)
{
    const QStringList names = copy.ask("items treeView_GameList").split('|');
    const QStringList cells = copy.ask("column treeView_GameList " + QString::number(column)).split('|');
    const qsizetype row = names.indexOf(game);
    return row >= 0 && row < cells.size() ? cells.at(row) : QString();
}

constexpr int modeColumn = 2;

class InternetCrossingTest : public TwoCopiesOnTheServerTest
{
protected:
    void SetUp() override
    {
        TwoCopiesOnTheServerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(logIn(ann));
    }

    static void logIn(ProgramCopy &copy)
    {
        ASSERT_TRUE(enterLobby(copy)) << copy.name().toStdString() << ": " << copy.modals().join(" / ").toStdString();
        waitOutLoginLock();
    }

    // The raw client logs in under that name; its player id.
    static unsigned logInRaw(PollingClient &client, const std::string &name)
    {
        const unsigned id = client.LogIn(name);
        waitOutLoginLock();
        return id;
    }
};

// Ben logs in while Sly's table waits for Sly to acknowledge its start: the list Ben gets calls
// that table running, as the updates told Ann, and it stays so once the table deals.
TEST_F(InternetCrossingTest, AListSentWhileATableWaitsForItsStartCallsItRunning)
{
    ASSERT_NO_FATAL_FAILURE(openGame(ann, 3, shortCash));
    PollingClient sly(server.port());
    ASSERT_NE(logInRaw(sly, "Sly"), 0u);
    ASSERT_TRUE(sly.Send(*CreateGame(GameInfo("Sly's table"))));
    std::shared_ptr<NetPacket> created = joinAnswer(sly);
    ASSERT_TRUE(created && created->GetEnvelope()->has_joingameackmessage());
    const unsigned slyGame = created->GetEnvelope()->joingameackmessage().gameid();
    ASSERT_TRUE(serveUntil(
        sly, ignore, [&] { return cellOf(ann, "Sly's table", modeColumn) == "open"; }, 20000))
        << ann.ask("items treeView_GameList").toStdString();

    // Sly asks to start with computer players and takes his time to acknowledge, as a slow program
    // does: the start waits for him (up to its time-out of 20 s).
    auto start = EmptyPacket(T::Type_StartEventMessage);
    StartEventMessage *event = start->GetEnvelope()->mutable_starteventmessage();
    event->set_gameid(slyGame);
    event->set_starteventtype(StartEventMessage::startEvent);
    event->set_fillwithcomputerplayers(true);
    sly.Send(*start);
    ASSERT_TRUE(sly.PollType(T::Type_StartEventMessage, 5000));

    // Meanwhile Ben logs in and gets the whole list.
    ASSERT_NO_FATAL_FAILURE(logIn(ben));
    ASSERT_TRUE(serveUntil(
        sly, ignore, [&] { return countOf(ben.ask("items treeView_GameList")) == 2; }, 5000))
        << ben.ask("items treeView_GameList").toStdString();
    serveFor(sly, ignore, 500);
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_EQ(cellOf(*copy, "Sly's table", modeColumn).toStdString(), "running") << copy->name().toStdString();
    shot(ben, "gameLobbyDialogImpl", "crossing-start-ben-logged-in-while-the-start-waits.png");
    shot(ann, "gameLobbyDialogImpl", "crossing-start-ann-in-her-waiting-room.png");

    // Sly acknowledges; the table deals and stays running in every list.
    auto ack = EmptyPacket(T::Type_StartEventAckMessage);
    ack->GetEnvelope()->mutable_starteventackmessage()->set_gameid(slyGame);
    sly.Send(*ack);
    ASSERT_TRUE(sly.PollType(T::Type_GameStartInitialMessage, 5000)) << "the start was abandoned";
    serveFor(sly, ignore, 1000);
    for (ProgramCopy *copy : {&ann, &ben})
        EXPECT_EQ(cellOf(*copy, "Sly's table", modeColumn).toStdString(), "running") << copy->name().toStdString();
    shot(ben, "gameLobbyDialogImpl", "crossing-start-ben-after-the-deal.png");
}

// Ann and Ben play a short game to its end; Sue watches the table in the pause after its last hand
// and leaves it; the table reopens, Sue sits down at it, and Ann starts it again. Sue is a player
// of the new game, never a spectator: she is dealt in once per hand, gets her turns and her actions
// are taken, and both copies seat her.
TEST_F(InternetCrossingTest, AWatcherOfTheLastHandSitsDownForTheNextGameAndPlays)
{
    ASSERT_NO_FATAL_FAILURE(logIn(ben));
    ASSERT_NO_FATAL_FAILURE(openGame(ann, 3, shortCash, true));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 1; }));
    ASSERT_TRUE(joinTheListedGame(ben));
    ASSERT_TRUE(ann.askUntil("items treeWidget_connectedPlayers", [](const QString &a) { return countOf(a) == 2; }));

    PollingClient sue(server.port());
    const unsigned sueId = logInRaw(sue, "Sue");
    ASSERT_NE(sueId, 0u);
    unsigned gameId = 0;
    ASSERT_TRUE(serveUntil(
        sue,
        [&](const NetPacket &packet) {
            if (packet.GetEnvelope()->has_gamelistnewmessage())
                gameId = packet.GetEnvelope()->gamelistnewmessage().gameid();
        },
        [&] { return gameId != 0; }, 20000));
    ASSERT_TRUE(adminStartsTheTable(ann, {&ann, &ben}));

    // The game is played to its end: one of them has all the money.
    ASSERT_TRUE(serveUntil(
        sue, ignore,
        [&] {
            for (ProgramCopy *copy : {&ann, &ben}) {
                checkToTheTurnThenAllIn(*copy);
                const std::optional<TableView> view = readTable(*copy);
                if (view && view->total == 2 * shortCash && view->stacks.size() == 1)
                    return true;
            }
            return false;
        },
        180000))
        << "the game did not end in time";

    // In the pause before the table reopens, Sue watches it, then leaves a second later.
    sue.Send(*JoinGame(gameId, "", true));
    std::shared_ptr<NetPacket> watched = joinAnswer(sue);
    ASSERT_EQ(FailureOf(watched), 0) << "the table took no spectator after its last hand";
    serveFor(sue, ignore, 1000);
    auto leave = EmptyPacket(T::Type_LeaveGameRequestMessage);
    leave->GetEnvelope()->mutable_leavegamerequestmessage()->set_gameid(gameId);
    sue.Send(*leave);

    // The table reopens with Ann and Ben at it, in their lobbies; Sue sits down at it.
    ASSERT_TRUE(serveUntil(
        sue, ignore,
        [&] {
            return ann.ask("window gameTableImpl") == "0" && ben.ask("window gameTableImpl") == "0"
                   && ann.ask("enabled pushButton_StartGame") == "1";
        },
        60000))
        << "the table did not reopen";
    sue.Send(*JoinGame(gameId, "", false));
    std::shared_ptr<NetPacket> seated = joinAnswer(sue);
    ASSERT_EQ(FailureOf(seated), 0) << "Sue could not sit down";
    EXPECT_FALSE(seated->GetEnvelope()->joingameackmessage().spectateonly());
    ASSERT_TRUE(serveUntil(
        sue, ignore,
        [&] {
            return countOf(ann.ask("items treeWidget_connectedPlayers")) == 3
                   && countOf(ann.ask("items treeWidget_connectedSpectators")) == 0;
        },
        20000))
        << ann.ask("items treeWidget_connectedPlayers").toStdString();
    shot(ann, "gameLobbyDialogImpl", "crossing-watcher-ann-waiting-room-with-sue-seated.png");

    // Ann starts it again; Sue acknowledges and plays: she folds at each of her turns.
    ASSERT_EQ(ann.ask("click pushButton_StartGame"), "ok");
    // A hand's number is the count of its starts: a second start of a hand would put Sue's own
    // count ahead of the table's, and the table would refuse her actions.
    int starts = 0, rejoinStarts = 0, handStarts = 0, turnsTaken = 0;
    const PacketHandler play = [&](const NetPacket &packet) {
        const TavolexMessage &message = *packet.GetEnvelope();
        switch (message.messagetype()) {
        case T::Type_StartEventMessage: {
            auto ack = EmptyPacket(T::Type_StartEventAckMessage);
            ack->GetEnvelope()->mutable_starteventackmessage()->set_gameid(gameId);
            sue.Send(*ack);
            break;
        }
        case T::Type_GameStartInitialMessage:
            ++starts;
            break;
        case T::Type_GameStartRejoinMessage:
            ++rejoinStarts;
            break;
        case T::Type_HandStartMessage:
            ++handStarts;
            break;
        case T::Type_PlayersTurnMessage:
            if (message.playersturnmessage().playerid() == sueId) {
                auto action = EmptyPacket(T::Type_MyActionRequestMessage);
                MyActionRequestMessage *request = action->GetEnvelope()->mutable_myactionrequestmessage();
                request->set_gameid(gameId);
                request->set_handnum(static_cast<uint32_t>(handStarts));
                request->set_gamestate(message.playersturnmessage().gamestate());
                request->set_myaction(netActionFold);
                request->set_myrelativebet(0);
                sue.Send(*action);
            }
            break;
        case T::Type_PlayersActionDoneMessage:
            if (message.playersactiondonemessage().playerid() == sueId
                && message.playersactiondonemessage().playeraction() == netActionFold)
                ++turnsTaken;
            break;
        default:
            break;
        }
    };
    ASSERT_TRUE(serveUntil(
        sue, play,
        [&] {
            for (ProgramCopy *copy : {&ann, &ben})
                checkOrCallIfOnTurn(*copy);
            return turnsTaken >= 2;
        },
        120000))
        << "Sue's folds were not taken: " << turnsTaken << " of 2, " << handStarts << " hands";
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(rejoinStarts, 0) << "Sue was set up as a spectator of the new game";
    for (ProgramCopy *copy : {&ann, &ben}) {
        EXPECT_TRUE(seatNames(*copy).contains("Sue"))
            << copy->name().toStdString() << ": " << seatNames(*copy).join(",").toStdString();
        EXPECT_TRUE(copy->ask("visible spectatorCountLabel") == "0" || copy->ask("text spectatorCountLabel") == "0")
            << copy->name().toStdString() << " counts a spectator";
    }
    shot(ann, "gameTableImpl", "crossing-watcher-ann-table-with-sue-playing.png");
    shot(ben, "gameTableImpl", "crossing-watcher-ben-table-with-sue-playing.png");
}

} // namespace
