/*
 * Feeds the table of a three-player Internet game the reports a network client would send and
 * checks what the table shows or asks of the client. The fake client holds the players, the
 * spectator list and the calls made to it, so a test usually changes that data first and then
 * sends the report that makes the table read it. Reports arrive as table signals, through the GUI
 * wrapper or by direct calls. Reactions are followed by the origin of the last burst, which stays
 * put when nothing plays.
 */
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "gui/qt/chat/chattools.h"
#include "gui/qt/chat/emojipicker.h"
#include "gui/qt/chat/reactionfxoverlay.h"
#include "gui/qt/gametable/myavatarlabel.h"
#include "networktablefixture.h"

namespace {

// Seats Hero, Bob and Carol as 100 to 102, and makes 201 and 202 known to the client without
// giving them a seat.
class NetworkEventsTest : public NetworkTableFixture
{
protected:
    void SetUp() override
    {
        NetworkTableFixture::SetUp();
        config->writeConfigString("MyName", "Hero");
        joinGame(Session::GAME_TYPE_INTERNET, {"Hero", "Bob", "Carol"});
        // Has to follow joinGame(), which creates a new client and would drop names entered
        // earlier. The markup in the first name tests the escaping in tool tips.
        client->players[201].playerName = "Eve <b>";
        client->players[202].playerName = "Finn";
        table->networkGameModification();
    }

    // Works out where a burst for the seat should start, apart from the table's own calculation:
    // the middle of the seat box's top edge, in the central widget's coordinates.
    QPoint seatOrigin(int seat) const
    {
        QWidget *box = table->seatGroupBoxes[seat];
        QPoint origin = box->mapTo(table->centralWidget(), QPoint(box->width() / 2, 0));
        // The burst starts 6 pixels above the box but not higher than 200: a top edge at 300 gives
        // 294, 207 gives 201, and 206 or less gives 200.
        origin.setY(origin.y() >= 207 ? origin.y() - 6 : 200);
        return origin;
    }
};

TEST_F(NetworkEventsTest, SpectatorsJoiningAndLeavingShowTheirCountAndNames)
{
    QLabel *icon = table->getSpectatorIconLabel();
    QLabel *count = table->getSpectatorCountLabel();
    EXPECT_TRUE(icon->isHidden());

    // The signal carries just an id. The count and the names come from the client's list, so the
    // list must be filled before the signal is sent.
    client->game.spectatorsDuringGame = {201};
    emit table->signalNetClientSpectatorJoined(201);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_FALSE(count->isHidden());
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    // One name: bold title, one line break and the name, escaped, with no break after it.
    EXPECT_EQ(icon->toolTip(), QStringLiteral("<b>Spectators:</b><br>Eve &lt;b&gt;"));
    EXPECT_EQ(count->toolTip(), icon->toolTip());
    ASSERT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->x(), table->centralWidget()->width() - icon->pixmap().width() - 1);
    // The count sits right below the picture, aligned with its left edge.
    EXPECT_EQ(count->geometry(), QRect(icon->x(), icon->pixmap().height() + 2, 32, 14));
    // The picture keeps to the right edge when the window changes its size.
    table->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    table->show();
    // Another window has the focus.
    window->show();
    QApplication::setActiveWindow(window.get());
    window->setFocus();
    ASSERT_FALSE(table->isAncestorOf(QApplication::focusWidget()));
    const int before = icon->x();
    table->resize(table->width() + 200, table->height());
    // Lets the events that follow the resize run before the position is read.
    QCoreApplication::processEvents();
    // Without this check the test could pass on a table that had not grown at all.
    EXPECT_NE(icon->x(), before);
    EXPECT_EQ(icon->x(), table->centralWidget()->width() - icon->pixmap().width() - 1);
    table->hide();

