#include "gui/qt/shell/startwindowimpl.h"

#include "gui/qt/shell/guiwrapper.h"
#include "gui/qt/shell/session.h"

startWindowImpl::startWindowImpl(ConfigFile *config, Log *log)
    : QMainWindow(nullptr)
    , myConfig(config)
{
    myGuiInterface = std::make_shared<GuiWrapper>(config, this);
    mySession = std::make_shared<Session>(myGuiInterface.get(), config, log);
    mySession->init();
}

startWindowImpl::~startWindowImpl()
{
    // The session's games and threads report to the wrapper: they go first.
    mySession.reset();
    myGuiInterface.reset();
}
