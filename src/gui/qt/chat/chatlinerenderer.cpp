/*
 * Turns one received chat line into HTML or a table reaction. render lets checkReaction claim
 * in-game lines first, then passes the message through a fixed chain: escapeBrackets,
 * applyChatEmoteShortcuts, makeLinks, a styled span for the chat type and wrapEmojiRuns. The order
 * matters: once the typed brackets are escaped, a "<" is markup made here, so later steps can add
 * tags and skip over them. The ignore list can still drop the line before the nick is put in
 * front. No call leaves state for the next.
 */
#include "gui/qt/chat/chatlinerenderer.h"

#include "gui/qt/chat/chatemoteshortcodemap.h"
#include "gui/qt/chat/emojipicker.h"

#include <QRegularExpression>

#include <vector>

namespace {

// Reads the code point at i (a surrogate pair counts as one) and moves i past it.
char32_t nextCodePoint(const QString &s, qsizetype &i)
{
    // The caller must have i < s.size(). An unpaired surrogate comes back as its own value, and i
    // moves on each call, so loops over a string end.
    const QChar c = s.at(i++);
    if (c.isHighSurrogate() && i < s.size() && s.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, s.at(i++));
    return c.unicode();
}

// Rows of the table below are tried from the top, so a longer smiley must stand before a shorter
// one that it contains: with ":)" above "0:)", the text "0:)" would become "0" and a smile.
struct Smiley {
    const char16_t *text;
    char32_t emoji;
};

// Matched in this order against the escaped text, so "&gt;" and "&lt;" stand for ">" and "<".
const Smiley smileys[] = {
    {u"0:-)", 0x1F607}, {u"0:)", 0x1F607},     {u"O:-)", 0x1F607},   {u"O:)", 0x1F607},
    {u"&gt;:-)", 0x1F608}, {u"&gt;:)", 0x1F608}, {u"}:-)", 0x1F608}, {u"}:)", 0x1F608},
    {u":-))", 0x1F602}, {u":))", 0x1F602},     {u"&gt;:-(", 0x1F621}, {u"&gt;:(", 0x1F621},
    {u":'-(", 0x1F622}, {u":'(", 0x1F622},     {u":'-)", 0x1F972}, {u":')", 0x1F972},
    {u":'D", 0x1F602},  {u":-D", 0x1F603},     {u":D", 0x1F603},   {u"=D", 0x1F604},
    {u"xD", 0x1F606},   {u"XD", 0x1F606},      {u":-)", 0x1F60A},  {u":)", 0x1F60A},
    {u"=)", 0x1F642},   {u":]", 0x1F642},      {u"^_^", 0x1F604},  {u"^^", 0x1F604},
    {u";-)", 0x1F609},  {u";)", 0x1F609},      {u";-D", 0x1F61C},  {u";D", 0x1F61C},
    {u":-P", 0x1F61B},  {u":P", 0x1F61B},      {u":-p", 0x1F61B},  {u":p", 0x1F61B},
    {u"=P", 0x1F61B},   {u":-b", 0x1F61B},     {u";-P", 0x1F61C},  {u";P", 0x1F61C},
    {u"B-)", 0x1F60E},  {u"8-)", 0x1F60E},     {u":-(", 0x1F61E},  {u":(", 0x1F61E},
    {u"=(", 0x1F61E},   {u":[", 0x1F61E},      {u":-[", 0x1F633},  {u":-|", 0x1F610},
    {u":|", 0x1F610},   {u":-/", 0x1F615},     {u":-\\", 0x1F615}, {u":/", 0x1F615},
    {u":-S", 0x1F61F},  {u":-s", 0x1F61F},     {u":S", 0x1F61F},   {u":s", 0x1F61F},
    {u":-&", 0x1F912},  {u":-O", 0x1F62E},     {u":-o", 0x1F62E},  {u":O", 0x1F62E},
    {u":o", 0x1F62E},   {u":-0", 0x1F62E},     {u":-*", 0x1F618},  {u":*", 0x1F618},
    {u";-*", 0x1F618},  {u";*", 0x1F618},      {u":-!", 0x1F60F},  {u":-#", 0x1F910},
    {u":-@", 0x1F621},  {u":@", 0x1F621},      {u"X-(", 0x1F620},  {u"X(", 0x1F623},
    {u"&gt;_&lt;", 0x1F623}, {u"-_-", 0x1F611}, {u"T_T", 0x1F622}, {u"T.T", 0x1F622},
    {u";_;", 0x1F622},  {u"o_O", 0x1F615},     {u"O_o", 0x1F615},  {u"O_O", 0x1F633},
    {u"o_o", 0x1F633},  {u"\\o/", 0x1F64C},    {u"&lt;/3", 0x1F494}, {u"&lt;3", 0x2764},
};
static_assert(sizeof(smileys) / sizeof(smileys[0]) == 84, "84 smileys");

// True when [from, to) cuts into an escaped "<" or ">": a smiley that takes only part of
// "&gt;" (such as ";)" in "&gt;)") would leave a broken entity behind.
bool cutsEscapedBracket(const QString &s, qsizetype from, qsizetype to)
{
    // An entity has four characters, so one that reaches into the range starts at most three
    // before it. For ";)" at 3 in "&gt;)" the scan starts at 0, finds "&gt;" and reports a cut,
    // since 0 < 3. For "&gt;:)" at 0 the entity ends at 4, within the six characters taken, so the
    // smiley may be replaced.
    for (qsizetype a = std::max<qsizetype>(0, from - 3); a < to; ++a) {
        if (s.at(a) != u'&')
            continue;
        const QStringView v = QStringView(s).mid(a, 4);
        if (v != u"&lt;" && v != u"&gt;")
            continue;
        if (a < from || a + 4 > to)
            return true;
    }
    return false;
}

void replaceSmileys(QString &text)
{
    for (const Smiley &row : smileys) {
        const QString needle = QString::fromUtf16(row.text);
        if (!text.contains(needle))
            continue;
        const QString emoji = QString::fromUcs4(&row.emoji, 1);
        qsizetype from = 0;
        for (;;) {
            const qsizetype i = text.indexOf(needle, from);
            if (i < 0)
                break;
            if (cutsEscapedBracket(text, i, i + needle.size())) {
                // A refused match is passed by one character only, so that a later match
                // overlapping it is still found.
                from = i + 1;
                continue;
            }
            text.replace(i, needle.size(), emoji);
            from = i + emoji.size();
        }
    }
}

// The closing character ends the index, so that number 1 is not found inside number 12 when the
// kept text is put back. It also parts the digits from what follows: index 0 before ":)" cannot be
// read as the smiley "0:)".
QString placeholder(char16_t open, int index, char16_t close)
{
    return QChar(open) + QString::number(index) + QChar(close);
}

// Leaves "&" as it is, so entities typed by the sender stay entities. Nicks that are compared with
// the finished text must go through here too.
QString escapeBrackets(QString s)
{
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    return s;
}

// Rebuilds text with every match of re replaced by what replace gives for it.
template <typename Replace> QString replaceMatches(const QString &text, const QRegularExpression &re, Replace replace)
{
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size() * 2);
    qsizetype last = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replace(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Makes links of http and https addresses. The address goes into a double-quoted
// attribute, so its quotes are escaped to keep it there.
QString makeLinks(const QString &text)
{
    const QRegularExpression linkRe(QStringLiteral("((?:https?)://\\S+)"));
    return replaceMatches(text, linkRe, [](const QRegularExpressionMatch &m) {
        QString url = m.captured(1);
        url.replace(u'"', QStringLiteral("&quot;"));
        url.replace(u'\'', QStringLiteral("&#39;"));
        return QStringLiteral("<a href=\"") + url + QStringLiteral("\">") + url + QStringLiteral("</a>");
    });
}

// A style colour must be hex digits: anything else would land unchecked in a style
// attribute. A view without a style gets these fallbacks.
QString checkedStyleColor(const QString &color, const QString &fallback)
{
    // Takes three to eight digits without "#", since F6 and F7 already end in one. Both "#ff0000"
    // and an empty string give the fallback.
    static const QRegularExpression hexColor(QStringLiteral("^[0-9a-fA-F]{3,8}$"));
    return hexColor.match(color).hasMatch() ? color : fallback;
}

// F2 and F3 need a colour with its "#", as the lobby colours have; F6 and F7 bring the "#" for the
// bare digits of the table colours. F8 ends in "href" because F7, a colour and F8 together replace
// the start of a link tag up to that word.
const QString F2 = QStringLiteral("<span style=\"font-weight:bold; color:");
const QString F3 = QStringLiteral("<span style=\"font-weight:normal; color:");
const QString F6 = QStringLiteral("<span style=\"color:#");
const QString F7 = QStringLiteral("<a style=\"color:#");
const QString F8 = QStringLiteral("; text-decoration: underline;\" href");
const QString F9 = QStringLiteral(";\">");
const QString F10 = QStringLiteral("</span>");

} // namespace

// The first range also holds the skin tones 0x1F3FB to 0x1F3FF, so a caller that must tell them
// from emoji has to ask isReactionJoiner or isSpanJoiner as well.
bool ChatLineRenderer::isEmojiCodePoint(char32_t cp)
{
    return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0x2B00 && cp <= 0x2BFF)
        || cp == 0x203C || cp == 0x2049;
}

