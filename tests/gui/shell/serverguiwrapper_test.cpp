/*
 * Tests a wrapper that takes GUI calls, passes client and server reports to two callback pointers
 * and lets table and log operations end without effect. A recording fake plays both callbacks, so
 * its list of calls shows what came through. The wrapper also shares ownership of a Session, which
 * is set after construction because the Session is built with the wrapper's address.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fakeguiinterface.h"
#include "gui/qt/shell/serverguiwrapper.h"
#include "gui/qt/shell/session.h"

namespace
{

TEST(ServerGuiWrapper, PassesClientAndServerReportsOnUnchanged)
{
    FakeGuiInterface front;
    // With one fake in both roles, client and server reports land in a single list, so their
    // relative order is compared too.
    ServerGuiWrapper wrapper(nullptr, &front, &front);

    wrapper.SignalNetClientError(11, 111);
    wrapper.SignalNetClientLobbyChatMsg("<b>Ann</b>", "hi & bye");
    wrapper.SignalLobbyPlayerKicked("Bob", "Admin", "flood");
    wrapper.SignalRejectedGameInvitation(4, 9, denyGameInvitationBusy);
    wrapper.SignalNetClientMsgBox(23u);
    wrapper.SignalNetServerError(8, 98);
    wrapper.SignalNetServerSuccess(1);

    // The same calls made directly on a second fake give the expected records, without this test
    // depending on how they are formatted.
    FakeGuiInterface expected;
    expected.SignalNetClientError(11, 111);
    expected.SignalNetClientLobbyChatMsg("<b>Ann</b>", "hi & bye");
    expected.SignalLobbyPlayerKicked("Bob", "Admin", "flood");
    expected.SignalRejectedGameInvitation(4, 9, denyGameInvitationBusy);
    expected.SignalNetClientMsgBox(23u);
    expected.SignalNetServerError(8, 98);
    expected.SignalNetServerSuccess(1);
    EXPECT_EQ(front.calls, expected.calls);
}

TEST(ServerGuiWrapper, TableAndLogOperationsReachNobodyAndNeverBlock)
{
    FakeGuiInterface front;
    ServerGuiWrapper wrapper(nullptr, &front, &front);

    wrapper.initGui(4);
    wrapper.refreshPot();
    wrapper.refreshAction(-1, -1);
    wrapper.dealFlopCards();
    wrapper.meInAction();
    wrapper.logPlayerActionMsg("Ann", 3, 40);
    wrapper.flushLogAtHand();
    wrapper.startVoteOnKick(1, 2, 30, 2);
    // Would block the server's lobby thread if they waited for a window.
    wrapper.waitForGuiUpdateDone();
    wrapper.prepareForNewHand();

    EXPECT_TRUE(front.calls.empty());
    EXPECT_EQ(wrapper.getGameTable(), nullptr);
    EXPECT_EQ(wrapper.getGuiLog(), nullptr);
}

TEST(ServerGuiWrapper, WithoutCallbacksReportsAreDropped)
{
    ServerGuiWrapper wrapper(nullptr, nullptr, nullptr);
    wrapper.SignalNetClientError(14, 0);
    wrapper.SignalNetServerError(10, 0);
    wrapper.SignalNetClientGameStart(nullptr);
    SUCCEED() << "no callback was dereferenced";
}

TEST(ServerGuiWrapper, SessionIsEmptyUntilSetAndReplacedOnTheNextSet)
{
    ServerGuiWrapper wrapper(nullptr, nullptr, nullptr);
    EXPECT_EQ(wrapper.getSession(), nullptr);

    auto first = std::make_shared<Session>(&wrapper, nullptr, nullptr);
    // Watches the first Session without owning it, so expired() turns true once the last shared
    // owner lets go.
    std::weak_ptr<Session> firstAlive = first;
    wrapper.setSession(first);
    EXPECT_EQ(wrapper.getSession(), first);
    // Leaves the wrapper's reference as the one keeping the Session alive.
    first.reset();
    EXPECT_FALSE(firstAlive.expired()) << "the wrapper holds the server's Session";

    auto second = std::make_shared<Session>(&wrapper, nullptr, nullptr);
    wrapper.setSession(second);
    // The test gave up its own reference earlier, so replacing the wrapper's must destroy the
    // first Session.
    EXPECT_TRUE(firstAlive.expired()) << "the first Session must be released";
    EXPECT_EQ(wrapper.getSession(), second);
}

} // namespace
