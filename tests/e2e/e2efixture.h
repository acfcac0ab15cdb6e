#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

#include "programcopy.h"

// A temporary root for the homes of the copies and the server. With TAVOLEX_E2E_SHOTS set to
// a folder, `shot` saves pictures of the windows there; TAVOLEX_E2E_PLATFORM picks the Qt
// platform of the copies (offscreen unless set, xcb under Xvfb for pictures of real windows).
class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        e2eApplication();
        ASSERT_TRUE(root.isValid());
    }

    void TearDown() override
    {
        // The homes of a failed run stay, with each copy's stderr.log, for a look afterwards.
        if (HasFailure()) {
            root.setAutoRemove(false);
            std::cerr << "The copies' homes are kept in " << root.path().toStdString() << "\n";
        }
    }

    static QString platform()
    {
        const QString chosen = qEnvironmentVariable("TAVOLEX_E2E_PLATFORM");
        return chosen.isEmpty() ? QStringLiteral("offscreen") : chosen;
    }

    // Saves the visible window of that class in the copy to <shots>/<file>, when pictures are
    // wanted.
    static void shot(ProgramCopy &copy, const QString &windowClass, const QString &file)
    {
        const QString dir = qEnvironmentVariable("TAVOLEX_E2E_SHOTS");
        if (dir.isEmpty())
            return;
        EXPECT_EQ(copy.ask(QStringLiteral("shot ") + windowClass + QLatin1Char(' ') + dir + QLatin1Char('/') + file),
                  QStringLiteral("ok"));
    }

    // Saves the whole screen of the copy (its windows and the box over them) to <shots>/<file>,
    // when pictures are wanted.
    static void screenShot(ProgramCopy &copy, const QString &file)
    {
        const QString dir = qEnvironmentVariable("TAVOLEX_E2E_SHOTS");
        if (dir.isEmpty())
            return;
        EXPECT_EQ(copy.ask(QStringLiteral("screen - ") + dir + QLatin1Char('/') + file), QStringLiteral("ok"));
    }

    QTemporaryDir root;
};
