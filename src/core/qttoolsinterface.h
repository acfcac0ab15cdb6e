#pragma once

#include <string>

// Qt's text conversion, system language and data-folder services for code that keeps its
// texts in standard strings and should not see Qt types.
class QtToolsInterface
{
public:
    virtual ~QtToolsInterface();

    // Local 8-bit text to UTF-8; only the text before the first NUL is converted.
    virtual std::string stringToUtf8(const std::string &myString) = 0;
    // UTF-8 to local 8-bit text; only the text before the first NUL is converted.
    virtual std::string stringFromUtf8(const std::string &myString) = 0;
    // The system locale as language and territory, e.g. "de_DE".
    virtual std::string getDefaultLanguage() = 0;
    // The absolute data folder beside the executable, ending in '/'. The argument is unused.
    virtual std::string getDataPathStdString(const char *appPath) = 0;
};

// A new bridge; the caller owns it and deletes it through the interface.
QtToolsInterface *CreateQtToolsWrapper();
