#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <memory>
#include <gtest/gtest.h>

#include "core/configfile.h"
#include "gui/chat/guitestapp.h"
#include "gui/qt/gamelog/guilog.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/guiwrapper.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/shell/startwindowimpl.h"
#include "support/tempconfighome.h"

// A start window with its GUI wrapper, table window, log pane and Session, on a private
// configuration whose data folder is the one the build made.
class TableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        home = std::make_unique<TempConfigHome>();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        config->writeConfigString("AppDataDir", TAVOLEX_BUILD_DATA_DIR "/");
        configure(*config);
        window = std::make_unique<startWindowImpl>(config.get(), nullptr);
        gui = window->getGuiInterface();
        table = gui->getGameTable();
        logPane = gui->getGuiLog();
    }

    void TearDown() override
    {
        window.reset();
        // The GUI wrapper never deletes the table window; the test does.
        delete table;
        config.reset();
        home.reset();
    }

    // Lets a test set keys before the table is built.
    virtual void configure(ConfigFile &) {}

    std::unique_ptr<TempConfigHome> home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<startWindowImpl> window;
    GuiInterface *gui = nullptr;
    gameTableImpl *table = nullptr;
    guiLog *logPane = nullptr;
};
