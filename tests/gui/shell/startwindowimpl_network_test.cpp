/*
 * Drives the start window's network signals with a fake client attached to its session, then
 * checks which message boxes appear, how often the client is stopped and whether the connection
 * watch is active. Tests that look for boxes emit their signal inside boxesOf, which closes each
 * box as it opens and returns what it showed. The silence test instead moves a manual clock
 * forward and calls the heartbeat check itself, so no real time has to pass.
 */
#include "core/configfile.h"
#include "engine/guiinterface.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/connectionwatch.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "net/client/servercertificate.h"
#include "support/manualclock.h"
#include "support/guiapplication.h"
#include "startwindowfixture.h"
#include "gui/table/networktablefixture.h"

#include <QMessageBox>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct ShownBox
{
    QString title;
    QString text;
    // Read while the box is still open. The stop count after the test is 1 whether the client was
    // stopped before or after the box, so only this flag tells the two orders apart.
    bool clientStoppedBefore = false;
};

class StartWindowNetworkTest : public StartWindowFixture
{
protected:
    void SetUp() override
    {
        StartWindowFixture::SetUp();
        // The session is reached through the window, so the window has to exist before a client
        // can be attached.
        makeWindow();
        client = std::make_shared<FakeSessionClient>();
        window->getSession()->attachNetworkClient(client, Session::GAME_TYPE_INTERNET);
    }

    // Runs `report` and closes every box it opens, writing down what each showed.
    std::vector<ShownBox> boxesOf(const std::function<void()> &report)
    {
        std::vector<ShownBox> boxes;
        ModalAnswerer answerer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            // A failed ASSERT here leaves only the lambda; boxesOf itself carries on.
            ASSERT_NE(box, nullptr);
            // Uses the member `client` at the moment the box opens, so a test that swaps in a new
            // client gets the count of that one.
            boxes.push_back({box->windowTitle(), box->text(), client->count("stop") > 0});
            box->done(QMessageBox::Close);
        });
        // The answerer has to be in place first, because a modal box holds up the emit until it is
        // closed. Once the call returns, the list is complete.
        report();
        return boxes;
    }

    // Declared before the object that refers to it, so it is built first and destroyed last.
    ManualClock clock;
    ScopedMonotonicClock installedClock{clock};
    std::shared_ptr<FakeSessionClient> client;
};

