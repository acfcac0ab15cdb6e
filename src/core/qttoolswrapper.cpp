/*
 * Forwards each interface call unchanged to a QtHelper that the wrapper creates with itself and
 * owns.
 */
#include "core/qttoolswrapper.h"

#include "core/qthelper.h"

QtToolsWrapper::QtToolsWrapper() : myQtHelper(std::make_unique<QtHelper>()) {}

// Defined here, where QtHelper is a complete type, because unique_ptr needs that to delete it.
QtToolsWrapper::~QtToolsWrapper() = default;

std::string QtToolsWrapper::stringToUtf8(const std::string &myString)
{
    return myQtHelper->stringToUtf8(myString);
}

std::string QtToolsWrapper::stringFromUtf8(const std::string &myString)
{
    return myQtHelper->stringFromUtf8(myString);
}

std::string QtToolsWrapper::getDefaultLanguage()
{
    return myQtHelper->getDefaultLanguage();
}

std::string QtToolsWrapper::getDataPathStdString(const char *appPath)
{
    return myQtHelper->getDataPathStdString(appPath);
}
