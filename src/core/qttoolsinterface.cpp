/*
 * Binds the factory to the concrete wrapper, so callers need only the interface.
 */
#include "core/qttoolsinterface.h"

#include "core/qttoolswrapper.h"

QtToolsInterface::~QtToolsInterface() = default;

QtToolsInterface *CreateQtToolsWrapper()
{
    return new QtToolsWrapper;
}
