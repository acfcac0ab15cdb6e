/*
 * Drives ChatTools through real Qt widgets, from typed input to a recording sender and from
 * received lines to a text browser. ChatView assembles one view with its own configuration, an
 * optional nick list and an optional session, and connects the input's signals. What goes out is
 * read from the sender's list, what comes in from the output document or a signal spy. Some tests
 * change the configuration midway, because certain values take effect with the next line while the
 * ignore list waits for a refresh.
 */
#include "gui/qt/chat/chattools.h"

#include "core/configfile.h"
#include "gui/qt/chat/chatsender.h"
#include "gui/qt/chat/emojipicker.h"
#include "gui/qt/styles/gametablestylereader.h"

#include "guitestapp.h"
#include "qstringprinter.h"
#include "support/tempconfighome.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// playerId is 0 for game and lobby lines, which have no single addressee.
struct SentLine {
    std::string kind; // "game", "lobby" or "private"
    unsigned playerId;
    std::string text;
};

// Stores lines in call order instead of passing them on, so a test can compare kind, target and
// text.
class RecordingSender : public ChatSender
{
public:
    void sendGameChatMessage(const std::string &text) override { sent.push_back({"game", 0, text}); }
    void sendLobbyChatMessage(const std::string &text) override { sent.push_back({"lobby", 0, text}); }
    void sendPrivateChatMessage(unsigned playerId, const std::string &text) override
    {
        sent.push_back({"private", playerId, text});
    }
    std::string getClientPlayerName(unsigned playerId) const override
    {
        // Player 7 gets a name with markup so that a test can tell escaped from interpreted
        // output. Other ids become a hash sign and the number, 8 giving #8.
        return playerId == 7 ? "<b>Ann</b>" : "#" + std::to_string(playerId);
    }
    std::vector<SentLine> sent;
};

// One chat view on its own widgets, wired the way the owning windows wire theirs.
class ChatView
{
public:
    // withNicks controls both the nick model and the lobby widget; without it ChatTools gets null
    // for both. The model is created first because ChatTools receives a raw pointer to it.
    explicit ChatView(ChatType type, bool withNicks = false, bool withSession = true)
        : config(std::make_unique<ConfigFile>("", true))
    {
        config->writeConfigString("MyName", "Bob");
        config->writeConfigStringList("PlayerIgnoreList", {});
        if (withNicks) {
            nicks = std::make_unique<QStandardItemModel>();
            addNick("Annabel", 5);
            addNick("Anne", 6);
            addNick("Ann", 7);
            addNick("Ann Lee", 8);
        }
        chat = std::make_unique<ChatTools>(&input, config.get(), type, &output, nicks.get(),
                                           withNicks ? &lobby : nullptr);
        if (withSession)
            chat->setSession(sender);
        QObject::connect(&input, &QLineEdit::returnPressed, chat.get(), &ChatTools::sendMessage);
        QObject::connect(&input, &QLineEdit::textChanged, chat.get(), &ChatTools::checkInputLength);
        QObject::connect(&input, &QLineEdit::textEdited, chat.get(), &ChatTools::setChatTextEdited);
    }

    // Needs a view created with nicks, as the model is null otherwise. The player id goes into
    // UserRole, and appendRow hands ownership of the item to the model.
    void addNick(const QString &nick, unsigned id)
    {
        auto *item = new QStandardItem(nick);
        item->setData(id, Qt::UserRole);
        nicks->appendRow(item);
    }

    // setText emits textChanged but not textEdited, so the length check runs before sending while
    // setChatTextEdited is not called. sendMessage is called directly, without a Return key.
    void send(const QString &text)
    {
        input.setText(text);
        chat->sendMessage();
    }

    // Members are built in declaration order, so the application exists before the first QWidget
    // and the temporary home before the configuration. Destruction runs in reverse: chat goes
    // first, while the widgets, nick model and configuration it points to are still alive. Keep
    // that order when adding members.
    bool appReady = (ensureGuiApplication(), true); // before the first widget member
    TempConfigHome home; // the configuration makes its folders here, not in the user's home
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<QStandardItemModel> nicks;
    QWidget lobby;
    QLineEdit input;
    QTextBrowser output;
    boost::shared_ptr<RecordingSender> sender = boost::shared_ptr<RecordingSender>(new RecordingSender);
    std::unique_ptr<ChatTools> chat;
};

