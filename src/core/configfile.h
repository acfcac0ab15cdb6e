#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QDomDocument;
class QDomElement;
class QString;
class QtToolsInterface;

enum ConfigValueType {
    configTypeInt = 0,
    configTypeString = 1,
    configTypeIntList = 2,
    configTypeStringList = 3,
};

// How loading config.xml ended at construction.
enum ConfigState {
    configStateNonexistent = 0, // no readable file: a new one was written from the defaults
    configStateOld = 1,         // an older revision: missing keys were added to the file
    configStateOk = 2,          // current (also when the store uses no file)
};

struct ConfigEntry {
    std::string name;
    ConfigValueType type;
    std::string value; // a list key's value is the tag of its item elements
    std::list<std::string> items;
};

// The one store of user settings: 179 typed keys kept in memory and persisted as
// "config.xml" in the per-user configuration folder. Shared by every thread; each public
// operation but deleteConfigFile holds one recursive mutex for its whole run.
//
// The folder is $XDG_CONFIG_HOME/.tavolex/ (an empty XDG_CONFIG_HOME counts as unset),
// else $HOME/.tavolex/. Tests point XDG_CONFIG_HOME at a temporary folder.
class ConfigFile
{
public:
    // noWriteAccess true: defaults only, no file is ever read or written.
    ConfigFile(const char *programPath, bool noWriteAccess);
    ~ConfigFile();
    ConfigFile(const ConfigFile &) = delete;
    ConfigFile &operator=(const ConfigFile &) = delete;

    // A key that is not in the table reads as "", 0 or an empty list and cannot be written.
    std::string readConfigString(std::string varName) const;
    // Reads like stream extraction: "12abc" is 12, " 7" is 7, "abc" is 0, overflow clamps.
    int readConfigInt(std::string varName) const;
    std::list<int> readConfigIntList(std::string varName) const;
    std::list<std::string> readConfigStringList(std::string varName) const;

    void writeConfigInt(std::string varName, int varCont);
    void writeConfigString(std::string varName, std::string varCont);
    void writeConfigIntList(std::string varName, std::list<int> varCont);
    void writeConfigStringList(std::string varName, std::list<std::string> varCont);

    // Persists the value buffer into config.xml, keeping every element the table does
    // not know. The file is replaced atomically and readable by its owner only.
    void writeBuffer() const;

    ConfigState getConfigState() const;
    void deleteConfigFile();
    void resetToDefaults();

    // The path of config.xml (the folder alone when the store uses no file).
    std::string getConfigFileName() const;

    static constexpr int currentRevision = 109;

private:
    void buildDefaultTable();
    void updateConfig(ConfigState state);
    void fillBuffer();
    void checkAndCorrectBuffer();
    void checkAndCorrectPlayerNames();
    void writeConfigDocument(const QString &text) const;

    bool loadDocument(QDomDocument &doc, bool *existedButUnreadable) const;
    void keepUnreadableFile() const;
    std::string dataPath() const;

    std::string configFileName;
    mutable std::recursive_mutex configMutex;
    std::vector<ConfigEntry> defaultTable;
    std::vector<ConfigEntry> valueBuffer;
    std::string logDir;
    std::string dataDir;
    std::string cacheDir;
    bool noWriteAccess;
    ConfigState configState = configStateOk;
    std::unique_ptr<QtToolsInterface> qtToolsInterface;
    const char *programPath;
};
