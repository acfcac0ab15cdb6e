#include <QFile>

#include "core/configfile.h"
#include "e2efixture.h"

namespace {

// Three copies of the program on one machine: one hosts a network game, two join it by
// address and port.
class LanGameTest : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        port = freeLoopbackPort();
        host.configure([&](ConfigFile &config) { config.writeConfigInt("ServerPort", static_cast<int>(port)); });
        for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
            ASSERT_TRUE(copy->start(platform())) << copy->name().toStdString();
    }

    void join(ProgramCopy &copy)
    {
        waitOutLoginLock();
        ASSERT_EQ(copy.ask("click pushButton_Join_Network_Game"), "ok");
        ASSERT_TRUE(copy.waitForModal("joinNetworkGameDialogImpl"));
        ASSERT_EQ(copy.ask("set lineEdit_ipAddress 127.0.0.1"), "ok");
        ASSERT_EQ(copy.ask("set spinBox_port " + QString::number(port)), "ok");
        ASSERT_EQ(copy.ask("click pushButton_connect"), "ok");
        ASSERT_TRUE(copy.waitForModal("startNetworkGameDialogImpl")) << copy.modals().join(" / ").toStdString();
    }

    unsigned port = 0;
    ProgramCopy host{"Hanna", root.path()};
    ProgramCopy joinerA{"Jonas", root.path()};
    ProgramCopy joinerB{"Julia", root.path()};
};

TEST_F(LanGameTest, HostAndTwoJoinersMeetInTheWaitingRoom)
{
    ASSERT_EQ(host.ask("click pushButton_Create_Network_Game"), "ok");
    ASSERT_TRUE(host.waitForModal("createNetworkGameDialogImpl"));
    ASSERT_EQ(host.ask("set spinBox_quantityPlayers 3"), "ok");
    ASSERT_EQ(host.ask("click pushButton_createGame"), "ok");
    ASSERT_TRUE(host.waitForModal("startNetworkGameDialogImpl")) << host.modals().join(" / ").toStdString();
    ASSERT_TRUE(host.askUntilEquals("items treeWidget", "Hanna")) << host.lastAnswer.toStdString();

    join(joinerA);
    join(joinerB);
    // Everybody sees everybody.
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        EXPECT_TRUE(copy->askUntil("items treeWidget", [](const QString &a) {
            QStringList names = a.split('|');
            names.sort();
            return names == QStringList{"Hanna", "Jonas", "Julia"};
        }))
            << copy->name().toStdString() << ": " << copy->lastAnswer.toStdString();
    // Only the host may start, and now can.
    EXPECT_EQ(host.ask("visible pushButton_startGame"), "1");
    EXPECT_EQ(host.ask("enabled pushButton_startGame"), "1");
    EXPECT_EQ(joinerA.ask("visible pushButton_startGame"), "0");
    shot(host, "startNetworkGameDialogImpl", "waiting-room.png");

    // No copy met an error on the way.
    for (ProgramCopy *copy : {&host, &joinerA, &joinerB})
        for (const QString &modal : copy->modals())
            EXPECT_FALSE(modal.contains("MessageBox")) << copy->name().toStdString() << ": " << modal.toStdString();
}

} // namespace
