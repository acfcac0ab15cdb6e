/*
 * Declares the implementation of QtToolsInterface that owns its helper through a pointer, which
 * lets the forward declaration below stand in for the helper's header.
 */
#pragma once

#include "core/qttoolsinterface.h"

#include <memory>

class QtHelper;

class QtToolsWrapper : public QtToolsInterface
{
public:
    QtToolsWrapper();
    ~QtToolsWrapper() override;

    std::string stringToUtf8(const std::string &myString) override;
    std::string stringFromUtf8(const std::string &myString) override;
    std::string getDefaultLanguage() override;
    std::string getDataPathStdString(const char *appPath) override;

private:
    std::unique_ptr<QtHelper> myQtHelper;
};
