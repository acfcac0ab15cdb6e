/*
 * Handles what the table shows and sends in network games: votes to kick a player, spectators,
 * ping, showing the own cards and emoji reactions. Session and game are fetched anew where they
 * are needed, and the calls that use them are skipped when they are gone. A vote begins with
 * startVoteOnKick, which stores the player's id and the time limit that the vote count and the
 * countdown read later, and ends with endVoteOnKick. Emoji reactions are played locally when sent
 * and remembered, so that the server's echo can be recognised.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/playerinterface.h"
#include "gui/qt/chat/reactionfxoverlay.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gametable/gametableimpl_p.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "gui/qt/sound/soundevents.h"

// ---------------------------------------------------------------------------------------
// Look-ups for the network displays.

QString gameTableImpl::clientPlayerName(unsigned playerId) const
{
    std::shared_ptr<Session> session = getSession();
    // Without a session the name is empty, so callers can put the result into a text without a
    // test.
    return session ? fromUtf8(session->getClientPlayerInfo(playerId).playerName) : QString();
}

unsigned gameTableImpl::ownUniqueId() const
{
    // The own player sits in the first seat of the game; without a game the client knows it.
    if (std::shared_ptr<PlayerInterface> own = ownSeat())
        return own->getMyUniqueID();
    std::shared_ptr<Session> session = getSession();
    return session ? session->getClientUniquePlayerId() : 0;
}

int gameTableImpl::currentGameType() const
{
    std::shared_ptr<Session> session = getSession();
    return session ? session->getGameType() : Session::GAME_TYPE_NONE;
}

// ---------------------------------------------------------------------------------------
// Vote to kick.

void gameTableImpl::triggerVoteOnKick(int seatPosition)
{
    std::shared_ptr<Session> session = getSession();
    std::shared_ptr<Game> game = currentGame();
    if (!session || !game || seatPosition < 0)
        return;
    PlayerList seats = game->getSeatsList();
    // The position must be checked before std::advance, which must not run past the end of the
    // list. With 10 seats, 0 to 9 are accepted. The session gets the player's unique id, not the
    // seat.
    if (!seats || seatPosition >= static_cast<int>(seats->size()))
        return;
    auto seat = seats->begin();
    std::advance(seat, seatPosition);
    session->startVoteKickPlayer((*seat)->getMyUniqueID());
}

// Opens the page for a vote and starts the countdown. The yes and no buttons stay hidden here and
// appear only through changeVoteOnKickButtonsState(true).
void gameTableImpl::startVoteOnKick(unsigned playerId, unsigned voteStarterPlayerId, int timeoutSec,
                                    int numVotesNeededToKick)
{
    // The page is inserted only if it is not already at index 2, so a second start report brings
    // it to the front without adding it again.
    QTabWidget *tabs = ui->tabWidget_Left;
    if (tabs->widget(2) != ui->tab_Kick)
        tabs->insertTab(2, ui->tab_Kick, tr("Kick"));
    tabs->setCurrentIndex(2);

    ui->pushButton_voteOnKickNo->hide();
    ui->pushButton_voteOnKickYes->hide();
    ui->label_kickUser->clear();
    ui->label_kickVoteTimeout->clear();

    // Both values must be stored before the calls below: refreshVotesMonitor reads the player's id
    // and the countdown reads the limit. The count starts at 1, so a need of 3 is shown as 2 more
    // votes.
    kickVoteTimeoutSec = timeoutSec;
    kickVotePlayerId = playerId;
    refreshVotesMonitor(1, numVotesNeededToKick);
    // Names come from other people: shown as text, never as markup.
    ui->label_voteStarterNick->setText(QStringLiteral("<b>") + clientPlayerName(voteStarterPlayerId).toHtmlEscaped()
                                       + QStringLiteral("</b>"));
    startVoteOnKickTimeout();
    for (MyAvatarLabel *avatar : seatAvatarLabels)
        avatar->setVoteRunning(true);
}

void gameTableImpl::changeVoteOnKickButtonsState(bool showHide)
{
    if (showHide) {
        ui->label_kickUser->setText(tr("Do you want to kick <b>%1</b><br>from this game?")
                                        .arg(clientPlayerName(kickVotePlayerId).toHtmlEscaped()));
        ui->pushButton_voteOnKickNo->show();
        ui->pushButton_voteOnKickYes->show();
    } else {
        ui->label_kickUser->clear();
        ui->pushButton_voteOnKickNo->hide();
        ui->pushButton_voteOnKickYes->hide();
    }
}

void gameTableImpl::endVoteOnKick()
{
    // The countdown stops first and in any case, even if the page has already been removed.
    stopVoteOnKickTimeout();
    // A stray or repeated end report must not take another page (the note editor) with it.
    const int index = ui->tabWidget_Left->indexOf(ui->tab_Kick);
    if (index >= 0)
        ui->tabWidget_Left->removeTab(index);
    for (MyAvatarLabel *avatar : seatAvatarLabels)
        avatar->setVoteRunning(false);
}

// The timer only triggers a redraw every second. The time itself comes from the stopwatch, so late
// ticks do not add up to a wrong countdown.
void gameTableImpl::startVoteOnKickTimeout()
{
    voteKickStopwatch.restart();
    voteOnKickTimeoutTimer->start(1000);
}

void gameTableImpl::stopVoteOnKickTimeout()
{
    voteKickStopwatch.reset();
    voteOnKickTimeoutTimer->stop();
}

void gameTableImpl::nextVoteOnKickTimeoutAnimationFrame()
{
    // The stopwatch counts in microseconds, and the division drops the fraction. With a limit of
    // 30 and 12400000 elapsed, 12 seconds have passed and 18 are shown. Past the limit the display
    // stays at 0, and the vote itself is not ended here.
    const int elapsedSec = static_cast<int>(voteKickStopwatch.elapsed() / 1000000);
    const int left = elapsedSec < kickVoteTimeoutSec ? kickVoteTimeoutSec - elapsedSec : 0;
    ui->label_kickVoteTimeout->setText(tr("<b>%1</b> secs left").arg(left));
}

void gameTableImpl::refreshVotesMonitor(int currentVotes, int numVotesNeededToKick)
{
    // A count above the need would read as a negative number of votes still needed.
    const int needed = std::max(0, numVotesNeededToKick - currentVotes);
    const QString votes = currentVotes == 1 ? tr("vote") : tr("votes");
    // The player being voted on is addressed directly; everyone else reads the name, escaped
    // because the label takes markup.
    if (kickVotePlayerId == ownUniqueId()) {
        ui->label_votesMonitor->setText(tr("You have <b>%1</b> %2 against you.<br><b>%3</b> vote(s) needed to kick.")
                                            .arg(currentVotes)
                                            .arg(votes)
                                            .arg(needed));
    } else {
        ui->label_votesMonitor->setText(
            tr("Player <b>%1</b> has <b>%2</b> %3<br>against him. <b>%4</b> vote(s) needed to kick.")
                .arg(clientPlayerName(kickVotePlayerId).toHtmlEscaped())
                .arg(currentVotes)
                .arg(votes)
                .arg(needed));
    }
}

void gameTableImpl::voteOnKickYes()
{
    // Question and buttons disappear before the vote is sent, so the player cannot press a second
    // time unless they are shown again.
    changeVoteOnKickButtonsState(false);
    if (std::shared_ptr<Session> session = getSession())
        session->voteKick(true);
}

void gameTableImpl::voteOnKickNo()
{
    changeVoteOnKickButtonsState(false);
    if (std::shared_ptr<Session> session = getSession())
        session->voteKick(false);
}

// ---------------------------------------------------------------------------------------
// Network events.

void gameTableImpl::netClientPlayerLeft(unsigned)
{
    // The id of the player who left is not needed, because avatars and names are refreshed for the
    // whole table. It applies only while a game exists and the network client is running.
    std::shared_ptr<Session> session = getSession();
    if (!session || !session->getCurrentGame() || !session->isNetworkClientRunning())
        return;
    refreshPlayerAvatar();
    refreshPlayerName();
}

void gameTableImpl::netClientSpectatorLeft(unsigned)
{
    refreshSpectatorsDisplay();
}

void gameTableImpl::netClientSpectatorJoined(unsigned)
{
    refreshSpectatorsDisplay();
}

void gameTableImpl::pingUpdate(unsigned minPing, unsigned avgPing, unsigned maxPing)
{
    ui->label_Avatar0->refreshPing(minPing, avgPing, maxPing);
}

// Rebuilds the spectator icon, count and tooltip from the session's game info. Joining and leaving
// both end here, and since no count is kept locally, a repeated report does no harm.
void gameTableImpl::refreshSpectatorsDisplay()
{
    if (!myStartWindow)
        return;
    std::shared_ptr<Session> session = getSession();
    if (!session)
        return;
    // The info is held in a local object, so the reference to its spectator list stays valid to
    // the end of the method.
    const GameInfo info = session->getClientGameInfo(session->getClientCurrentGameId());
    const std::list<unsigned> &spectators = info.spectatorsDuringGame;
    if (spectators.empty()) {
        for (QLabel *label : {spectatorIconLabel, spectatorCountLabel}) {
            label->setToolTip(QString());
            label->clear();
            label->hide();
        }
        return;
    }
    spectatorIconLabel->show();
    spectatorCountLabel->show();
    const QPixmap icon(QStringLiteral(":/gfx/spectator.png"));
    spectatorIconLabel->setPixmap(icon);
    spectatorIconLabel->resize(icon.size());
    // Places the icon one pixel from the right edge: with a width of 1000 and an icon 16 wide, x
    // is 983. The count goes directly below it at the same x.
    const int x = ui->centralwidget->width() - icon.width() - 1;
    spectatorIconLabel->move(x, 2);
    spectatorCountLabel->setGeometry(x, icon.height() + 2, 32, 14);
    spectatorCountLabel->setText(QStringLiteral("%1").arg(spectators.size()));

    QString tip = QStringLiteral("<b>") + tr("Spectators") + QStringLiteral(":</b><br>");
    for (unsigned id : spectators)
        tip += clientPlayerName(id).toHtmlEscaped() + QStringLiteral("<br>");
    // Removes the last "<br>", which has four characters. The list is not empty at this point, so
    // there is always one to remove.
    tip.chop(4);
    spectatorIconLabel->setToolTip(tip);
    spectatorCountLabel->setToolTip(tip);
    spectatorIconLabel->raise();
    spectatorCountLabel->raise();
}

void gameTableImpl::soundEvent_blindsWereSet(int sbSet)
{
    if (mySoundEvents)
        mySoundEvents->blindsWereSet(sbSet);
}

// isVisibleTo(this) asks whether the button is hidden within this window, so the answer does not
// depend on the window itself being on screen.
void gameTableImpl::sendShowMyCardsSignal()
{
    // Hidden once sent, so a second press of its key cannot ask twice.
    if (!ui->pushButton_showMyCards->isVisibleTo(this))
        return;
    if (std::shared_ptr<Session> session = getSession())
        session->showMyCards();
    ui->pushButton_showMyCards->hide();
}

void gameTableImpl::closeMessageBoxes()
{
    if (myMessageDialog)
        myMessageDialog->close();
}

// ---------------------------------------------------------------------------------------
// Emoji reactions.

void gameTableImpl::sendEmojiReaction(QString emoji)
{
    // Emoji and time are noted before sending, because showEmojiReaction compares them with what
    // the server sends back. The animation plays at seat 0 at once instead of waiting for the
    // network.
    lastSentReaction = emoji;
    lastSentReactionMs = QDateTime::currentMSecsSinceEpoch();
    playReactionAnimation(0, emoji);
    if (std::shared_ptr<Session> session = getSession())
        session->sendGameChatMessage((QStringLiteral("/emoji ") + emoji).toUtf8().toStdString());
}

void gameTableImpl::showEmojiReaction(QString playerName, QString emoji)
{
    if (myConfig->readConfigInt("DisableEmojiReactions"))
        return;
    // The own name is handled apart from the seats. The same emoji returning within 3 seconds is
    // taken as the echo and not played; a different one, or one returning after 5 seconds, is
    // played at seat 0.
    if (playerName == fromUtf8(myConfig->readConfigString("MyName"))) {
        // The server echoes the own reaction back; it was played when it was sent.
        const bool ownEcho =
            emoji == lastSentReaction && QDateTime::currentMSecsSinceEpoch() - lastSentReactionMs < 3000;
        if (!ownEcho)
            playReactionAnimation(0, emoji);
        return;
    }
    std::shared_ptr<Game> game = currentGame();
    if (!game || !game->getSeatsList())
        return;
    // Reports carry only a name, so the seat is found by comparing names and the first match is
    // used. A name that sits at no seat plays nothing.
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        if (fromUtf8(seat->getMyName()) == playerName) {
            playReactionAnimation(seat->getMyID(), emoji);
            return;
        }
}

void gameTableImpl::playReactionAnimation(int seat, const QString &emoji)
{
    // The cast makes one comparison cover both ends: a negative seat such as -1 becomes a very
    // large number and is rejected like one that is too high.
    if (static_cast<unsigned>(seat) >= static_cast<unsigned>(SeatCount))
        return;
    QWidget *anchor = seatGroupBoxes[seat];
    // The avatar takes the place of a missing group box. With neither there is no point to start
    // from.
    if (!anchor)
        anchor = seatAvatarLabels[seat];
    if (!anchor)
        return;
    QWidget *host = centralWidget() ? centralWidget() : this;
    // The overlay is created at the first reaction and kept for later ones, with the host as its
    // parent.
    if (!reactionOverlay)
        reactionOverlay = new ReactionFxOverlay(host);
    // The middle of the seat's upper edge, in the host's coordinates. After the adjustment below,
    // a y of 300 becomes 294 and 207 becomes 201, while 206 or less becomes 200.
    QPoint origin = anchor->mapTo(host, QPoint(anchor->width() / 2, 0));
    // The burst starts just above the seat, but never above the top area of the table.
    origin.setY(origin.y() >= 207 ? origin.y() - 6 : 200);
    lastReactionOrigin = origin;
    reactionOverlay->play(emoji, origin);
}
