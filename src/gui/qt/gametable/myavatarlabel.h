#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

class QAction;
class QMenu;
class gameTableImpl;

// A seat's avatar: the picture (faded for inactive seats) with the player's country flag and,
// on the own seat, a dot for the server's response time. Its context menu is the user's tool
// for other players of a network game: a private note, a vote to kick, the ignore list and the
// report of an inappropriate avatar. Notes and one-to-five-star ratings live in the
// configuration list "PlayerTooltips", one entry per nick: nick, note, rating, each followed by
// the separator "(!#$%)".
class MyAvatarLabel : public QLabel
{
    Q_OBJECT
public:
    enum MenuEntry
    {
        menuEditTip,
        menuVoteKick,
        menuIgnore,
        menuUnignore,
        menuReportAvatar,
        MenuEntryCount
    };

    explicit MyAvatarLabel(QWidget *parent = nullptr);
    ~MyAvatarLabel() override;

    void setMyW(gameTableImpl *w) { myW = w; }
    void setMyId(int id) { myId = id; }
    int getMyId() const { return myId; }
    void setMyUniqueId(unsigned id) { myUniqueId = id; }
    unsigned getMyUniqueId() const { return myUniqueId; }

    QString getPlayerTip(const QString &nick) const;
    int getPlayerRating(const QString &nick) const;

    // Sets the menu entries as a request at this moment finds them; false when no menu may
    // show. contextMenuEvent pops the menu up when this says yes.
    bool prepareContextMenu();
    QMenu *getContextMenu() const { return contextMenu; }
    QAction *getMenuAction(MenuEntry entry) const { return menuActions[entry]; }
    bool getVoteRunning() const { return voteRunning; }
    bool getEnabledContextMenu() const { return contextMenuEnabled; }
    bool isTransparent() const { return transparent; }
    // The picture that paintEvent draws (flag included).
    const QPixmap &getAvatarPicture() const { return avatarPicture; }
    int getAveragePing() const { return avgPing; }

    // The separator kept in a stored note or nick would split its entry: stored texts carry
    // one more '%' in every "(!#$%...%)" run, which reading takes off again.
    static QString encodeTipField(const QString &text);
    static QString decodeTipField(const QString &text);

public slots:
    void showContextMenu(const QPoint &pos);
    void sendTriggerVoteOnKickSignal();
    void setEnabledContextMenu(bool enabled) { contextMenuEnabled = enabled; }
    void setVoteOnKickContextMenuEnabled(bool enabled);
    void setVoteRunning(bool theValue) { voteRunning = theValue; }
    void setPixmap(const QPixmap &picture, bool transparent = false);
    void setPixmapAndCountry(const QPixmap &picture, QString country, int seatPlace, bool transparent = false);
    void putPlayerOnIgnoreList();
    void removePlayerFromIgnoreList();
    bool playerIsOnIgnoreList(QString playerName) const;
    void reportBadAvatar();
    void startEditTip();
    void startChangePlayerTip(QString link);
    void setPlayerTip();
    void setPlayerRating(QString link);
    void refreshTooltips();
    void refreshStars();
    void refreshPing(unsigned minimum, unsigned average, unsigned maximum);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::shared_ptr<class PlayerInterface> mySeat() const;
    void openTipEditor(const QString &nick);
    // Rewrites "PlayerTooltips": entries of the nick get the note (or keep theirs when note
    // is null) and the rating (or keep theirs when rating is null); a missing nick is added.
    void storeTip(const QString &nick, const QString &note, const QString &rating);
    bool askAboutIgnore(int messageId, const QString &text, const QString &picture);

    gameTableImpl *myW = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *menuActions[MenuEntryCount] = {};
    QPixmap avatarPicture;
    bool contextMenuEnabled = false;
    bool voteRunning = false;
    bool transparent = false;
    int myId = 0;
    unsigned myUniqueId = 0;
    int avgPing = -1;
    int minPing = -1;
    int maxPing = -1;
};
