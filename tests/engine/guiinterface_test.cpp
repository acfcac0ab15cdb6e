/*
 * Calls one front end through its client, server and own interfaces and expects a single record of
 * all calls, in call order.
 */
#include <gtest/gtest.h>

#include "support/fakeguiinterface.h"

TEST(GuiInterface, ClientAndServerPartsReachTheSameFrontEnd)
{
    FakeGuiInterface fake;
    GuiInterface *gui = &fake;
    ClientCallback *client = gui;
    ServerCallback *server = gui;
    client->SignalNetClientError(121, 0);
    server->SignalNetServerError(3, 98);
    gui->prepareForNewHand();
    gui->refreshAction(-1, -1);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"SignalNetClientError(121,0)", "SignalNetServerError(3,98)",
                                                   "prepareForNewHand()", "refreshAction(-1,-1)"}));
    // The shared beginning of both network signals counts the two together.
    EXPECT_EQ(fake.count("SignalNet"), 2);
}
