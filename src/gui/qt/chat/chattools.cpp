/*
 * Runs one chat input and its optional output view. Typed lines go through sendMessage into the
 * history and on to the session; received lines go through receiveMessage, which gathers config,
 * palette and style for ChatLineRenderer and then shows the HTML, emits a reaction or drops the
 * line. Two completions work on the input: nicks, which cycle through matches held in the
 * nickCompletion members, and shortcodes, whose popup replaces the text from myShortcodeStart to
 * the cursor. Both depend on being told of edits, since their state describes the text as it was
 * at the last step.
 */
#include "gui/qt/chat/chattools.h"

#include "core/configfile.h"
#include "gui/qt/chat/chatemoteshortcodemap.h"
#include "gui/qt/chat/chatlinerenderer.h"
#include "gui/qt/chat/chatsender.h"
#include "gui/qt/chat/emojipicker.h"
#include "gui/qt/dialogs/weblink.h"
#include "gui/qt/styles/gametablestylereader.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

// Counted in UTF-8 bytes, not characters: 128 ASCII letters fit, but only 32 emoji of four bytes
// each.
constexpr int kMaxChatBytes = 128;
constexpr int kMaxHistory = 50;
constexpr int kMaxShortcodeSuggestions = 30;

// Shows the input's action icons (the emoji button) at 22 px instead of the small-icon size.
class BiggerActionIconStyle : public QProxyStyle
{
public:
    explicit BiggerActionIconStyle(int iconSize) : size(iconSize) {}
    ~BiggerActionIconStyle() override = default;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == QStyle::PM_SmallIconSize)
            return size;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int size;
};

// Cuts text from the end until its UTF-8 form fits maxBytes. A surrogate pair goes as a
// whole, so that no half character is left behind.
QString cutToUtf8Bytes(QString text, int maxBytes)
{
    // The size is measured again after each cut, because characters differ in length. With 126
    // ASCII letters and a four-byte emoji the text has 130 bytes; the emoji's two QChars go
    // together and 126 bytes remain.
    while (!text.isEmpty() && text.toUtf8().size() > maxBytes) {
        const bool pair = text.size() >= 2 && text.back().isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
        text.chop(pair ? 2 : 1);
    }
    return text;
}

// The UTF-8 bytes that go to the session, up to the first NUL.
std::string toWireText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData());
}

// The nicks of the lobby's list, walking the rows while column 0 holds an item.
template <typename Fn> void forEachNickRow(QStandardItemModel *model, Fn fn)
{
    // fn returns true to stop the walk. Without a model no row is visited, and the first row
    // without an item in column 0 ends the list.
    if (!model)
        return;
    for (int row = 0; QStandardItem *item = model->item(row, 0); ++row)
        if (fn(item))
            return;
}

} // namespace

ChatTools::ChatTools(QLineEdit *input, ConfigFile *config, ChatType type, QTextBrowser *output,
                     QStandardItemModel *nickListModel, QWidget *lobby)
    : QObject(nullptr)
    , myLineEdit(input)
    , myNickListModel(nickListModel)
    , myTextBrowser(output)
    , myChatType(type)
    , myConfig(config)
    , myLobby(lobby)
{
    if (myConfig) {
        myNick = QString::fromStdString(myConfig->readConfigString("MyName"));
        myIgnoreList = myConfig->readConfigStringList("PlayerIgnoreList");
    }
    if (myTextBrowser) {
        // Links are opened here, and only for http and https.
        myTextBrowser->setOpenLinks(false);
        myTextBrowser->setOpenExternalLinks(false);
        connect(myTextBrowser, &QTextBrowser::anchorClicked, this, &ChatTools::openLink);
    }
    setupEmojiPickerAction();
    setupShortcodeCompleter();
}

ChatTools::~ChatTools() = default;

bool ChatTools::isOpenableLink(const QUrl &url)
{
    return isWebLink(url);
}

void ChatTools::openLink(const QUrl &url)
{
    openWebLink(url);
}

