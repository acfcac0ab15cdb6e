// libFuzzer target: fuzzed packets from two seated players and a spectator of a running
// server table, mixed with moves of the clock that let the table's timers fire. Every
// packet passes the receiver's validation first, as on the server. The table must neither
// crash nor make chips, whatever arrives. Built by tools/fuzz.sh with clang and the sanitizers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <boost/asio/io_context.hpp>

#include "support/quietlobby.h"
#include "support/testrandomsource.h"
#include "core/configfile.h"
#include "core/monotonicclock.h"
#include "core/randomsource.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "net/netpacket.h"
#include "net/netpacketvalidator.h"
#include "net/server/headlessservergui.h"
#include "net/servergame/servergame.h"

namespace {

class FuzzClock : public MonotonicClock
{
public:
    int64_t nowMicroseconds() const override { return now; }
    int64_t now = 1000000;
};

struct Fixture
{
    Fixture()
    {
        ::setenv("XDG_CONFIG_HOME", "/nonexistent-tavolex-fuzz", 1);
        MonotonicClock::setOverride(&clock);
        config = std::make_unique<ConfigFile>("tavolex", true);
    }
    FuzzClock clock;
    std::unique_ptr<ConfigFile> config;
    NetPacketValidator validator;
    // The server's own front end: the table's reports go nowhere, as on a real server.
    HeadlessServerGui gui;
    // The computer players and the deck draw from a stream that starts afresh with every
    // input (see InputSeed), so that an input found by the fuzzer replays the same game.
    std::optional<SeededRandomSource> random;
};

// Moves the clock and lets the due timers run. The fuzz build's Asio reactor looks at its timer
// queues on every poll, against the moved clock, so no real time passes.
void Advance(Fixture &fixture, boost::asio::io_context &io, int64_t milliseconds)
{
    fixture.clock.now += milliseconds * 1000;
    io.restart();
    io.poll();
}

// The random stream's seed: a hash of the whole input, so that different inputs see
// different decks and computer players, and the same input always the same ones.
uint32_t InputSeed(const uint8_t *data, size_t size)
{
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    return seed;
}

bool NegativeCash(const ServerGame &table)
{
    for (const auto &seat : *table.GetGame()->getSeatsList())
        if (seat->getMyCash() < 0 || seat->getMySet() < 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    fixture.random.emplace(InputSeed(data, size));
    RandomSource::setOverride(&*fixture.random);
    auto io = std::make_shared<boost::asio::io_context>();
    auto lobby = std::make_shared<QuietLobby>(io);
    GameData settings;
    settings.numberOfPlayers = 4;
    settings.startCash = 1000;
    settings.firstSmallBlind = 10;
    settings.timeOutPlayerAction = 5;
    auto table = std::make_shared<ServerGame>(lobby, 1, "fuzz", "", settings, 1, 0, fixture.gui, *fixture.config);
    table->Init();
    std::shared_ptr<SessionData> sessions[3] = {lobby->NewSession(1, "ann"), lobby->NewSession(2, "bob", "pw"),
                                                lobby->NewSession(3, "eve")};
    for (int i = 0; i < 3; ++i) {
        sessions[i]->SetState(i < 2 ? SessionData::SessionStateGame : SessionData::SessionStateSpectating);
        sessions[i]->SetGame(table);
        table->AddSession(sessions[i], i == 2);
    }
    auto start = std::make_shared<NetPacket>();
    start->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartEventMessage);
    start->GetEnvelope()->mutable_starteventmessage()->set_gameid(1);
    start->GetEnvelope()->mutable_starteventmessage()->set_starteventtype(StartEventMessage::startEvent);
    start->GetEnvelope()->mutable_starteventmessage()->set_fillwithcomputerplayers(true);
    table->HandlePacket(sessions[0], start);
    Advance(fixture, *io, 20050);

    // Each record: a selector byte, a length byte, then that many bytes of one envelope.
    size_t offset = 0;
    while (offset + 2 <= size) {
        const uint8_t selector = data[offset];
        const size_t length = data[offset + 1];
        offset += 2;
        if (selector % 4 == 3) {
            Advance(fixture, *io, int64_t(length) * 100);
            continue;
        }
        const size_t take = std::min(length, size - offset);
        auto packet = NetPacket::Create(data + offset, take);
        offset += take;
        if (packet && fixture.validator.IsValidPacket(*packet)) {
            try {
                table->HandlePacket(sessions[selector % 3], packet);
            } catch (const std::exception &) {
                // The lobby's dispatcher ends the table on an exception; so do we.
                table->RemoveAllSessions();
            }
        }
        // Chips leave the game only with a dropped seat; none may ever be made.
        if (table->IsRunning() && (TableChipsInPlay(*table) > 4000 || NegativeCash(*table)))
            std::abort();
    }
    table->Exit();
    io->restart();
    io->poll();
    return 0;
}