// fromUtf8 turns a broken sequence into U+FFFD, so a character cut in half no longer encodes back
// to the same bytes. Text with a genuine U+FFFD is rejected too, so do not use one as test input.
bool isValidUtf8(const std::string &s)
{
    const QByteArray bytes = QByteArray::fromStdString(s);
    return QString::fromUtf8(bytes).toUtf8() == bytes && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
}

} // namespace

TEST(ChatTools, EachViewSendsWhereItBelongs)
{
    // At the table the msg command has no special meaning and goes out as ordinary text, word for
    // word.
    ChatView table(ingameChat);
    table.send("/msg Ann hi");
    ASSERT_EQ(table.sender->sent.size(), 1u);
    EXPECT_EQ(table.sender->sent[0].kind, "game");
    EXPECT_EQ(table.sender->sent[0].text, "/msg Ann hi");
    EXPECT_TRUE(table.input.text().isEmpty());

    // In the lobby the name is looked up among the nicks: Ann has id 7 and the quoted Ann Lee id
    // 8. A name with a blank needs the quotes, and blanks around the message are trimmed.
    ChatView lobby(lobbyChat, true);
    lobby.send("hello all");
    lobby.send("/msg Ann hi");
    lobby.send("/msg \"Ann Lee\"   see you  ");
    ASSERT_EQ(lobby.sender->sent.size(), 3u);
    EXPECT_EQ(lobby.sender->sent[0].kind, "lobby");
    EXPECT_EQ(lobby.sender->sent[1].kind, "private");
    EXPECT_EQ(lobby.sender->sent[1].playerId, 7u);
    EXPECT_EQ(lobby.sender->sent[1].text, "hi");
    EXPECT_EQ(lobby.sender->sent[2].playerId, 8u);
    EXPECT_EQ(lobby.sender->sent[2].text, "see you");
    // The confirmation escapes the server's name for the player.
    EXPECT_TRUE(lobby.output.toPlainText().contains("private message sent to player: <b>Ann</b>"));

    // The waiting room consumes the command: nothing is sent, but the input is cleared and the
    // line enters the history.
    ChatView room(networkGameChat);
    room.send("/msg Ann hi");
    EXPECT_TRUE(room.sender->sent.empty());
    EXPECT_TRUE(room.input.text().isEmpty());
    EXPECT_EQ(room.chat->getChatLinesHistorySize(), 1);
}

TEST(ChatTools, PrivateLinesWithoutAValidTargetAreNotSent)
{
    ChatView lobby(lobbyChat, true);
    // The lines fail in turn through a missing message, a doubled blank, an unknown name, an
    // unclosed quote and different case. None may fall back to a public lobby line, as that would
    // show private words to everybody. They still enter the history, where they can be fetched and
    // corrected.
    for (const QString &line : {QString("/msg Ann"), QString("/msg  Ann hi"), QString("/msg Nobody hi"),
                                QString("/msg \"Ann Lee hi"), QString("/msg ann hi")}) {
        lobby.send(line);
        EXPECT_TRUE(lobby.input.text().isEmpty()) << line.toStdString();
    }
    EXPECT_TRUE(lobby.sender->sent.empty());
    EXPECT_EQ(lobby.chat->getChatLinesHistorySize(), 5);
}

TEST(ChatTools, WithoutSessionNothingChanges)
{
    // With no session the text stays in the input, so the user does not lose it, and the history
    // remains empty.
    ChatView view(lobbyChat, false, false);
    view.send("hello");
    EXPECT_EQ(view.input.text(), "hello");
    EXPECT_EQ(view.chat->getChatLinesHistorySize(), 0);
    view.input.clear();
    view.chat->sendMessage();
    EXPECT_EQ(view.chat->getChatLinesHistorySize(), 0);
}