void ChatTools::sendMessage()
{
    if (!myLineEdit)
        return;
    const QString typed = myLineEdit->text();
    // Without a session the line stays in the input and out of the history, so nothing typed is
    // lost.
    if (typed.isEmpty() || !mySession)
        return;

    fillChatLinesHistory(typed);
    // The history above keeps the full line, while the session gets the cut one. The cut comes
    // before the "/msg " test, so that prefix and the nick count towards the 128 bytes.
    QString text = cutToUtf8Bytes(typed, kMaxChatBytes);

    if (myChatType == ingameChat) {
        mySession->sendGameChatMessage(toWireText(text));
    } else if (!text.startsWith(QLatin1String("/msg "))) {
        mySession->sendLobbyChatMessage(toWireText(text));
    } else {
        text.remove(0, 5);
        const unsigned playerId = parsePrivateMessageTarget(text);
        // 0 means that no player or no text was found. Nothing is sent then, so a private line
        // with a mistyped nick does not go to the lobby instead.
        if (playerId != 0) {
            mySession->sendPrivateChatMessage(playerId, toWireText(text));
            if (myTextBrowser) {
                const QString name = QString::fromStdString(mySession->getClientPlayerName(playerId));
                appendHtml(QStringLiteral("<i>") + tr("private message sent to player: %1").arg(name.toHtmlEscaped())
                           + QStringLiteral("</i>"));
            }
        }
    }
    myLineEdit->setText(QString());
}

// Splits rest into nick and message, leaves the message in rest and returns the player's id, or 0.
// From "Ann Lee" in quotes followed by hi, the opening quote is removed, the closing one is found
// at 7, the nick is Ann Lee and rest becomes hi. Without quotes the nick ends at the first space.
// A missing delimiter, or one at 0, gives no nick. The nick must match a row exactly, and the
// first such row wins.
unsigned ChatTools::parsePrivateMessageTarget(QString &rest) const
{
    QChar delimiter = u' ';
    if (rest.startsWith(u'"')) {
        rest.remove(0, 1);
        delimiter = u'"';
    }
    QString target;
    const qsizetype p = rest.indexOf(delimiter);
    if (p > 0) {
        target = rest.left(p);
        rest.remove(0, p + 1);
    }
    rest = rest.trimmed();

    unsigned playerId = 0;
    if (!target.isEmpty() && !rest.isEmpty()) {
        forEachNickRow(myNickListModel, [&](QStandardItem *item) {
            if (item->text() != target)
                return false;
            playerId = item->data(Qt::UserRole).toUInt();
            return true;
        });
    }
    return playerId;
}

void ChatTools::fillChatLinesHistory(QString fillString)
{
    chatLinesHistory << fillString;
    while (chatLinesHistory.size() > kMaxHistory)
        chatLinesHistory.removeFirst();
}

void ChatTools::showChatHistoryIndex(int index)
{
    if (!myLineEdit)
        return;
    const int count = int(chatLinesHistory.size());
    if (index > count)
        return;
    // Index 1 is the newest line: with three lines it reads position 2, and index 3 reads position
    // 0. Zero or less empties the input.
    myLineEdit->setText(index > 0 ? chatLinesHistory.at(count - index) : QString());
}

int ChatTools::getChatLinesHistorySize()
{
    return int(chatLinesHistory.size());
}

void ChatTools::checkInputLength(QString string)
{
    if (!myLineEdit || string.toUtf8().size() <= kMaxChatBytes)
        return;
    string = cutToUtf8Bytes(string, kMaxChatBytes);
    // Keeps setText from emitting signals, so that slots listening to the input are not run again
    // for the shortened text.
    const QSignalBlocker blocker(myLineEdit);
    myLineEdit->setText(string);
    myLineEdit->setCursorPosition(int(string.size()));
}

