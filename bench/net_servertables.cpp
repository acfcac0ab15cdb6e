// Many server tables of computer players and scripted humans on one lobby thread: hands per
// second and the 99th percentile of one pass of the lobby loop (everything that became due
// in a 50 ms step of the table clock), with the chips of every table checked after the run.
// The argument is the number of hands to play in total; the full soak is 100000.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/steady_timer.hpp>

#include "core/configfile.h"
#include "core/monotonicclock.h"
#include "core/randomsource.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "latencysamples.h"
#include "net/netpacket.h"
#include "net/servergame/servergame.h"
#include "net/servergame/servergamestate.h"
#include "support/fakeguiinterface.h"
#include "support/manualclock.h"
#include "support/quietlobby.h"
#include "support/tempconfighome.h"
#include "support/testrandomsource.h"

namespace {

// Drives two hundred tables through a single io_context on a hand-stepped clock. Each pass
// advances the clock, lets the loop run its handlers, answers for any scripted human whose turn it
// is, then counts hands and adds up chips. A table that falls back to its initial state is
// replaced by a fresh one, so the load stays constant until enough hands are played. Hand counts,
// the last hand seen and the tables share one index, so a replacement must update its slot in both
// vectors.
constexpr int TableCount = 200;
constexpr int Seats = 6;
constexpr int StartCash = 2000;

// Builds a plain call with no relative bet for the given hand and round. The round is cast
// straight to NetGameState, so the engine's round numbers and the protocol's must agree.
std::shared_ptr<NetPacket> CallPacket(int handNum, int round)
{
    auto packet = std::make_shared<NetPacket>();
    packet->GetEnvelope()->set_messagetype(TavolexMessage::Type_MyActionRequestMessage);
    MyActionRequestMessage *request = packet->GetEnvelope()->mutable_myactionrequestmessage();
    request->set_gameid(1);
    request->set_handnum(static_cast<uint32_t>(handNum));
    request->set_gamestate(static_cast<NetGameState>(round));
    request->set_myaction(netActionCall);
    request->set_myrelativebet(0);
    return packet;
}

void BM_ServerTablesSoak(benchmark::State &state)
{
    const long long wantedHands = state.range(0);
    TempConfigHome home;
    ConfigFile config("tavolex", true);
    FakeGuiInterface gui;
    ManualClock clock;
    // The clock and random source are declared before the objects that install them, and outside
    // the loop, so they outlive both those objects and the tables of each iteration.
    ScopedMonotonicClock installedClock(clock);
    SeededRandomSource random(11);
    ScopedRandomSource installedRandom(random);

    for (auto _ : state) {
        auto io = std::make_shared<boost::asio::io_context>();
        auto lobby = std::make_shared<QuietLobby>(io);
        GameData settings;
        settings.numberOfPlayers = Seats;
        settings.startCash = StartCash;
        settings.firstSmallBlind = 10;
        settings.raiseSmallBlindEveryHands = 5;
        settings.timeOutPlayerAction = 5;
        settings.delayBetweenHands = 5;
        std::vector<std::shared_ptr<ServerGame>> tables;
        std::vector<std::shared_ptr<SessionData>> humans;
        auto startTable = [&](unsigned id) {
            auto table = std::make_shared<ServerGame>(lobby, id, "soak", "", settings, id * 10, 0, gui, config);
            table->Init();
            for (unsigned h = 0; h < 2; ++h) {
                // Ids are spaced ten apart per table so the two humans never overlap with a
                // neighbour's: table 7 gets 70 and 71, table 8 gets 80 and 81.
                auto session = lobby->NewSession(id * 10 + h, "human" + std::to_string(h));
                session->SetState(SessionData::SessionStateGame);
                session->SetGame(table);
                table->AddSession(session, false);
                humans.push_back(session);
            }
            auto start = std::make_shared<NetPacket>();
            start->GetEnvelope()->set_messagetype(TavolexMessage::Type_StartEventMessage);
            StartEventMessage *event = start->GetEnvelope()->mutable_starteventmessage();
            event->set_gameid(id);
            event->set_starteventtype(StartEventMessage::startEvent);
            event->set_fillwithcomputerplayers(true);
            // Both humans were pushed just above, so the second from the end is this table's first
            // human, whose id was also passed to the ServerGame constructor.
            table->HandlePacket(humans[humans.size() - 2], start);
            return table;
        };
        for (unsigned id = 1; id <= TableCount; ++id)
            tables.push_back(startTable(id));

        LatencySamples passes;
        long long hands = 0;
        std::vector<int> lastHand(tables.size(), 0);
        const auto begin = std::chrono::steady_clock::now();
        // Several tables can finish a hand in the same pass, so the final count may exceed the
        // request; the rate uses the real count.
        while (hands < wantedHands) {
            clock.advanceMilliseconds(50);
            const auto passStart = std::chrono::steady_clock::now();
            bool kicked = false;
            // This timer expires at once on the real clock and marks the end of the pass. While it
            // is pending the context has work and does not stop early. The handler writes to a
            // local by reference, so the loop below must not leave before it has run.
            boost::asio::steady_timer kick(*io);
            kick.expires_at(std::chrono::steady_clock::now());
            kick.async_wait([&kicked](const boost::system::error_code &) { kicked = true; });
            io->restart();
            while (!kicked)
                io->run_one_for(std::chrono::milliseconds(10));
            // A context that ran out of work stays stopped, and poll would return at once without
            // this restart. The poll then picks up handlers that are ready but were left behind
            // the timer.
            io->restart();
            io->poll();
            // The scripted humans call whenever it is their turn.
            for (size_t t = 0; t < tables.size(); ++t) {
                ServerGame &table = *tables[t];
                // States are single instances, so comparing addresses is enough. Each table gets
                // at most one call per pass, and a seat without a session is skipped.
                if (&table.GetState() != &ServerGameStateWaitPlayerAction::Instance())
                    continue;
                std::shared_ptr<Game> engine = table.GetGame();
                const unsigned turn = engine->getCurrentPlayer()->getMyUniqueID();
                if (auto session = table.GetSessionManager().GetSessionByUniquePlayerId(turn))
                    table.HandlePacket(session, CallPacket(engine->getCurrentHandID(),
                                                           engine->getCurrentHand()->getCurrentRound()));
            }
            // The sample covers the handlers and the human calls but not the counting and chip
            // checks below.
            passes.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - passStart).count());
            for (size_t t = 0; t < tables.size(); ++t) {
                std::shared_ptr<Game> engine = tables[t]->GetGame();
                if (!engine)
                    continue;
                if (engine->getCurrentHandID() != lastHand[t]) {
                    // A higher number adds the difference, so going from 3 to 5 adds 2. A lower
                    // one means numbering began again, so going from 7 to 1 adds 1.
                    hands += engine->getCurrentHandID() > lastHand[t] ? engine->getCurrentHandID() - lastHand[t] : engine->getCurrentHandID();
                    lastHand[t] = engine->getCurrentHandID();
                }
                // The total must be 6 times 2000, or 12000, after every pass, including in the
                // middle of a hand.
                if (TableChipsInPlay(*tables[t]) != Seats * StartCash) {
                    const std::string what = "chips not conserved: table " + std::to_string(tables[t]->GetId()) + " has "
                                             + std::to_string(TableChipsInPlay(*tables[t])) + " after hand "
                                             + std::to_string(engine->getCurrentHandID());
                    state.SkipWithError(what.c_str());
                    return;
                }
            }
            gui.clear();
            // A table whose game has ended starts the next one.
            for (size_t t = 0; t < tables.size(); ++t) {
                if (&tables[t]->GetState() == &ServerGameStateInit::Instance()) {
                    tables[t]->Exit();
                    // New ids start above the first 200: slot 3 after 500 hands gets 704. The last
                    // hand goes back to 0 because the new table counts from the beginning.
                    tables[t] = startTable(static_cast<unsigned>(TableCount + t + 1 + hands));
                    lastHand[t] = 0;
                }
            }
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.counters["hands"] = static_cast<double>(hands);
        state.counters["hands_per_s"] = static_cast<double>(hands) / seconds;
        passes.Report(state, "loop_");
        for (auto &table : tables)
            table->Exit();
        // Runs handlers left ready after the exits while the tables still exist, without waiting
        // for later timers.
        io->restart();
        io->poll();
    }
}

} // namespace

// One iteration already plays the whole number of hands, so the count is fixed at 1 to keep the
// library from repeating it to fill its minimum time.
BENCHMARK(BM_ServerTablesSoak)->Arg(5000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);
