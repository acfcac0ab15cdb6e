// Settings are read by key name under one recursive mutex from the GUI thread, the server's
// lobby thread and the history writer; a read walks the key table. A key that is not in the
// table ("EngineVersion", read at every computer decision) walks all of it.
#include "core/configfile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A store of defaults in a private temporary folder, never in the user's home.
ConfigFile &store()
{
    static std::unique_ptr<ConfigFile> config = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "tavolex-bench-XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        return std::make_unique<ConfigFile>("bench", true);
    }();
    return *config;
}

} // namespace

static void BM_ReadFirstKey(benchmark::State &state)
{
    ConfigFile &config = store();
    for (auto _ : state)
        benchmark::DoNotOptimize(config.readConfigInt("ConfigRevision"));
}
BENCHMARK(BM_ReadFirstKey)->ThreadRange(1, 4);

static void BM_ReadMissingKey(benchmark::State &state)
{
    ConfigFile &config = store();
    for (auto _ : state)
        benchmark::DoNotOptimize(config.readConfigInt("EngineVersion"));
}
BENCHMARK(BM_ReadMissingKey)->ThreadRange(1, 4);
