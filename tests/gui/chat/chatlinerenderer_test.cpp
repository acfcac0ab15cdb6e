/*
 * Checks the HTML and the outcome that ChatLineRenderer::render yields for one chat line, without
 * any widgets. The tests fill an Input through the helper of that name, change the fields they are
 * about and compare the result. The waiting room carries the table of text transformations; the
 * lobby and table tests then add colours, mention sound, ignore list and reactions. Expected
 * strings are compared whole, so a changed attribute or space in the renderer's markup must be
 * repeated here.
 */
#include "gui/qt/chat/chatlinerenderer.h"

#include "qstringprinter.h"

#include <gtest/gtest.h>

namespace {

using Outcome = ChatLineRenderer::Outcome;

// Must equal the renderer's opening markup character for character, as the emoji expectations are
// built on it.
const QString kEmojiSpan = QStringLiteral("<span style=\"font-size:20px; font-family:'Noto Color Emoji';\">");

// Builds text from code points, including joiners and control characters such as 1 and 2 that an
// editor would not show.
QString e(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(points.begin(), qsizetype(points.size()));
}

// An emoji as the renderer wraps it.
QString span(const QString &emoji)
{
    return kEmojiSpan + emoji + QStringLiteral("</span>");
}

// Defaults shared by the tests: Bob is the reader, and the lobby is visible with notifications on,
// so a mention there can sound. Lobby colours include the hash sign, while table colours are bare
// hex digits to which the renderer adds the sign itself.
ChatLineRenderer::Input input(ChatType type, const QString &nick, const QString &message)
{
    ChatLineRenderer::Input in;
    in.chatType = type;
    in.nick = nick;
    in.message = message;
    in.ownNick = QStringLiteral("Bob");
    in.lobbyLinkColor = QStringLiteral("#0000ff");
    in.lobbyTextColor = QStringLiteral("#202020");
    in.tableTextColor = QStringLiteral("c0c0c0");
    in.tableNotifyColor = QStringLiteral("ff8800");
    in.lobbyVisible = true;
    in.lobbyNotificationEnabled = true;
    return in;
}

// The waiting room sets a weight but no colour. A line that mentions the reader is bold and so
// cannot be built with this helper.
QString waitingRoomBody(const QString &body)
{
    return QStringLiteral("<span style=\"font-weight:normal;\">") + body + QStringLiteral("</span>");
}

struct Golden {
    const char *what;
    QString nick;
    QString message;
    QString html;
};

} // namespace

// The text transformations are the same in every view; the waiting room adds the least
// decoration around them.
TEST(ChatLineRenderer, GoldenLinesInTheWaitingRoom)
{
    const QString w = QStringLiteral("Ann: ");
    // Several rows guard the interplay of escaping and smileys. An escaped bracket ends in a
    // semicolon, so with a parenthesis behind it a plain search of the escaped text would see a
    // winking smiley. Smileys that contain brackets themselves, such as the heart, must still be
    // found. A colon with two parentheses gives the one emoji 1F602, not a shorter smiley plus a
    // leftover parenthesis. Control characters 1 and 2 around a typed zero vanish and the zero
    // stays text, although the same line holds a link.
    const std::vector<Golden> cases{
        {"plain text", "Ann", "hello", w + waitingRoomBody("hello")},
        {"tags are shown as text", "Ann", "<b>hi</b>", w + waitingRoomBody("&lt;b&gt;hi&lt;/b&gt;")},
        {"smileys next to escaped brackets", "Ann", "<3 </3 >:) >_<",
         w + waitingRoomBody(span(e({0x2764})) + " " + span(e({0x1F494})) + " " + span(e({0x1F608})) + " "
                             + span(e({0x1F623})))},
        {"a smiley never eats half of an escaped bracket", "Ann", "x>) <-) >D",
         w + waitingRoomBody("x&gt;) &lt;-) &gt;D")},
        {"row order decides", "Ann", ":-) =) :))",
         w + waitingRoomBody(span(e({0x1F60A})) + " " + span(e({0x1F642})) + " " + span(e({0x1F602})))},
        {"typed entity protected from smileys", "Ann", "&amp;) &#59;)",
         w + waitingRoomBody("&amp;) &#59;)")},
        {"link keeps its smiley-like text", "Ann", "see https://x.org/a:D :D",
         w + waitingRoomBody("see <a href=\"https://x.org/a:D\">https://x.org/a:D</a> " + span(e({0x1F603})))},
        {"quotes cannot leave the href", "Ann", "https://x.org/\"style=\"font-size:400px",
         w + waitingRoomBody("<a href=\"https://x.org/&quot;style=&quot;font-size:400px\">"
                             "https://x.org/&quot;style=&quot;font-size:400px</a>")},
        {"only http and https become links", "Ann", "javascript:alert(1) file:x",
         w + waitingRoomBody("javascript:alert(1) file:x")},
        {"known shortcodes only", "Ann", ":thumbsup: :nokey: :Thumbsup: :+1:",
         w + waitingRoomBody(span(e({0x1F44D})) + " :nokey: :Thumbsup: " + span(e({0x1F44D})))},
        {"two names sharing a colon: only the first is tried", "Ann", ":fire:fire:",
         w + waitingRoomBody(span(e({0x1F525})) + "fire:")},
        {"a family is one span, a lone FE0F after a letter none", "Ann",
         e({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}) + "a" + e({0xFE0F}),
         w + waitingRoomBody(span(e({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467})) + "a" + e({0xFE0F}))},
        {"hostile nick is escaped", "<img src=x>\"", "hi",
         "&lt;img src=x&gt;&quot;: " + waitingRoomBody("hi")},
        {"typed placeholder characters are dropped", "Ann", e({1}) + "0" + e({2}) + " https://a.b",
         w + waitingRoomBody("0 <a href=\"https://a.b\">https://a.b</a>")},
        {"/me line", "Ann", "/me waves",
         QStringLiteral("<span style=\"font-weight:normal;\"><i>*Ann waves</span></i>")},
        {"mention is bold", "Ann", "hi BOB", "Ann: <span style=\"font-weight:bold;\">hi BOB</span>"},
    };
    // The mention row is bold because BOB matches the own nick Bob regardless of case, yet no
    // sound is asked for: that belongs to the lobby.
    for (const Golden &g : cases) {
        const auto r = ChatLineRenderer::render(input(networkGameChat, g.nick, g.message));
        EXPECT_EQ(r.outcome, Outcome::Show) << g.what;
        EXPECT_EQ(r.html, g.html) << g.what;
        EXPECT_FALSE(r.playMentionSound) << g.what;
    }
}