TEST(ChatTools, SentTextIsCutTo128BytesOnCharacterBoundaries)
{
    ChatView view(ingameChat);
    const QString twoByte = QString::fromUtf8("\xc3\xa9"); // é
    const QString fourByte = QString::fromUcs4(U"\U0001F600", 1);
    struct Case {
        QString typed;
        std::size_t sentBytes;
    };
    // The limit counts bytes, not characters. The accented letter takes 2, so 64 of them fit
    // exactly and 65 make 130, cut back to 128. After 125 letters a 4-byte emoji would end at 129
    // and is dropped whole; after 124 it ends at 128 and stays.
    const std::vector<Case> cases{
        {QString(129, 'a'), 128},
        {twoByte.repeated(64), 128},
        {twoByte.repeated(65), 128},
        {QString(125, 'a') + fourByte, 125},
        {QString(124, 'a') + fourByte, 128},
    };
    for (const Case &c : cases) {
        view.sender->sent.clear();
        // Bypass the input's own limit: the owner may not connect checkInputLength.
        const QSignalBlocker blocker(&view.input);
        view.send(c.typed);
        ASSERT_EQ(view.sender->sent.size(), 1u);
        EXPECT_EQ(view.sender->sent[0].text.size(), c.sentBytes) << c.typed.size();
        EXPECT_TRUE(isValidUtf8(view.sender->sent[0].text));
    }
    // The history keeps what was typed.
    view.chat->showChatHistoryIndex(1);
    // The last case is exactly 128 bytes, so the input's length check, no longer blocked after the
    // loop, leaves it whole.
    EXPECT_EQ(view.input.text(), QString(124, 'a') + fourByte);
}

TEST(ChatTools, InputIsHeldTo128Bytes)
{
    ChatView view(ingameChat);
    int edits = 0;
    QObject::connect(&view.input, &QLineEdit::textChanged, [&edits] { ++edits; });
    // 126 letters and a 4-byte emoji make 130 bytes. The emoji has to go as a whole, since
    // removing one UTF-16 unit would leave half a surrogate pair.
    view.input.setText(QString(126, 'a') + QString::fromUcs4(U"\U0001F600", 1));
    EXPECT_EQ(view.input.text(), QString(126, 'a'));
    EXPECT_EQ(view.input.cursorPosition(), 126);
    EXPECT_EQ(edits, 1); // the cut itself sends no second change
}

TEST(ChatTools, HistoryKeepsTheLast50Lines)
{
    ChatView view(ingameChat);
    for (int i = 1; i <= 51; ++i)
        view.send(QString("line %1").arg(i));
    EXPECT_EQ(view.chat->getChatLinesHistorySize(), 50);
    view.chat->showChatHistoryIndex(1);
    EXPECT_EQ(view.input.text(), "line 51");
    view.chat->showChatHistoryIndex(50);
    EXPECT_EQ(view.input.text(), "line 2");
    view.chat->showChatHistoryIndex(51);
    EXPECT_EQ(view.input.text(), "line 2");
    view.chat->showChatHistoryIndex(0);
    EXPECT_TRUE(view.input.text().isEmpty());
}

