/*
 * Declares text, language and data folder helpers purely in standard types, so including it brings
 * in no Qt header.
 */
#pragma once

#include <string>

// The Qt implementations behind QtToolsWrapper.
class QtHelper
{
public:
    std::string stringToUtf8(const std::string &myString);
    std::string stringFromUtf8(const std::string &myString);
    std::string getDefaultLanguage();
    std::string getDataPathStdString(const char *appPath);
};
