#ifndef CHATLINERENDERER_H
#define CHATLINERENDERER_H

#include "gui/qt/chat/chattype.h"

#include <QString>

#include <list>
#include <string>

// Turns one received chat line into the HTML that a chat view shows, or into a table
// reaction. Everything it depends on arrives in the input, so that it runs without widgets.
class ChatLineRenderer
{
public:
    struct Input {
        ChatType chatType = lobbyChat;
        QString nick;    // the sender as received; escaped before it reaches the HTML
        QString message; // the text as sent
        bool pm = false;
        QString ownNick;                    // the configured "MyName"
        std::list<std::string> ignoreList;  // UTF-8 nicks
        QString lobbyLinkColor = "#0000ff"; // "#rrggbb", lobby palette role Link
        QString lobbyTextColor = "#000000"; // "#rrggbb", lobby palette role Text
        QString tableTextColor;             // hex digits, the style's ChatLogTextColor
        QString tableNotifyColor;           // hex digits, the style's ChatTextNickNotifyColor
        bool lobbyVisible = false;
        bool lobbyNotificationEnabled = false; // "PlayLobbyChatNotification"
    };

    enum class Outcome {
        Show,     // append html to the view
        Reaction, // a table reaction: emit reactionEmoji, show nothing
        Nothing   // dropped: ignored sender, or a reaction line without emoji
    };

    struct Result {
        Outcome outcome = Outcome::Nothing;
        QString html;
        QString reactionEmoji;
        bool playMentionSound = false;
    };

    static Result render(const Input &in);

    // The nick of the server's chat bot.
    static QString chatBotNick() { return QStringLiteral("(chat bot)"); }

    // A table line "/emoji " or "[R]" followed by emoji is a reaction; a short line with
    // either prefix but other text is a candidate that is dropped.
    enum class ReactionCheck { NotCandidate, Dropped, Reaction };
    static ReactionCheck checkReaction(const QString &message, QString *emoji);

    // The emoji code points of chat rendering and reactions.
    static bool isEmojiCodePoint(char32_t cp);
    // Accepted next to emoji in reactions, never emoji themselves.
    static bool isReactionJoiner(char32_t cp);
    // Accepted inside an emoji font span, never starting one.
    static bool isSpanJoiner(char32_t cp);

    // Wraps each run of emoji outside tags in a span with the colour emoji font.
    static QString wrapEmojiRuns(const QString &html);
};

// URL and entity protection, shortcodes and smileys over text whose "<" and ">" are
// already escaped.
QString applyChatEmoteShortcuts(const QString &text);

#endif