TEST(ChatTools, TabCompletesNicksInTurn)
{
    ChatView lobby(lobbyChat, true);
    lobby.nicks->removeRows(2, 2); // Annabel and Anne
    lobby.input.setText("hi an");
    lobby.chat->nickAutoCompletition();
    EXPECT_EQ(lobby.input.text(), "hi Annabel ");
    // The input now ends in a completed nick, so this call has to go by the remembered "an"
    // instead of the visible text. After the last match the turn goes back to the first.
    lobby.chat->nickAutoCompletition();
    EXPECT_EQ(lobby.input.text(), "hi Anne ");
    lobby.chat->nickAutoCompletition();
    EXPECT_EQ(lobby.input.text(), "hi Annabel ");

    // Typing starts a new completion.
    QTest::keyClicks(&lobby.input, "x");
    // The key press above emitted textEdited, which ends the running completion; setText alone
    // would not. A nick at the start of the line is followed by a colon and a blank, one further
    // in by a blank.
    lobby.input.setText("an");
    lobby.chat->nickAutoCompletition();
    EXPECT_EQ(lobby.input.text(), "Annabel: ");

    ChatView withBlank(lobbyChat, true);
    withBlank.nicks->removeRows(0, 3); // only "Ann Lee" left
    // After the msg command a nick with a blank is put in quotes, the form sendMessage accepts for
    // such a name.
    withBlank.input.setText("/msg an");
    withBlank.chat->nickAutoCompletition();
    EXPECT_EQ(withBlank.input.text(), "/msg \"Ann Lee\" ");

    // Extra nicks complete too; nothing to complete leaves the input alone.
    ChatView table(ingameChat);
    // This view has no nick model, so Zoe can come from the extra list alone. A line that ends in
    // a blank has no word to complete.
    table.chat->setPlayerNicksList({"Zoe"});
    table.input.setText("hi ");
    table.chat->nickAutoCompletition();
    EXPECT_EQ(table.input.text(), "hi ");
    table.input.setText("hi z");
    table.chat->nickAutoCompletition();
    EXPECT_EQ(table.input.text(), "hi Zoe ");
}

TEST(ChatTools, ReceivedLinesAreEscapedReactionsAreSignalled)
{
    ChatView table(ingameChat);
    QSignalSpy reactions(table.chat.get(), &ChatTools::reactionReceived);

    const QString thumbs = QString::fromUcs4(U"\U0001F44D", 1);
    // A reaction leaves as a signal carrying nick and emoji, and nothing is written to the output.
    table.chat->receiveMessage("Ann", "/emoji " + thumbs);
    ASSERT_EQ(reactions.size(), 1);
    EXPECT_EQ(reactions[0][0].toString(), "Ann");
    EXPECT_EQ(reactions[0][1].toString(), thumbs);
    EXPECT_TRUE(table.output.document()->isEmpty());

    // A nick that starts with markup is still one line of text, never markup.
    table.chat->receiveMessage("<img src=x>", "<b>bold</b>");
    EXPECT_EQ(table.output.toPlainText(), "<img src=x>: <b>bold</b>");
    // This nick has an opening bracket and no closing one; read as markup, it could swallow what
    // follows.
    table.chat->receiveMessage("a<b", "second");
    EXPECT_EQ(table.output.toPlainText(), "<img src=x>: <b>bold</b>\na<b: second");
    EXPECT_FALSE(table.output.toHtml().contains("<img"));

    table.chat->clearChat();
    EXPECT_TRUE(table.output.document()->isEmpty());

    // A view without output still signals reactions.
    ChatView bare(ingameChat);
    // The other view just lends its configuration. With a null input there is neither a picker nor
    // a completer, and both queries must cope with that.
    ChatTools noOutput(nullptr, bare.config.get(), ingameChat);
    QSignalSpy bareReactions(&noOutput, &ChatTools::reactionReceived);
    noOutput.receiveMessage("Ann", "[R]" + thumbs);
    EXPECT_EQ(bareReactions.size(), 1);
    EXPECT_EQ(noOutput.emojiPicker(), nullptr);
    EXPECT_FALSE(noOutput.shortcodeCompletionActive());
}

TEST(ChatTools, TableViewTakesItsColoursFromTheStyle)
{
    ChatView table(ingameChat);
    table.chat->receiveMessage("Ann", "hi");
    EXPECT_TRUE(table.output.toHtml().contains("color:#000000;")) << "fallback without a style";

    table.config->writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");
    QWidget dialogParent;
    GameTableStyleReader style(table.config.get(), &dialogParent);
    style.readStyleFile(TAVOLEX_BUILD_DATA_DIR "/gfx/gui/table/default/defaulttablestyle.xml");
    ASSERT_FALSE(style.getChatLogTextColor().isEmpty());
    table.chat->setMyStyle(&style);
    // Clearing removes the line drawn in the fallback colour, so the colours found below come from
    // the style. The first new line shows the text colour and the second, a mention, the notify
    // colour.
    table.chat->clearChat();
    table.chat->receiveMessage("Ann", "hi");
    table.chat->receiveMessage("Ann", "hi bob");
    const QString html = table.output.toHtml();
    // toHtml writes colours in lower case, so the style's spelling is lowered before the search.
    EXPECT_TRUE(html.contains("color:#" + style.getChatLogTextColor().toLower())) << html.toStdString();
    EXPECT_TRUE(html.contains("color:#" + style.getChatTextNickNotifyColor().toLower())) << html.toStdString();
}

