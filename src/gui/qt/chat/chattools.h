#ifndef CHATTOOLS_H
#define CHATTOOLS_H

#include "gui/qt/chat/chattype.h"

#include <boost/shared_ptr.hpp>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <string>

class ChatSender;
class ConfigFile;
class EmojiPicker;
class GameTableStyleReader;
class QCompleter;
class QLineEdit;
class QModelIndex;
class QStandardItemModel;
class QTextBrowser;
class QUrl;
class QWidget;

// One chat view: an input line and an output browser in the lobby, the waiting room or
// at the table. Sends through the session (history, 128-byte limit, "/msg" private
// lines), renders received lines, completes nicks with Tab and helps entering emoji.
class ChatTools : public QObject
{
    Q_OBJECT
public:
    // nickListModel and lobby are given by the lobby only. The lobby dialog's palette
    // colours the lines and its visibility gates the mention sound.
    ChatTools(QLineEdit *input, ConfigFile *config, ChatType type, QTextBrowser *output = nullptr,
              QStandardItemModel *nickListModel = nullptr, QWidget *lobby = nullptr);
    ~ChatTools() override;

    void setSession(boost::shared_ptr<ChatSender> session) { mySession = session; }

    // Plays the lobby's mention sound ("lobbychatnotify" for player 0); set by the lobby.
    void setMentionSound(std::function<void()> play) { myMentionSound = std::move(play); }

    // Cuts the target nick off rest (the text after "/msg ") and returns its player id,
    // 0 when there is no valid target or no message.
    unsigned parsePrivateMessageTarget(QString &rest) const;

    // Only http and https links are opened from a chat view.
    static bool isOpenableLink(const QUrl &url);

    // Emoji input aids.
    void setupEmojiPickerAction();
    void setupShortcodeCompleter();
    void updateShortcodeCompletion();
    void insertShortcodeCompletion(const QModelIndex &index);
    EmojiPicker *emojiPicker() const { return myEmojiPicker; }
    QCompleter *shortcodeCompleter() const { return myShortcodeCompleter; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void reactionReceived(QString playerName, QString emoji);

public slots:
    void sendMessage();
    void receiveMessage(QString playerName, QString message, bool pm = false);
    void privateMessage(QString playerName, QString message);
    void clearChat();
    void checkInputLength(QString string);
    void fillChatLinesHistory(QString fillString);
    void showChatHistoryIndex(int index);
    int getChatLinesHistorySize();
    void nickAutoCompletition();
    void setChatTextEdited();
    bool shortcodeCompletionActive() const;
    void setPlayerNicksList(QStringList value);
    void setMyNick(const QString &theValue) { myNick = theValue; }
    QString getMyNick() { return myNick; }
    // The table's style, whose chat colours the table view reads at every line.
    void setMyStyle(GameTableStyleReader *theValue) { myStyle = theValue; }
    void refreshIgnoreList();

private:
    void showEmojiPicker();
    void insertPickedEmoji(const QString &emoji);
    void appendHtml(const QString &html);
    void openLink(const QUrl &url);

    QStringList chatLinesHistory;
    QString nickCompletionPrefix;
    QStringList nickCompletionMatches;
    int nickCompletionIndex = 0;
    QLineEdit *myLineEdit;
    QStandardItemModel *myNickListModel;
    QStringList myPlayerNicksList{QString()};
    QTextBrowser *myTextBrowser;
    boost::shared_ptr<ChatSender> mySession;
    ChatType myChatType;
    ConfigFile *myConfig;
    QString myNick;
    GameTableStyleReader *myStyle = nullptr;
    QWidget *myLobby;
    std::function<void()> myMentionSound;
    EmojiPicker *myEmojiPicker = nullptr;
    QCompleter *myShortcodeCompleter = nullptr;
    QStandardItemModel *myShortcodeModel = nullptr;
    QList<QPair<QString, QString>> myShortcodeList;
    QHash<QString, QIcon> myEmojiIconCache;
    int myShortcodeStart = -1;
    std::list<std::string> myIgnoreList;
};

#endif