TEST(ChatLineRenderer, PrivateLinesAreItalicUnlessTheyAreMeLines)
{
    auto in = input(networkGameChat, "Ann", "psst");
    in.pm = true;
    EXPECT_EQ(ChatLineRenderer::render(in).html, "<i>Ann(pm): " + waitingRoomBody("psst") + "</i>");
    // The pm flag is still set, yet the result has the same form as a public me line, without the
    // pm suffix or a second pair of italics.
    in.message = "/me whispers";
    EXPECT_EQ(ChatLineRenderer::render(in).html,
              QStringLiteral("<span style=\"font-weight:normal;\"><i>*Ann whispers</span></i>"));
}

TEST(ChatLineRenderer, LobbyColoursMentionsAndSound)
{
    // Both prefixes stop just before the colour value, so the expectations below show which of the
    // two lobby colours was picked.
    const QString normal = "<span style=\"font-weight:normal; color:";
    const QString bold = "<span style=\"font-weight:bold; color:";

    auto other = ChatLineRenderer::render(input(lobbyChat, "Ann", "hello"));
    EXPECT_EQ(other.html, "Ann: " + normal + "#202020;\">hello</span>");
    EXPECT_FALSE(other.playMentionSound);

    // The reader's own line takes the link colour at normal weight, so that colour alone does not
    // mark a mention; bold does.
    auto own = ChatLineRenderer::render(input(lobbyChat, "Bob", "hello"));
    EXPECT_EQ(own.html, "Bob: " + normal + "#0000ff;\">hello</span>");

    auto mention = ChatLineRenderer::render(input(lobbyChat, "Ann", "hi bob"));
    EXPECT_EQ(mention.html, "Ann: " + bold + "#0000ff;\">hi bob</span>");
    EXPECT_TRUE(mention.playMentionSound);

    auto ownMention = ChatLineRenderer::render(input(lobbyChat, "Bob", "I am Bob"));
    EXPECT_FALSE(ownMention.playMentionSound);

    // The two switches are turned off one at a time with the other left on, so either one is
    // enough to silence a line that sounded above.
    auto hidden = input(lobbyChat, "Ann", "hi bob");
    hidden.lobbyVisible = false;
    EXPECT_FALSE(ChatLineRenderer::render(hidden).playMentionSound);
    auto silenced = input(lobbyChat, "Ann", "hi bob");
    silenced.lobbyNotificationEnabled = false;
    EXPECT_FALSE(ChatLineRenderer::render(silenced).playMentionSound);

    auto bot = ChatLineRenderer::render(input(lobbyChat, "(chat bot)", "Bob was warned."));
    EXPECT_EQ(bot.html, "(chat bot): <span style=\"font-weight:bold; color:red;\">Bob was warned.</span>");

    // Reactions mean nothing outside the table.
    auto reaction = ChatLineRenderer::render(input(lobbyChat, "Ann", "/emoji " + e({0x1F44D})));
    EXPECT_EQ(reaction.outcome, Outcome::Show);
}

TEST(ChatLineRenderer, EmptyOwnNickMentionsNobody)
{
    auto in = input(lobbyChat, "Ann", "hello");
    // An empty string is contained in any text, so a plain search for the nick would turn "hello"
    // into a mention. An empty nick has to match nothing.
    in.ownNick.clear();
    const auto r = ChatLineRenderer::render(in);
    EXPECT_EQ(r.html, "Ann: <span style=\"font-weight:normal; color:#202020;\">hello</span>");
    EXPECT_FALSE(r.playMentionSound);
}