TEST(ChatTools, LobbyMentionSoundAndIgnoreList)
{
    ChatView lobby(lobbyChat, true);
    int sounds = 0;
    lobby.chat->setMentionSound([&sounds] { ++sounds; });
    // A mention sounds while the lobby is visible, so the widget is shown before the first line
    // arrives.
    lobby.lobby.show();
    lobby.chat->receiveMessage("Ann", "hi BOB");
    EXPECT_EQ(sounds, 1);
    // This setting acts on the next line without any call. The ignore list does not: Troll's first
    // line still appears although the configuration already names him, and the second is hidden
    // after refreshIgnoreList.
    lobby.config->writeConfigInt("PlayLobbyChatNotification", 0);
    lobby.chat->receiveMessage("Ann", "hi BOB");
    EXPECT_EQ(sounds, 1);

    lobby.config->writeConfigStringList("PlayerIgnoreList", {"Troll"});
    lobby.chat->receiveMessage("Troll", "one");
    lobby.chat->refreshIgnoreList();
    lobby.chat->receiveMessage("Troll", "two");
    const QString text = lobby.output.toPlainText();
    EXPECT_TRUE(text.contains("Troll: one"));
    EXPECT_FALSE(text.contains("Troll: two"));

    // Every received line picks up a renamed own nick.
    lobby.config->writeConfigString("MyName", "Robert");
    lobby.chat->receiveMessage("Ann", "x");
    EXPECT_EQ(lobby.chat->getMyNick(), "Robert");
}

TEST(ChatTools, OnlyWebLinksOpen)
{
    EXPECT_TRUE(ChatTools::isOpenableLink(QUrl("https://example.org/a")));
    // QUrl turns the scheme into lower case, so capitals make no difference.
    EXPECT_TRUE(ChatTools::isOpenableLink(QUrl("HTTP://example.org")));
    for (const char *url : {"file:///etc/passwd", "javascript:alert(1)", "tavolex://join", "ftp://x.org", ""})
        EXPECT_FALSE(ChatTools::isOpenableLink(QUrl(url))) << url;
    ChatView view(ingameChat);
    // QTextBrowser follows links itself by default. ChatTools has to turn that off, or a click
    // would bypass isOpenableLink.
    EXPECT_FALSE(view.output.openLinks());
    EXPECT_FALSE(view.output.openExternalLinks());
}