// Each call puts the next matching nick in place of the last word. Index 0 means a fresh start:
// "hi al" gives the prefix "hi" and, say, the matches alice and albert, and the input becomes "hi
// alice ". The next call ignores the word now in the input and uses the stored prefix and matches,
// giving "hi albert ". The index is above 0 after each completion, so only setChatTextEdited
// starts a new search.
void ChatTools::nickAutoCompletition()
{
    if (!myLineEdit)
        return;
    QStringList parts = myLineEdit->text().split(u' ', Qt::KeepEmptyParts);
    const QString word = parts.last();

    QStringList matches;
    if (nickCompletionIndex == 0 && !word.isEmpty()) {
        forEachNickRow(myNickListModel, [&](QStandardItem *item) {
            if (item->text().startsWith(word, Qt::CaseInsensitive))
                matches << item->text();
            return false;
        });
        for (const QString &nick : std::as_const(myPlayerNicksList))
            if (nick.startsWith(word, Qt::CaseInsensitive))
                matches << nick;
    }
    if (nickCompletionIndex == 0 && matches.isEmpty())
        return;

    parts.removeLast();
    if (nickCompletionIndex == 0) {
        nickCompletionPrefix = parts.join(u' ');
        nickCompletionMatches = matches;
    }
    // After the last match the cycle begins again at the first. The stored list cannot be empty
    // here, as a search without matches has returned above.
    if (nickCompletionIndex >= nickCompletionMatches.size())
        nickCompletionIndex = 0;

    const QString match = nickCompletionMatches.at(nickCompletionIndex);
    // A nick at the start of the line addresses that player, hence the colon. After "/msg" a nick
    // with a space gets quotes, because parsePrivateMessageTarget would otherwise end it at that
    // space.
    if (nickCompletionPrefix.isEmpty())
        myLineEdit->setText(match + QStringLiteral(": "));
    else if ((nickCompletionPrefix == QLatin1String("/msg") || nickCompletionPrefix == QLatin1String("/msg "))
             && match.contains(u' '))
        myLineEdit->setText(nickCompletionPrefix + QStringLiteral(" \"") + match + QStringLiteral("\" "));
    else
        myLineEdit->setText(nickCompletionPrefix + u' ' + match + u' ');
    ++nickCompletionIndex;
}

void ChatTools::setChatTextEdited()
{
    nickCompletionIndex = 0;
}

void ChatTools::setPlayerNicksList(QStringList value)
{
    myPlayerNicksList = value;
}

// receiveMessage uses this stored list, so a change in the config has no effect on incoming lines
// until this is called. The own nick, by contrast, is read again for each line that is shown.
void ChatTools::refreshIgnoreList()
{
    if (myConfig)
        myIgnoreList = myConfig->readConfigStringList("PlayerIgnoreList");
}

void ChatTools::clearChat()
{
    if (myTextBrowser)
        myTextBrowser->clear();
}

void ChatTools::privateMessage(QString playerName, QString message)
{
    receiveMessage(playerName, message, true);
}

void ChatTools::receiveMessage(QString playerName, QString message, bool pm)
{
    if (!myTextBrowser) {
        // A view without output still turns table reactions into signals.
        QString emoji;
        if (myChatType == ingameChat
            && ChatLineRenderer::checkReaction(message, &emoji) == ChatLineRenderer::ReactionCheck::Reaction)
            emit reactionReceived(playerName, emoji);
        return;
    }

    ChatLineRenderer::Input in;
    in.chatType = myChatType;
    in.nick = playerName;
    in.message = message;
    in.pm = pm;
    if (myConfig) {
        myNick = QString::fromStdString(myConfig->readConfigString("MyName"));
        in.lobbyNotificationEnabled = myConfig->readConfigInt("PlayLobbyChatNotification") != 0;
    }
    in.ownNick = myNick;
    in.ignoreList = myIgnoreList;
    const QPalette palette = myLobby ? myLobby->palette() : myTextBrowser->palette();
    in.lobbyLinkColor = palette.color(QPalette::Current, QPalette::Link).name();
    in.lobbyTextColor = palette.color(QPalette::Current, QPalette::Text).name();
    in.lobbyVisible = myLobby && myLobby->isVisible();
    // Without a style both table colours stay empty, and the renderer takes its fallback colours.
    if (myStyle) {
        in.tableTextColor = myStyle->getChatLogTextColor();
        in.tableNotifyColor = myStyle->getChatTextNickNotifyColor();
    }

    const ChatLineRenderer::Result line = ChatLineRenderer::render(in);
    switch (line.outcome) {
    case ChatLineRenderer::Outcome::Reaction:
        emit reactionReceived(playerName, line.reactionEmoji);
        return;
    case ChatLineRenderer::Outcome::Nothing:
        return;
    case ChatLineRenderer::Outcome::Show:
        break;
    }
    if (line.playMentionSound && myMentionSound)
        myMentionSound();
    appendHtml(line.html);
}

