// Reading a game-table style: the default style, and a worst case that names only its
// description, so that every other field is taken from the default style.
#include "core/configfile.h"
#include "gui/qt/styles/gametablestylereader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Setup {
    Setup()
        : app(argc, argv)
        , config("bench", true)
    {
        const QString data = QDir(QCoreApplication::applicationDirPath() + "/../data").absolutePath() + "/";
        config.writeConfigString("AppDataDir", data.toStdString());
        defaultStyle = data + "gfx/gui/table/default/defaulttablestyle.xml";
        bare = dir.filePath("bare.xml");
        // Closed by its destructor when this constructor returns, so the text is written out
        // before a reader opens the file.
        QFile f(bare);
        f.open(QIODevice::WriteOnly);
        f.write("<S><TableStyle><StyleDescription value=\"Bare\"/></TableStyle></S>");
    }
    // Members are built in the order declared: argc, name and argv must stand before app, which
    // keeps a reference to argc and needs argv for as long as it lives.
    int argc = 1;
    char name[6] = "bench";
    char *argv[2] = {name, nullptr};
    QCoreApplication app;
    ConfigFile config;
    QTemporaryDir dir;
    QString defaultStyle;
    QString bare;
};

Setup &setup()
{
    // Built at the first call and shared by both benchmarks, because a process may hold only one
    // QCoreApplication at a time.
    static Setup s;
    return s;
}

void BM_ReadDefaultStyle(benchmark::State &state)
{
    GameTableStyleReader reader(&setup().config, nullptr);
    for (auto _ : state) {
        reader.readStyleFile(setup().defaultStyle);
        benchmark::DoNotOptimize(reader.getState());
    }
}
BENCHMARK(BM_ReadDefaultStyle)->Unit(benchmark::kMillisecond);

void BM_ReadStyleWithOnlyADescription(benchmark::State &state)
{
    GameTableStyleReader reader(&setup().config, nullptr);
    for (auto _ : state) {
        reader.readStyleFile(setup().bare);
        // The bare file lists no items, so those counted here come from the default style; any
        // other number reports an error in place of a misleading time.
        if (reader.getLeftItems().size() != 125)
            state.SkipWithError("the bare style did not fall back");
    }
}
BENCHMARK(BM_ReadStyleWithOnlyADescription)->Unit(benchmark::kMillisecond);

} // namespace