TEST(ChatTools, ShortcodePopupSuggestsAndInserts)
{
    ChatView view(lobbyChat, true);
    view.lobby.show();
    view.input.show();
    QCompleter *completer = view.chat->shortcodeCompleter();
    ASSERT_NE(completer, nullptr);
    auto *model = qobject_cast<QStandardItemModel *>(completer->model());
    ASSERT_NE(model, nullptr);

    // One letter after the colon is not enough; the second one opens the popup.
    QTest::keyClicks(&view.input, ":t");
    EXPECT_FALSE(view.chat->shortcodeCompletionActive());
    QTest::keyClicks(&view.input, "h");
    EXPECT_TRUE(view.chat->shortcodeCompletionActive());
    ASSERT_EQ(model->rowCount(), 30);
    EXPECT_EQ(model->item(0)->text(), ":thailand:");
    EXPECT_EQ(completer->maxVisibleItems(), 8);
    // Names that start with "th" come first, in code-unit order, then names holding it.
    bool inContaining = false;
    // Taking off both colons turns :thailand: into thailand. Once a row lacks the prefix the flag
    // stays set, so a prefixed row further down would fail the comparison.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString code = model->item(row)->text().mid(1).chopped(1);
        if (!code.startsWith("th"))
            inContaining = true;
        EXPECT_EQ(code.startsWith("th"), !inContaining) << code.toStdString();
        EXPECT_TRUE(code.contains("th"));
        EXPECT_FALSE(model->item(row)->isEditable());
    }

    // A colon directly after a letter does not start a shortcode, and the capitals find nothing
    // because the keys are lower case.
    for (const char *text : {"abc:th", ":TH"}) {
        view.input.clear();
        QTest::keyClicks(&view.input, text);
        EXPECT_FALSE(view.chat->shortcodeCompletionActive()) << text;
    }

    // Return in the popup takes the highlighted (first) row and is not sent as a line.
    view.input.clear();
    QTest::keyClicks(&view.input, "abc :thumbsu");
    ASSERT_TRUE(view.chat->shortcodeCompletionActive());
    // The key goes to the popup, not the input. ChatView connects the input's returnPressed to
    // sendMessage, so a Return passed on to the input would show up in the sender's list.
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(view.input.text(), "abc " + QString::fromUcs4(U"\U0001F44D", 1));
    EXPECT_FALSE(view.chat->shortcodeCompletionActive());
    EXPECT_TRUE(view.sender->sent.empty());

    // Text after the cursor stays; the cursor ends right after the emoji.
    view.input.clear();
    QTest::keyClicks(&view.input, "hi :thu tail");
    // Position 7 lies right behind :thu, after three characters for "hi " and four for the
    // shortcode typed so far.
    view.input.setCursorPosition(7);
    view.chat->updateShortcodeCompletion();
    ASSERT_TRUE(view.chat->shortcodeCompletionActive());
    QModelIndex thumbsUp;
    // The row is found by its text, so the test does not depend on where thumbsup stands among the
    // matches.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row)->text() == ":thumbsup:")
            thumbsUp = model->index(row, 0);
    ASSERT_TRUE(thumbsUp.isValid());
    view.chat->insertShortcodeCompletion(thumbsUp);
    const QString thumbs = QString::fromUcs4(U"\U0001F44D", 1);
    EXPECT_EQ(view.input.text(), "hi " + thumbs + " tail");
    EXPECT_EQ(view.input.cursorPosition(), 3 + thumbs.size());

    // Moving the cursor out of the shortcode closes the popup.
    view.input.clear();
    QTest::keyClicks(&view.input, "x :thu");
    ASSERT_TRUE(view.chat->shortcodeCompletionActive());
    // No call to updateShortcodeCompletion follows, and ChatView connects no cursor signal, so
    // ChatTools has to notice the move itself.
    view.input.setCursorPosition(1);
    EXPECT_FALSE(view.chat->shortcodeCompletionActive());
}

TEST(ChatTools, EmojiButtonReusesOnePickerAndInsertsAtTheCursor)
{
    ChatView view(ingameChat);
    view.input.show();
    const QList<QAction *> actions = view.input.actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->toolTip(), "Insert emoji");
    actions[0]->trigger();
    EmojiPicker *picker = view.chat->emojiPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // As a child of the input, the picker is deleted together with it.
    EXPECT_EQ(picker->parent(), &view.input);
    // Hiding and triggering again must give the same object. A new picker for each click would
    // leave the old ones as children of the input until it is destroyed.
    picker->hide();
    actions[0]->trigger();
    EXPECT_EQ(view.chat->emojiPicker(), picker);

    view.input.setText("ab");
    view.input.setCursorPosition(1);
    const QString smile = QString::fromUcs4(U"\U0001F642", 1);
    // Emitting the signal takes the place of a click in the picker. Both emojis land between a and
    // b, so inserting keeps the text on either side.
    emit picker->picked(smile);
    emit picker->picked(smile);
    EXPECT_EQ(view.input.text(), "a" + smile + smile + "b");
}
