// Cost of rendering received chat lines and of one shortcode-completion update.
#include "core/configfile.h"
#include "gui/qt/chat/chatlinerenderer.h"
#include "gui/qt/chat/chattools.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

namespace {

ChatLineRenderer::Input lineOf(int bytes)
{
    ChatLineRenderer::Input in;
    in.chatType = ChatType::lobbyChat;
    in.nick = "Ann";
    in.ownNick = "Bob";
    const QString chunk = "hi bob :) see https://example.org/x :thumbsup: <3 &amp; ";
    // The chunk is 56 ASCII characters, so bytes and QString characters are the same number and
    // truncate cuts exactly. For 100, two chunks make 112 and the cut falls inside the second
    // :thumbsup:, which leaves an unfinished shortcode at the end.
    while (in.message.toUtf8().size() < bytes)
        in.message += chunk;
    in.message.truncate(bytes);
    return in;
}

void RenderChatLine(benchmark::State &state)
{
    const ChatLineRenderer::Input in = lineOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ChatLineRenderer::render(in));
}
BENCHMARK(RenderChatLine)->Arg(100)->Arg(1000);

void ShortcodeCompletionUpdate(benchmark::State &state)
{
    int argc = 1;
    char name[] = "bench";
    char *argv[] = {name, nullptr};
    // Read while QApplication is constructed, so it must be set first; with it the benchmark needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ConfigFile config("", true);
    QLineEdit input;
    ChatTools chat(&input, &config, ChatType::ingameChat);
    // Ends in an unfinished shortcode, so that the update has something to complete.
    input.setText("gg :th");
    chat.updateShortcodeCompletion(); // fills the icon cache
    for (auto _ : state)
        chat.updateShortcodeCompletion();
}
BENCHMARK(ShortcodeCompletionUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