TEST(ChatLineRenderer, IgnoredSendersAndChatBotLinesAboutThemShowNothing)
{
    auto in = input(lobbyChat, "Troll", "buy gold");
    in.ignoreList = {"Someone", "Troll"};
    EXPECT_EQ(ChatLineRenderer::render(in).outcome, Outcome::Nothing);

    // Troll is still on the ignore list, but the sender is now the bot, so the match has to come
    // from the message text.
    in.nick = "(chat bot)";
    in.message = "Troll was kicked.";
    EXPECT_EQ(ChatLineRenderer::render(in).outcome, Outcome::Nothing);

    // Only the lobby hides the bot's lines about ignored players.
    in.chatType = networkGameChat;
    EXPECT_EQ(ChatLineRenderer::render(in).outcome, Outcome::Show);

    // An empty entry hides nobody's bot lines.
    in.chatType = lobbyChat;
    in.ignoreList = {""};
    EXPECT_EQ(ChatLineRenderer::render(in).outcome, Outcome::Show);

    // A UTF-8 entry matches the same nick.
    auto utf8 = input(ingameChat, QString::fromUtf8("J\xc3\xb6rg"), "hallo");
    // The entry holds UTF-8 bytes and the nick is a QString, so the two must be brought to one
    // encoding before they are compared.
    utf8.ignoreList = {"J\xc3\xb6rg"};
    EXPECT_EQ(ChatLineRenderer::render(utf8).outcome, Outcome::Nothing);
}

TEST(ChatLineRenderer, TableColoursSwapOnMention)
{
    // The placeholder takes the colour the text does not use: c0c0c0 text has ff8800 links, and a
    // mention turns the pair round, so a link stays distinct from the text around it.
    const QString line = "see https://a.b";
    const QString link = "<a style=\"color:#%1; text-decoration: underline;\" href=\"https://a.b\">https://a.b</a>";

    auto plain = ChatLineRenderer::render(input(ingameChat, "Ann", line));
    EXPECT_EQ(plain.html, "Ann: <span style=\"color:#c0c0c0;\">see " + link.arg("ff8800") + "</span>");

    auto mention = ChatLineRenderer::render(input(ingameChat, "Ann", "bob: " + line));
    EXPECT_EQ(mention.html, "Ann: <span style=\"color:#ff8800;\">bob: see " + link.arg("c0c0c0") + "</span>");

    // A style colour that is not six hex digits never reaches the attribute.
    auto broken = input(ingameChat, "Ann", "hi");
    // Copied as it is, this value would close the style attribute and open a tag. The expected
    // fallback is 000000.
    broken.tableTextColor = "000\"><b>x";
    EXPECT_EQ(ChatLineRenderer::render(broken).html, "Ann: <span style=\"color:#000000;\">hi</span>");
}

TEST(ChatLineRenderer, TableReactions)
{
    struct Case {
        const char *what;
        QString message;
        Outcome outcome;
        QString emoji;
    };
    const QString thumbs = e({0x1F44D});
    const QString fire = e({0x1F525});
    // A short payload is swallowed even when it holds no emoji, such as hello or the bare [R],
    // while 15 letters after the command or 11 after [R] are shown as ordinary chat. A digit
    // keycap, a skin tone on its own and half a surrogate pair do not count as emoji.
    const std::vector<Case> cases{
        {"emoji command", "/emoji " + thumbs, Outcome::Reaction, thumbs},
        {"surrounding blanks", "  /emoji  " + thumbs + "  ", Outcome::Reaction, thumbs},
        {"[R] without blank", "[R]" + fire, Outcome::Reaction, fire},
        {"[R] with blank", "[R] " + fire, Outcome::Reaction, fire},
        {"skin tone and joiners", "/emoji " + e({0x1F44D, 0x1F3FD}), Outcome::Reaction, e({0x1F44D, 0x1F3FD})},
        {"words", "/emoji hello", Outcome::Nothing, {}},
        {"[R] alone", "[R]", Outcome::Nothing, {}},
        {"keycap has no emoji", "/emoji " + e({0x31, 0xFE0F, 0x20E3}), Outcome::Nothing, {}},
        {"skin tone alone", "[R]" + e({0x1F3FB}), Outcome::Nothing, {}},
        {"lone high surrogate", "[R]" + QString(QChar(0xD83D)), Outcome::Nothing, {}},
        {"only blanks after the command", "/emoji    ", Outcome::Show, {}},
        {"too long for a reaction", "/emoji " + QString(15, 'x'), Outcome::Show, {}},
        {"[R] too long", "[R]" + QString(11, 'x'), Outcome::Show, {}},
    };
    for (const Case &c : cases) {
        const auto r = ChatLineRenderer::render(input(ingameChat, "Ann", c.message));
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.reactionEmoji, c.emoji) << c.what;
        if (c.outcome != Outcome::Show) {
            EXPECT_TRUE(r.html.isEmpty()) << c.what;
        }
    }
    // Reactions are recognised before the ignore list is consulted; the table decides.
    auto ignored = input(ingameChat, "Ann", "/emoji " + thumbs);
    ignored.ignoreList = {"Ann"};
    EXPECT_EQ(ChatLineRenderer::render(ignored).outcome, Outcome::Reaction);
}
