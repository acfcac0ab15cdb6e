/*
 * Checks the lookups that turn numeric ids into user-visible texts, with separate lookups for
 * errors, notifications and server messages. The tests call them directly with ids and share no
 * fixture, so their order does not matter. An error id without its own text gets a generic
 * sentence, whereas a notification or server message without one gives an empty string.
 */
#include <gtest/gtest.h>

#include <QString>

#include "gui/qt/shell/networkreporttexts.h"

using namespace NetworkReportTexts;

namespace
{

TEST(NetworkReportTexts, IdsThatShareATextShareIt)
{
    const int pairs[][2] = {{14, 16}, {21, 26}, {24, 27}, {24, 28}, {124, 128}};
    for (const auto &pair : pairs) {
        // Names the first id of the row in a failure message; 24 heads two rows, so there the
        // compared texts tell them apart.
        SCOPED_TRACE(pair[0]);
        // Two empty strings would compare equal, so the pair must have a real text first.
        EXPECT_FALSE(errorText(pair[0]).isEmpty());
        EXPECT_EQ(errorText(pair[0]), errorText(pair[1]));
    }
    EXPECT_EQ(notificationText(203), notificationText(211));
    EXPECT_EQ(notificationText(204), notificationText(212));
    // A lookup returning one text for every id would pass the equalities above but not this.
    EXPECT_NE(errorText(14), errorText(15));
}

TEST(NetworkReportTexts, UnknownErrorIdsGetTheGenericText)
{
    const QString generic = QStringLiteral("An internal error occured.");
    // Covers values beyond both ends, -5 and 100000, as well as gaps: 20 falls back although 19
    // has its own text.
    for (int id : {-5, 0, 1, 20, 29, 100, 106, 107, 108, 109, 111, 112, 126, 130, 131, 132, 134, 100000})
        EXPECT_EQ(errorText(id), generic) << id;
    for (int id : {2, 12, 19, 25, 101, 104, 121, 129, 133})
        EXPECT_NE(errorText(id), generic) << id;
    EXPECT_EQ(errorText(9), QStringLiteral("Internal network error: \"listen\" failed."));
}

TEST(NetworkReportTexts, NotificationsWithoutATextShowNothing)
{
    for (int id : {0, 201, 202, 208, 209, 210, 216, 217, 220, 225, 230, 233})
        EXPECT_TRUE(notificationText(id).isEmpty()) << id;
    for (int id : {203, 205, 206, 207, 213, 214, 215, 218, 219, 231, 232})
        EXPECT_FALSE(notificationText(id).isEmpty()) << id;
}

TEST(NetworkReportTexts, VersionNoticesLinkTheHomePage)
{
    for (const QString &text : {errorText(101), notificationText(231), notificationText(232)}) {
        EXPECT_TRUE(text.contains(QStringLiteral("<br>Please go to <a href=\"https://"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("target=\"_blank\""))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("</a> and download the latest version."))) << text.toStdString();
    }
}

TEST(NetworkReportTexts, ServerMessages)
{
    EXPECT_TRUE(serverMessageText(29).isEmpty());
    EXPECT_TRUE(serverMessageText(19).isEmpty());
    EXPECT_TRUE(serverMessageText(33).isEmpty());
    EXPECT_EQ(serverMessageText(26), QStringLiteral("The game was closed."));
    // Kept as the server's operators know it: a blank before the break and no full stop.
    EXPECT_EQ(serverMessageText(31), QStringLiteral("The player was kicked, but could not be banned, \nbecause the "
                                                    "nick could not be found in the database"));
}

} // namespace