    client->game.spectatorsDuringGame = {201, 202};
    gui->SignalNetClientSpectatorJoined(202, "Finn");
    EXPECT_EQ(count->text(), QStringLiteral("2"));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("<b>Spectators:</b><br>Eve &lt;b&gt;<br>Finn"));

    client->game.spectatorsDuringGame.clear();
    // The report names 201 alone, yet the display clears completely, because the client's list,
    // now empty, decides what is shown.
    gui->SignalNetClientSpectatorLeft(201, "Eve", 0);
    EXPECT_TRUE(icon->isHidden());
    EXPECT_TRUE(count->isHidden());
    EXPECT_TRUE(icon->toolTip().isEmpty());
    EXPECT_TRUE(count->text().isEmpty());
}

TEST_F(NetworkEventsTest, PlayerLeftRefreshesTheSeatsOnlyWhileTheClientRuns)
{
    // The table drew the game's seats when it was switched to it; the seat starts empty here
    // so that only the report can draw it again.
    table->seatNameLabels[1]->setText(QString(), false, false, false);
    // Carol (102) is the one reported, but Bob's emptied label on seat 1 is filled again: the
    // report redraws the other seats as well.
    emit table->signalNetClientPlayerLeft(102);
    EXPECT_TRUE(table->seatNameLabels[1]->text().endsWith(QStringLiteral(">Bob</a>")))
        << table->seatNameLabels[1]->text().toStdString();
    EXPECT_EQ(table->seatAvatarLabels[2]->getMyUniqueId(), 102u);

    // With the client gone the same report must leave the label as the test emptied it.
    session->terminateNetworkClient();
    table->seatNameLabels[1]->setText(QString(), false, false, false);
    emit table->signalNetClientPlayerLeft(102);
    EXPECT_TRUE(table->seatNameLabels[1]->text().isEmpty());
}

TEST_F(NetworkEventsTest, PingReportsReachTheOwnAvatarOnly)
{
    // The arguments are minimum, average and maximum, in that order; the tool tip lists the
    // average first.
    gui->SignalNetClientPingUpdate(12, 1500, 3100);
    MyAvatarLabel *own = table->ui->label_Avatar0;
    EXPECT_EQ(own->getAveragePing(), 1500);
    EXPECT_EQ(own->toolTip(), QStringLiteral("<b>Server response times</b><br>Average: 1500ms<br>Minimum: 12ms"
                                             "<br>Maximum: 3100ms"));
    for (int seat = 1; seat < gameTableImpl::SeatCount; ++seat) {
        // -1 marks an avatar that has had no ping report.
        EXPECT_EQ(table->seatAvatarLabels[seat]->getAveragePing(), -1) << seat;
        EXPECT_TRUE(table->seatAvatarLabels[seat]->toolTip().isEmpty()) << seat;
    }
    // Without the ping display the tool tip goes.
    config->writeConfigInt("ShowPingStateInAvatar", 0);
    // The changed setting takes effect with the next report, which removes the old tool tip
    // instead of rewriting it.
    table->pingUpdate(1, 2, 3);
    EXPECT_TRUE(own->toolTip().isEmpty());
}

TEST_F(NetworkEventsTest, ShowMyCardsAsksOnceAndHidesTheButton)
{
    table->ui->pushButton_showMyCards->show();
    table->ui->pushButton_showMyCards->click();
    EXPECT_EQ(client->count("showMyCards"), 1);
    EXPECT_TRUE(table->ui->pushButton_showMyCards->isHidden());
    // The key of the button cannot ask again while it is hidden.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so a second request would already be in the
    // count below. The direct call after it tries the same without the key.
    QCoreApplication::sendEvent(table, &f5);
    table->sendShowMyCardsSignal();
    EXPECT_EQ(client->count("showMyCards"), 1);
}

