#pragma once

#include <QString>
#include <gtest/gtest.h>

#include "e2efixture.h"

// The host opens a LAN game of `seats` from its start window and waits in its room. A start
// cash or pause between hands of 0 leaves the dialog's own.
inline void createLanGame(ProgramCopy &host, int seats, int startCash = 0, int delayBetweenHands = 0)
{
    ASSERT_EQ(host.ask("click pushButton_Create_Network_Game"), "ok");
    ASSERT_TRUE(host.waitForModal("createNetworkGameDialogImpl"));
    ASSERT_EQ(host.ask("set spinBox_quantityPlayers " + QString::number(seats)), "ok");
    if (startCash > 0) {
        ASSERT_EQ(host.ask("set spinBox_startCash " + QString::number(startCash)), "ok");
    }
    if (delayBetweenHands > 0) {
        ASSERT_EQ(host.ask("set spinBox_netDelayBetweenHands " + QString::number(delayBetweenHands)), "ok");
    }
    ASSERT_EQ(host.ask("click pushButton_createGame"), "ok");
    ASSERT_TRUE(host.waitForModal("startNetworkGameDialogImpl")) << host.modals().join(" / ").toStdString();
}

// Fills in the join dialog and connects, without waiting for what comes of it.
inline void askToJoinLan(ProgramCopy &copy, unsigned port)
{
    waitOutLoginLock();
    ASSERT_EQ(copy.ask("click pushButton_Join_Network_Game"), "ok");
    ASSERT_TRUE(copy.waitForModal("joinNetworkGameDialogImpl")) << copy.modals().join(" / ").toStdString();
    ASSERT_EQ(copy.ask("set lineEdit_ipAddress 127.0.0.1"), "ok");
    ASSERT_EQ(copy.ask("set spinBox_port " + QString::number(port)), "ok");
    ASSERT_EQ(copy.ask("click pushButton_connect"), "ok");
}