TEST_F(StartWindowNetworkTest, ErrorsShowTheirTextAndStopTheClient)
{
    struct Case
    {
        int id;
        QString text;
        bool stopsBeforeBox;
    };
    const Case cases[] = {
        {104, "Invalid login.\nPlease check your username and password.", false},
        {118, "You were kicked from the server.", true},
        {121, "Your server connection timed out due to inactivity. You are very welcome to reconnect!", true},
        {29, "An internal error occured.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh client per case starts its stop count at 0. It is also needed because the case
        // before has left the session with no running client.
        client = std::make_shared<FakeSessionClient>();
        window->getSession()->attachNetworkClient(client, Session::GAME_TYPE_INTERNET);
        const auto boxes = boxesOf([&] { emit window->signalNetClientError(c.id, 0); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Network Error");
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].clientStoppedBefore, c.stopsBeforeBox);
        EXPECT_EQ(client->count("stop"), 1);
        EXPECT_FALSE(window->getSession()->isNetworkClientRunning());
    }
}

// The three problems share one error id and differ only in the signal's second argument. Texts are
// matched by fragments, so the wording around them may change.
TEST_F(StartWindowNetworkTest, ARefusedCertificateNamesItsProblemAndWhatToDo)
{
    struct Case
    {
        ServerCertificateProblem problem;
        const char *problemText;
        const char *whatToDo;
    };
    const Case cases[] = {
        {ServerCertificateProblem::Untrusted, "certificate is not trusted", "Please check the server address."},
        {ServerCertificateProblem::Expired, "certificate has expired", "date and time of this computer"},
        {ServerCertificateProblem::WrongHost, "certificate belongs to another host name",
         "check the server address in the settings"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.problemText);
        client = std::make_shared<FakeSessionClient>();
        window->getSession()->attachNetworkClient(client, Session::GAME_TYPE_INTERNET);
        const auto boxes =
            boxesOf([&] { emit window->signalNetClientError(ServerCertificateErrorId, static_cast<int>(c.problem)); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Network Error");
        EXPECT_TRUE(boxes[0].text.contains(c.problemText)) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(c.whatToDo)) << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains("your login was not sent"));
        EXPECT_FALSE(boxes[0].text.contains("1 minute"));
        EXPECT_EQ(client->count("stop"), 1);
    }
}

TEST_F(StartWindowNetworkTest, ServerErrorsAreHandledLikeClientErrors)
{
    const auto boxes = boxesOf([&] { emit window->signalNetServerError(8, 98); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Bind failed - please choose a different port.");
    EXPECT_EQ(client->count("stop"), 1);
}

TEST_F(StartWindowNetworkTest, NotificationsAndServerMessages)
{
    auto boxes = boxesOf([&] { emit window->signalNetClientRemovedFromGame(205); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Network Notification");
    EXPECT_EQ(boxes[0].text, "You were kicked from the game.");
    EXPECT_EQ(client->count("stop"), 0) << "a notification leaves the client running";

    EXPECT_TRUE(boxesOf([&] { emit window->signalNetClientNotification(210); }).empty());
    // As an error, id 29 opens a box in the first test; as a message number it opens none.
    EXPECT_TRUE(boxesOf([&] { emit window->signalNetClientMsgBox(29u); }).empty());

    boxes = boxesOf([&] { emit window->signalNetClientMsgBox(23u); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Server Message");
    EXPECT_EQ(boxes[0].text, "The game name report was accepted by the server. Thank you.");

    // The text form of the signal must reach the box unchanged, tags included, while the numeric
    // form above picks a fixed text.
    boxes = boxesOf([&] { emit window->signalNetClientMsgBox(QString("Maintenance at <b>noon</b>")); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Maintenance at <b>noon</b>");
}

TEST_F(StartWindowNetworkTest, ReleaseNoticeIsKeptForTheNextLogin)
{
    EXPECT_TRUE(boxesOf([&] { emit window->signalNetClientNotification(231); }).empty());
    EXPECT_TRUE(window->hasPendingNotice());
}

TEST_F(StartWindowNetworkTest, ASilentServerEndsInOneConnectionLostBox)
{
    emit window->signalNetClientGameListNew(3);
    // Without an active watch the ticks below would have no silence to measure.
    ASSERT_TRUE(window->connectionWatch()->isActive());

    int lostBoxes = 0;
    int droppedReports = 0;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Connection Lost");
        ++lostBoxes;
        // Reports that arrive while the box is open are dropped without a box of their own.
        window->networkError(14, 0);
        window->networkNotification(205);
        // Reached only after both reports have returned, so a count of 1 shows that they did not
        // wait for this box to close.
        ++droppedReports;
        box->done(QMessageBox::Ok);
    });
    // The clock moves before each check, so every check sees one more interval of silence. The
    // loss falls somewhere within the twelve ticks, and ticks left over must add neither a box nor
    // a stop.
    for (int tick = 0; tick < 12; ++tick) {
        clock.advanceMilliseconds(ConnectionWatch::HeartbeatIntervalMs);
        window->connectionHeartbeatCheck();
    }
    EXPECT_EQ(lostBoxes, 1);
    EXPECT_EQ(droppedReports, 1);
    EXPECT_EQ(client->count("stop"), 1);
    EXPECT_FALSE(window->connectionWatch()->isActive());
}

TEST_F(StartWindowNetworkTest, LobbyChatIsNoProofOfLife)
{
    // Chat comes first, while the watch is still inactive; after the statistics update has started
    // it, the check would prove nothing.
    emit window->signalNetClientLobbyChatMsg("Ann", "hello");
    emit window->signalNetClientPrivateChatMsg("Ann", "hello");
    EXPECT_FALSE(window->connectionWatch()->isActive());
    emit window->signalNetClientStatsUpdate(ServerStats());
    EXPECT_TRUE(window->connectionWatch()->isActive());
}

} // namespace