TEST_F(NetworkEventsTest, OwnReactionPlaysAtOnceAndItsEchoDoesNotPlayTwice)
{
    const QString party = QString::fromUtf8("\xF0\x9F\x8E\x89");
    const QString heart = QString::fromUtf8("\xE2\x9D\xA4");
    table->getReactionAction()->trigger();
    EmojiPicker *picker = table->getReactionPicker();
    ASSERT_NE(picker, nullptr);
    // The picker is made once and offers the reaction list.
    table->getReactionAction()->trigger();
    EXPECT_EQ(table->getReactionPicker(), picker);
    // Emitting the picker's signal stands for choosing an emoji, so the picker window needs no
    // clicks.
    emit picker->picked(party);

    // The reaction goes out once as a chat command, while the burst at seat 0 comes without
    // waiting for the server.
    EXPECT_EQ(client->count("gameChat(/emoji " + party.toStdString() + ")"), 1);
    ASSERT_NE(table->getReactionOverlay(), nullptr);
    EXPECT_EQ(table->getLastReactionOrigin(), seatOrigin(0));

    // Bob's reaction bursts at his seat.
    emit table->getChat()->reactionReceived(QStringLiteral("Bob"), heart);
    // Moving the origin to Bob's seat also prepares the echo check: if the echo played, the origin
    // would jump back to seat 0.
    EXPECT_EQ(table->getLastReactionOrigin(), seatOrigin(1));
    // The server's echo of the own reaction plays nothing more.
    emit table->getChat()->reactionReceived(QStringLiteral("Hero"), party);
    EXPECT_EQ(table->getLastReactionOrigin(), seatOrigin(1));
    // Another emoji under the own name does.
    emit table->getChat()->reactionReceived(QStringLiteral("Hero"), heart);
    EXPECT_EQ(table->getLastReactionOrigin(), seatOrigin(0));

    // Names without a seat (a spectator) play nothing.
    emit table->getChat()->reactionReceived(QStringLiteral("Carol"), party);
    // Carol's seat becomes the mark for the remaining checks. Any burst for Bob or Hero would move
    // the origin away from it.
    const QPoint carol = table->getLastReactionOrigin();
    emit table->getChat()->reactionReceived(QStringLiteral("Eve"), heart);
    EXPECT_EQ(table->getLastReactionOrigin(), carol);

    // Switched off, nothing plays, the own reactions neither.
    config->writeConfigInt("DisableEmojiReactions", 1);
    emit table->getChat()->reactionReceived(QStringLiteral("Bob"), heart);
    emit table->getChat()->reactionReceived(QStringLiteral("Hero"), heart);
    EXPECT_EQ(table->getLastReactionOrigin(), carol);
}

// Runs through every seat, so boxes near the top edge, where the limit of 200 applies, are covered
// along with the lower ones.
TEST_F(NetworkEventsTest, BurstsStartAboveTheSeatButNeverAboveTheTopArea)
{
    for (int seat = 0; seat < gameTableImpl::SeatCount; ++seat) {
        table->playReactionAnimation(seat, QStringLiteral("x"));
        EXPECT_EQ(table->getLastReactionOrigin(), seatOrigin(seat)) << seat;
        EXPECT_GE(table->getLastReactionOrigin().y(), 200) << seat;
    }
    const QPoint last = table->getLastReactionOrigin();
    // Positions outside the seat list must be ignored and leave the last origin untouched.
    table->playReactionAnimation(10, QStringLiteral("x"));
    table->playReactionAnimation(-1, QStringLiteral("x"));
    EXPECT_EQ(table->getLastReactionOrigin(), last);
}

TEST_F(NetworkEventsTest, GuestsCannotChatAndRegisteredPlayersCan)
{
    EXPECT_TRUE(table->ui->lineEdit_ChatInput->isEnabled());
    EXPECT_FALSE(table->isGuestMode());
    // The guest flag belongs to the client's data for the own id 100; the table picks it up when
    // it is switched to the network game again.
    client->players[100].isGuest = true;
    table->networkGameModification();
    EXPECT_FALSE(table->ui->lineEdit_ChatInput->isEnabled());
    EXPECT_EQ(table->ui->lineEdit_ChatInput->text(), QStringLiteral("Chat is only available to registered players."));
    EXPECT_TRUE(table->isGuestMode());
    table->registeredUserMode();
    EXPECT_TRUE(table->ui->lineEdit_ChatInput->isEnabled());
    // The notice for guests is placed in the input line itself, so enabling the line has to clear
    // it too, or the notice would be left there as if the player had typed it.
    EXPECT_TRUE(table->ui->lineEdit_ChatInput->text().isEmpty());
}

} // namespace