// Appends one paragraph as HTML. QTextEdit::append would guess the format from the
// text and could show a line as raw markup; this always parses it, and keeps append's
// habit of following the end when the view is scrolled to the bottom.
void ChatTools::appendHtml(const QString &html)
{
    // Needs myTextBrowser, which the callers check. The position must be read before the
    // insertion, because the new paragraph raises the maximum and a view at the end would no
    // longer look as if it were there. A separate cursor leaves the user's selection alone.
    QScrollBar *bar = myTextBrowser->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextDocument *doc = myTextBrowser->document();
    const QTextCursor viewCursor = myTextBrowser->textCursor();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, so inserting another would leave a blank line at
    // the top.
    if (!doc->isEmpty())
        cursor.insertBlock(viewCursor.blockFormat(), viewCursor.charFormat());
    else
        cursor.setCharFormat(viewCursor.charFormat());
    cursor.insertFragment(QTextDocumentFragment::fromHtml(html, doc));
    cursor.endEditBlock();
    if (atBottom)
        bar->setValue(bar->maximum());
}

void ChatTools::setupEmojiPickerAction()
{
    if (!myLineEdit)
        return;
    auto *style = new BiggerActionIconStyle(22);
    // QWidget::setStyle does not take ownership, so the parent is what deletes the style along
    // with the input.
    style->setParent(myLineEdit);
    myLineEdit->setStyle(style);
    QAction *action = myLineEdit->addAction(EmojiPicker::emojiIcon(QString::fromUcs4(U"\U0001F642", 1), 22),
                                            QLineEdit::TrailingPosition);
    action->setToolTip(tr("Insert emoji"));
    connect(action, &QAction::triggered, this, &ChatTools::showEmojiPicker);
}

void ChatTools::showEmojiPicker()
{
    // The picker is made on first use and then reused. Connecting it in here as well keeps one
    // pick from being inserted several times.
    if (!myEmojiPicker) {
        myEmojiPicker = new EmojiPicker(myLineEdit, {}, 10);
        connect(myEmojiPicker, &EmojiPicker::picked, this, &ChatTools::insertPickedEmoji);
    }
    myEmojiPicker->showAt(myLineEdit);
}

void ChatTools::insertPickedEmoji(const QString &emoji)
{
    myLineEdit->insert(emoji);
    myLineEdit->setFocus(Qt::OtherFocusReason);
}

void ChatTools::setupShortcodeCompleter()
{
    if (!myLineEdit)
        return;
    const QHash<QString, QString> &shortcodes = chatEmoteShortcodeMap();
    QStringList keys = shortcodes.keys();
    // QHash has no fixed order; sorting here gives the suggestions a stable, alphabetical one.
    keys.sort(Qt::CaseSensitive);
    myShortcodeList.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        myShortcodeList.append(qMakePair(key, shortcodes.value(key)));

    myShortcodeModel = new QStandardItemModel(this);
    myShortcodeCompleter = new QCompleter(myShortcodeModel, this);
    // updateShortcodeCompletion fills the model with rows that already match, so the completer
    // must not filter them again. It is attached with setWidget rather than
    // QLineEdit::setCompleter, which would replace the whole line with the chosen row.
    myShortcodeCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    myShortcodeCompleter->setMaxVisibleItems(8);
    myShortcodeCompleter->setWidget(myLineEdit);

    connect(myShortcodeCompleter, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &ChatTools::insertShortcodeCompletion);
    // The open popup receives the keys first. Of several event filters the one installed last runs
    // first, so ours sees Tab and Return before the completer does.
    myShortcodeCompleter->popup()->installEventFilter(this);
    connect(myLineEdit, &QLineEdit::textEdited, this, &ChatTools::updateShortcodeCompletion);
    // Moving the cursor only refreshes or closes an open popup; opening one takes typing.
    connect(myLineEdit, &QLineEdit::cursorPositionChanged, this, [this] {
        if (shortcodeCompletionActive())
            updateShortcodeCompletion();
    });
}