bool ChatLineRenderer::isReactionJoiner(char32_t cp)
{
    return cp == 0x200D || cp == 0x20E3 || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

bool ChatLineRenderer::isSpanJoiner(char32_t cp)
{
    return cp == 0x200D || cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

ChatLineRenderer::ReactionCheck ChatLineRenderer::checkReaction(const QString &message, QString *emoji)
{
    const QString t = message.trimmed();
    QString r;
    // The limits count the whole trimmed line in QChars: 21 leaves 14 after "/emoji " and 13
    // leaves 10 after "[R]". Longer lines are ordinary chat. A bare "/emoji " loses its space to
    // the trimming and is ordinary chat too, while a bare "[R]" leaves r empty and is dropped.
    if (t.startsWith(QLatin1String("/emoji ")) && t.size() <= 21)
        r = t.mid(7).trimmed();
    else if (t.startsWith(QLatin1String("[R]")) && t.size() <= 13)
        r = t.mid(3).trimmed();
    else
        return ReactionCheck::NotCandidate;

    bool sawEmoji = false;
    for (qsizetype i = 0; i < r.size();) {
        const char32_t cp = nextCodePoint(r, i);
        // Joiners are passed over before the emoji test, so a skin tone alone does not count as
        // emoji. Any other character drops the line, even a space between two emoji or the digit
        // that starts a keycap.
        if (isReactionJoiner(cp))
            continue;
        if (!isEmojiCodePoint(cp))
            return ReactionCheck::Dropped;
        sawEmoji = true;
    }
    if (!sawEmoji)
        return ReactionCheck::Dropped;
    if (emoji)
        *emoji = r;
    return ReactionCheck::Reaction;
}

QString ChatLineRenderer::wrapEmojiRuns(const QString &html)
{
    const QString open = QStringLiteral("<span style=\"font-size:%1px; font-family:'%2';\">")
                             .arg(20)
                             .arg(EmojiPicker::emojiFontFamily());
    QString out;
    out.reserve(html.size() + 64);
    bool inTag = false;
    for (qsizetype i = 0; i < html.size();) {
        const QChar c = html.at(i);
        // Tags are copied unchanged up to their ">". Otherwise an emoji in an address would get a
        // span in the middle of the href attribute.
        if (inTag || c == u'<') {
            inTag = c != u'>';
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        const char32_t cp = nextCodePoint(html, i);
        if (isSpanJoiner(cp) || !isEmojiCodePoint(cp)) {
            out += QStringView(html).mid(start, i - start);
            continue;
        }
        qsizetype end = i;
        // Extends the run over emoji and joiners alike, so that a sequence joined by 0x200D stays
        // within one span.
        while (end < html.size()) {
            qsizetype next = end;
            const char32_t more = nextCodePoint(html, next);
            if (!isEmojiCodePoint(more) && !isSpanJoiner(more))
                break;
            end = next;
        }
        out += open;
        out += QStringView(html).mid(start, end - start);
        out += F10;
        i = end;
    }
    return out;
}

QString applyChatEmoteShortcuts(const QString &input)
{
    static const QRegularExpression urlRe(QStringLiteral("https?://\\S+"));
    static const QRegularExpression scRe(QStringLiteral(":([a-z0-9_+-]+):"));
    static const QRegularExpression entityRe(
        QStringLiteral("&(?!lt;)(?!gt;)(?:[a-zA-Z][a-zA-Z0-9]*|#[0-9]+|#x[0-9a-fA-F]+);"));

    // The placeholders below are made of these control characters; typed ones would be
    // taken for placeholders and pull addresses or entities into the wrong place.
    QString text = input;
    text.removeIf([](QChar c) { return c.unicode() >= 1 && c.unicode() <= 4; });

    // The number in a placeholder is the position of its text in kept, so kept must not be
    // reordered before the text is restored.
    auto protect = [&text](const QRegularExpression &re, char16_t open, char16_t close, QStringList &kept) {
        text = replaceMatches(text, re, [&](const QRegularExpressionMatch &m) {
            kept << m.captured(0);
            return placeholder(open, int(kept.size()) - 1, close);
        });
    };

    QStringList urls, entities;
    protect(urlRe, 1, 2, urls);

    const QHash<QString, QString> &shortcodes = chatEmoteShortcodeMap();
    text = replaceMatches(text, scRe, [&](const QRegularExpressionMatch &m) {
        const auto found = shortcodes.constFind(m.captured(1));
        return found != shortcodes.constEnd() ? *found : m.captured(0);
    });

    protect(entityRe, 3, 4, entities);
    replaceSmileys(text);

    for (int i = 0; i < entities.size(); ++i)
        text.replace(placeholder(3, i, 4), entities.at(i));
    for (int i = 0; i < urls.size(); ++i)
        text.replace(placeholder(1, i, 2), urls.at(i));
    return text;
}

ChatLineRenderer::Result ChatLineRenderer::render(const Input &in)
{
    Result result;
    // The outcome starts as Nothing, so returning result as it stands drops the line. The ignore
    // loop below relies on this too.
    if (in.chatType == ingameChat) {
        switch (checkReaction(in.message, &result.reactionEmoji)) {
        case ReactionCheck::Reaction:
            result.outcome = Outcome::Reaction;
            return result;
        case ReactionCheck::Dropped:
            return result;
        case ReactionCheck::NotCandidate:
            break;
        }
    }

    const QString T = makeLinks(applyChatEmoteShortcuts(escapeBrackets(in.message)));

    // The own nick is looked for in escaped text, so it is escaped the same way. An empty
    // nick (no "MyName") mentions nobody rather than everybody.
    const QString N = escapeBrackets(in.ownNick);
    const bool mention = !N.isEmpty() && T.contains(N, Qt::CaseInsensitive);
    const bool fromChatBot = in.nick == chatBotNick();

    QString B;
    switch (in.chatType) {
    case lobbyChat:
        // This must be asked before mention, which is also true for a chat bot line that starts
        // with the own nick and would make it bold in the link colour instead of red.
        if (fromChatBot && !N.isEmpty() && T.startsWith(N))
            B = QStringLiteral("<span style=\"font-weight:bold; color:red;\">") + T + F10;
        else if (mention)
            B = F2 + in.lobbyLinkColor + F9 + T + F10;
        else if (in.nick == in.ownNick)
            B = F3 + in.lobbyLinkColor + F9 + T + F10;
        else
            B = F3 + in.lobbyTextColor + F9 + T + F10;
        break;
    case networkGameChat:
        B = (mention ? QStringLiteral("<span style=\"font-weight:bold;\">")
                     : QStringLiteral("<span style=\"font-weight:normal;\">"))
            + T + F10;
        break;
    case ingameChat: {
        const QString text = checkedStyleColor(in.tableTextColor, QStringLiteral("000000"));
        const QString notify = checkedStyleColor(in.tableNotifyColor, QStringLiteral("ff0000"));
        QString body = T;
        // The colours swap on a mention: the line takes the notify colour and its links the text
        // colour, so links stand out either way. Typed brackets are escaped, so only tags from
        // makeLinks match.
        body.replace(QStringLiteral("<a href"), F7 + (mention ? text : notify) + F8);
        B = F6 + (mention ? notify : text) + F9 + body + F10;
        break;
    }
    }

    // A sender is ignored on an exact match. A chat bot line in the lobby is also dropped when it
    // begins with an ignored nick; empty entries are left out there, because every text starts
    // with an empty string.
    for (const std::string &entry : in.ignoreList) {
        const QString ignored = QString::fromStdString(entry);
        if (ignored == in.nick)
            return result;
        if (in.chatType == lobbyChat && fromChatBot && !ignored.isEmpty() && T.startsWith(escapeBrackets(ignored)))
            return result;
    }

    result.playMentionSound = in.chatType == lobbyChat && mention && in.nick != in.ownNick && in.lobbyVisible
        && in.lobbyNotificationEnabled;

    B = wrapEmojiRuns(B);

    const QString nick = in.nick.toHtmlEscaped();
    // The test is on T because B already begins with a span tag. The nick goes in where "/me "
    // stood, inside that span.
    if (T.startsWith(QLatin1String("/me ")))
        result.html = B.replace(QStringLiteral("/me "), QStringLiteral("<i>*") + nick + u' ') + QStringLiteral("</i>");
    else if (in.pm)
        result.html = QStringLiteral("<i>") + nick + QStringLiteral("(pm): ") + B + QStringLiteral("</i>");
    else
        result.html = nick + QStringLiteral(": ") + B;
    result.outcome = Outcome::Show;
    return result;
}
