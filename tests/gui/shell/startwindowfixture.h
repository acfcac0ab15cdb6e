#pragma once

#include <gtest/gtest.h>
#include <memory>

#include "core/configfile.h"
#include "engine/guiinterface.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"

// A start window on a configuration of its own in a temporary home, with the built data
// folder and no game history. makeWindow opens it; the table window it made goes with it.
class StartWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");
        config->writeConfigInt("LogOnOff", 0);
    }

    void TearDown() override
    {
        if (!window)
            return;
        gameTableImpl *table = window->getGuiInterface()->getGameTable();
        table->stopTimer();
        window.reset();
        // The table window has no owner; the program keeps it until the end.
        delete table;
    }

    void makeWindow() { window = std::make_unique<startWindowImpl>(config.get(), nullptr); }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<startWindowImpl> window;
};