void ChatTools::updateShortcodeCompletion()
{
    if (!myShortcodeCompleter || !myLineEdit)
        return;
    // The colon must start the text or follow white space, and two characters must follow it, so
    // "10:30" opens nothing. In "hi :smi" with the cursor at the end, before has 7 characters and
    // the code 3, which puts the start at 3, the colon.
    static const QRegularExpression shortcodeAtEnd(QStringLiteral("(?:^|\\s):([a-z0-9_+-]{2,})$"));
    const QString before = myLineEdit->text().left(myLineEdit->cursorPosition());
    const QRegularExpressionMatch m = shortcodeAtEnd.match(before);
    if (!m.hasMatch()) {
        myShortcodeCompleter->popup()->hide();
        return;
    }
    const QString code = m.captured(1);
    myShortcodeStart = int(before.size() - code.size() - 1);

    QList<const QPair<QString, QString> *> starting, containing;
    for (const auto &pair : std::as_const(myShortcodeList)) {
        const qsizetype at = pair.first.indexOf(code);
        if (at == 0)
            starting << &pair;
        else if (at > 0)
            containing << &pair;
    }
    // Codes that begin with the typed text come before those that merely contain it, so the limit
    // on suggestions cuts the weaker matches first.
    starting << containing;

    myShortcodeModel->clear();
    for (qsizetype i = 0; i < starting.size() && i < kMaxShortcodeSuggestions; ++i) {
        const auto &[shortcode, emoji] = *starting.at(i);
        auto icon = myEmojiIconCache.constFind(emoji);
        if (icon == myEmojiIconCache.constEnd())
            icon = myEmojiIconCache.insert(emoji, EmojiPicker::emojiIcon(emoji, 18));
        auto *item = new QStandardItem(*icon, QStringLiteral(":%1:").arg(shortcode));
        item->setData(emoji, Qt::UserRole);
        item->setEditable(false);
        myShortcodeModel->appendRow(item);
    }

    if (myShortcodeModel->rowCount() > 0) {
        myShortcodeCompleter->complete(QRect());
        // Selects the first row, so that Return takes the best match at once. The index must come
        // from completionModel, the model that the popup shows, not from myShortcodeModel.
        myShortcodeCompleter->popup()->setCurrentIndex(myShortcodeCompleter->completionModel()->index(0, 0));
    } else {
        myShortcodeCompleter->popup()->hide();
    }
}

void ChatTools::insertShortcodeCompletion(const QModelIndex &index)
{
    const QString emoji = index.data(Qt::UserRole).toString();
    if (emoji.isEmpty() || myShortcodeStart < 0 || !myLineEdit)
        return;
    const QString text = myLineEdit->text();
    const int cursor = myLineEdit->cursorPosition();
    // The copy is needed: setText below moves the cursor to the end, and that signal can run
    // updateShortcodeCompletion, which may set myShortcodeStart to another code further on.
    const int start = myShortcodeStart;
    // The text may have changed since the start was stored, so a colon must still stand there,
    // before the cursor. In "hi :smi there" with start 3 and cursor 7, positions 3 to 6 give way
    // to the emoji and the rest stays.
    if (start >= text.size() || text.at(start) != u':' || start >= cursor)
        return;
    const QString replaced = text.left(start) + emoji + text.mid(cursor);
    myLineEdit->setText(replaced);
    myLineEdit->setCursorPosition(std::min(int(start + emoji.size()), int(replaced.size())));
}

bool ChatTools::shortcodeCompletionActive() const
{
    return myShortcodeCompleter && myShortcodeCompleter->popup()->isVisible();
}

bool ChatTools::eventFilter(QObject *watched, QEvent *event)
{
    // Takes the keys that accept a suggestion and returns true, so that Return does not travel on
    // and get handled a second time. Other keys pass through, which lets typing and the arrow keys
    // work while the popup is open.
    if (myShortcodeCompleter && watched == myShortcodeCompleter->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) {
            QModelIndex index = myShortcodeCompleter->popup()->currentIndex();
            if (!index.isValid())
                index = myShortcodeCompleter->completionModel()->index(0, 0);
            insertShortcodeCompletion(index);
            myShortcodeCompleter->popup()->hide();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
