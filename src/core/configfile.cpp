/*
 * Keeps the program's settings in a table in memory that mirrors an XML file in the user's
 * configuration folder. The constructor builds the defaults, creates the file or adds the keys an
 * older one lacks, and then reads the values into the table. Reading and writing by key name works
 * on the table alone; a changed value reaches the disk only through writeBuffer. The default table
 * and the value table hold the same keys in the same order, so an index into one is valid in the
 * other. A recursive mutex guards the values, because methods that hold it call others that lock
 * it again.
 */
#include "core/configfile.h"
#include "core/atomicfile.h"

#include "core/loghelper.h"
#include "core/qttoolsinterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One built-in setting. Numbers are text here as well, as they are in the file; readConfigInt
// converts them at each read.
struct DefaultKey {
    const char *name;
    ConfigValueType type;
    // For a list key this is not content but the tag of its item elements: ManualBlindsList has
    // Blind. The lists themselves start empty.
    const char *value;
};

// The keys in file order. Computed defaults (AppDataDir, Language and the three folders)
// are filled in by the constructor. The host names are reserved example domains so that
// nothing reaches a real machine before the user enters a server.
const DefaultKey kDefaultKeys[] = {
    {"ConfigRevision", configTypeInt, "109"},
    {"AppDataDir", configTypeString, ""},
    {"Language", configTypeInt, ""},
    {"ShowLeftToolBox", configTypeInt, "1"},
    {"ShowCountryFlagInAvatar", configTypeInt, "1"},
    {"ShowPingStateInAvatar", configTypeInt, "1"},
    {"ShowRightToolBox", configTypeInt, "1"},
    {"ShowFadeOutCardsAnimation", configTypeInt, "1"},
    {"ShowFlipCardsAnimation", configTypeInt, "1"},
    {"ShowBlindButtons", configTypeInt, "1"},
    {"ShowPotPercentButtons", configTypeInt, "1"},
    {"ShowCardsChanceMonitor", configTypeInt, "1"},
    {"DontTranslateInternationalPokerStringsFromStyle", configTypeInt, "0"},
    {"DisableSplashScreenOnStartup", configTypeInt, "0"},
    {"AccidentallyCallBlocker", configTypeInt, "1"},
    {"DontHideAvatarsOfIgnored", configTypeInt, "0"},
    {"DisableEmojiReactions", configTypeInt, "0"},
    {"DarkMode", configTypeInt, "2"},
    {"AntiPeekMode", configTypeInt, "0"},
    {"AlternateFKeysUserActionMode", configTypeInt, "0"},
    {"EnableBetInputFocusSwitch", configTypeInt, "0"},
    {"FlipsideTux", configTypeInt, "1"},
    {"FlipsideOwn", configTypeInt, "0"},
    {"FlipsideOwnFile", configTypeString, ""},
    {"GameTableStylesList", configTypeStringList, "GameTableStyles"},
    {"CurrentGameTableStyle", configTypeString, ""},
    {"CardDeckStylesList", configTypeStringList, "CardDeckStyles"},
    {"PlayerTooltips", configTypeStringList, "PlayerTooltips"},
    {"CurrentCardDeckStyle", configTypeString, ""},
    {"LastGameTableStyleDir", configTypeString, ""},
    {"LastCardDeckStyleDir", configTypeString, ""},
    {"LastCardBackStyleDir", configTypeString, ""},
    {"QmlGameTableStyle", configTypeString, "default"},
    {"QmlCardDeckStyle", configTypeString, "default"},
    {"QmlCardBackStyle", configTypeString, "default"},
    {"QmlReduceEffects", configTypeInt, "0"},
    {"PlaySoundEffects", configTypeInt, "1"},
    {"SoundVolume", configTypeInt, "8"},
    {"PlayGameActions", configTypeInt, "1"},
    {"PlayLobbyChatNotification", configTypeInt, "1"},
    {"PlayNetworkGameNotification", configTypeInt, "1"},
    {"PlayBlindRaiseNotification", configTypeInt, "1"},
    {"NumberOfPlayers", configTypeInt, "10"},
    {"StartCash", configTypeInt, "5000"},
    {"FirstSmallBlind", configTypeInt, "10"},
    {"RaiseBlindsAtHands", configTypeInt, "1"},
    {"RaiseBlindsAtMinutes", configTypeInt, "0"},
    {"RaiseSmallBlindEveryHands", configTypeInt, "8"},
    {"RaiseSmallBlindEveryMinutes", configTypeInt, "5"},
    {"AlwaysDoubleBlinds", configTypeInt, "1"},
    {"ManualBlindsOrder", configTypeInt, "0"},
    {"ManualBlindsList", configTypeIntList, "Blind"},
    {"AfterMBAlwaysDoubleBlinds", configTypeInt, "1"},
    {"AfterMBAlwaysRaiseAbout", configTypeInt, "0"},
    {"AfterMBAlwaysRaiseValue", configTypeInt, "0"},
    {"AfterMBStayAtLastBlind", configTypeInt, "0"},
    {"GameSpeed", configTypeInt, "4"},
    {"PauseBetweenHands", configTypeInt, "0"},
    {"ShowGameSettingsDialogOnNewGame", configTypeInt, "1"},
    {"NetNumberOfPlayers", configTypeInt, "10"},
    {"NetStartCash", configTypeInt, "3000"},
    {"NetFirstSmallBlind", configTypeInt, "10"},
    {"NetRaiseBlindsAtHands", configTypeInt, "1"},
    {"NetRaiseBlindsAtMinutes", configTypeInt, "0"},
    {"NetRaiseSmallBlindEveryHands", configTypeInt, "8"},
    {"NetRaiseSmallBlindEveryMinutes", configTypeInt, "5"},
    {"NetAlwaysDoubleBlinds", configTypeInt, "1"},
    {"NetManualBlindsOrder", configTypeInt, "0"},
    {"NetManualBlindsList", configTypeIntList, "NetBlind"},
    {"NetAfterMBAlwaysDoubleBlinds", configTypeInt, "1"},
    {"NetAfterMBAlwaysRaiseAbout", configTypeInt, "0"},
    {"NetAfterMBAlwaysRaiseValue", configTypeInt, "0"},
    {"NetAfterMBStayAtLastBlind", configTypeInt, "0"},
    {"NetGameSpeed", configTypeInt, "4"},
    {"NetDelayBetweenHands", configTypeInt, "7"},
    {"NetTimeOutPlayerAction", configTypeInt, "20"},
    {"NetAutoLeaveGameAfterFinish", configTypeInt, "0"},
    {"ServerPassword", configTypeString, ""},
    {"ServerUseIpv6", configTypeInt, "0"},
    {"ServerUseSctp", configTypeInt, "0"},
    {"ServerUseTls", configTypeInt, "0"},
    {"ServerUseWebSocket", configTypeInt, "0"},
    {"ServerUseWebSocketTls", configTypeInt, "0"},
    {"ServerPort", configTypeInt, "7234"},
    {"ServerWebSocketPort", configTypeInt, "7233"},
    {"ServerWebSocketResource", configTypeString, ""},
    {"ServerWebSocketOrigin", configTypeString, ""},
    {"DiscordChatWebhookUrl", configTypeString, ""},
    {"ServerUsePutAvatars", configTypeInt, "1"},
    {"ServerPutAvatarsAddress", configTypeString, ""},
    {"ServerPutAvatarsUser", configTypeString, ""},
    {"ServerPutAvatarsPassword", configTypeString, ""},
    {"ServerBruteForceProtection", configTypeInt, "1"},
    {"ServerMaxSessionsPerAddress", configTypeInt, "64"},
    {"InternetServerConfigMode", configTypeInt, "0"},
    {"InternetServerListAddress", configTypeString, "tavolex.example.net/serverlist.xml.z"},
    {"InternetServerAddress", configTypeString, "game.tavolex.example.net"},
    {"InternetServerPort", configTypeInt, "7234"},
    {"InternetServerUseIpv6", configTypeInt, "0"},
    {"InternetServerUseSctp", configTypeInt, "0"},
    {"InternetServerUseTls", configTypeInt, "0"},
    {"UseAvatarServer", configTypeInt, "0"},
    {"AvatarServerAddress", configTypeString, ""},
    {"UseInternetGamePassword", configTypeInt, "0"},
    {"InternetGamePassword", configTypeString, ""},
    {"InternetGameType", configTypeInt, "0"},
    {"InternetGameName", configTypeString, "My Online Game"},
    {"InternetGameAllowSpectators", configTypeInt, "1"},
    {"UseLobbyChat", configTypeInt, "1"},
    {"UseAdminIRC", configTypeInt, "0"},
    {"AdminIRCServerAddress", configTypeString, "irc.example.net"},
    {"AdminIRCServerPort", configTypeInt, "6667"},
    {"AdminIRCChannel", configTypeString, "#test"},
    {"AdminIRCChannelPassword", configTypeString, ""},
    {"AdminIRCServerUseIpv6", configTypeInt, "0"},
    {"AdminIRCServerNick", configTypeInt, "Tavolex_Admin"},
    {"UseLobbyIRC", configTypeInt, "0"},
    {"LobbyIRCServerAddress", configTypeString, "irc.example.net"},
    {"LobbyIRCServerPort", configTypeInt, "6667"},
    {"LobbyIRCChannel", configTypeString, "#tavolex-lobby"},
    {"LobbyIRCChannelPassword", configTypeString, ""},
    {"LobbyIRCServerUseIpv6", configTypeInt, "0"},
    {"LobbyIRCServerNick", configTypeInt, "Tavolex_Lobby"},
    {"UseChatCleaner", configTypeInt, "0"},
    {"ChatCleanerHostAddress", configTypeString, "localhost"},
    {"ChatCleanerPort", configTypeInt, "4327"},
    {"ChatCleanerClientAuth", configTypeString, ""},
    {"ChatCleanerServerAuth", configTypeString, ""},
    {"ChatCleanerUseIpv6", configTypeInt, "0"},
    {"MyName", configTypeString, "Human Player"},
    {"MyAvatar", configTypeString, ""},
    {"MyRememberedNameDuringGuestLogin", configTypeString, ""},
    {"Opponent1Name", configTypeString, "Player 1"},
    {"Opponent1Avatar", configTypeString, ""},
    {"Opponent2Name", configTypeString, "Player 2"},
    {"Opponent2Avatar", configTypeString, ""},
    {"Opponent3Name", configTypeString, "Player 3"},
    {"Opponent3Avatar", configTypeString, ""},
    {"Opponent4Name", configTypeString, "Player 4"},
    {"Opponent4Avatar", configTypeString, ""},
    {"Opponent5Name", configTypeString, "Player 5"},
    {"Opponent5Avatar", configTypeString, ""},
    {"Opponent6Name", configTypeString, "Player 6"},
    {"Opponent6Avatar", configTypeString, ""},
    {"Opponent7Name", configTypeString, "Player 7"},
    {"Opponent7Avatar", configTypeString, ""},
    {"Opponent8Name", configTypeString, "Player 8"},
    {"Opponent8Avatar", configTypeString, ""},
    {"Opponent9Name", configTypeString, "Player 9"},
    {"Opponent9Avatar", configTypeString, ""},
    {"LogOnOff", configTypeInt, "1"},
    {"LogDir", configTypeString, ""},
    {"LogStoreDuration", configTypeInt, "2"},
    {"LogInterval", configTypeInt, "1"},
    {"UserDataDir", configTypeString, ""},
    {"CacheDir", configTypeString, ""},
    {"CLA_NoWriteAccess", configTypeInt, "0"},
    {"DisableBackToLobbyWarning", configTypeInt, "0"},
    {"DlgGameLobbyGameListSortingSection", configTypeInt, "2"},
    {"DlgGameLobbyGameListSortingOrder", configTypeInt, "1"},
    {"DlgGameLobbyGameListFilterIndex", configTypeInt, "0"},
    {"DlgGameLobbyNickListSortFilterIndex", configTypeInt, "0"},
    {"GameTableFullScreenSave", configTypeInt, "0"},
    {"GameTableHeightSave", configTypeInt, "621"},
    {"GameTableWidthSave", configTypeInt, "1024"},
    {"InternetLoginMode", configTypeInt, "0"},
    {"InternetLoginPassword", configTypeString, ""},
    {"InternetSavePassword", configTypeInt, "0"},
    {"IfInfoMessageShowList", configTypeStringList, "Msg"},
    {"PlayerIgnoreList", configTypeStringList, "Player"},
    {"DBServerAddress", configTypeString, "127.0.0.1"},
    {"DBServerUser", configTypeString, "tavolex"},
    {"DBServerPassword", configTypeString, ""},
    {"DBServerDatabaseName", configTypeString, "tavolex"},
    {"DBServerEncryptionKey", configTypeString, ""},
    {"GameNameBadWordList", configTypeStringList, "Regex"},
    {"ServerRestrictGuestLogin", configTypeInt, "0"},
    {"ServerLimitRankNum", configTypeInt, "4"},
    {"ServerLimitRankPeriod", configTypeInt, "60"},
    {"AndroidUiScalePercent", configTypeInt, "0"},
};

// The element below the document's root that holds the settings, one child element per key.
constexpr const char *kConfigElement = "Configuration";

bool isListType(ConfigValueType type)
{
    return type == configTypeIntList || type == configTypeStringList;
}

// Passes the length along, so that text with a zero byte inside is not cut short there.
QString qs(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString &s)
{
    return s.toUtf8().toStdString();
}

// Decimal integer with stream extraction semantics: leading blanks skipped, trailing text
// ignored, no number gives 0, overflow clamps to the int range.
int toInt(const std::string &text)
{
    // Where long has 64 bits, 3000000000 fits here and is clamped below; beyond the range of long,
    // strtol itself returns the nearest limit. "12abc" gives 12 and "abc" gives 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Characters that XML 1.0 cannot carry at all. A single one would make the whole file
// unreadable at the next start, so they are left out of what is written.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A character above U+FFFF comes as two halves: U+1F0A1 is D83C followed by DCA1. Both are
        // copied, and the extra ++i steps over the second, which the next round would otherwise
        // drop as a lone half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        // A half that gets here has no partner.
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, line feed and carriage return are the only control characters below U+0020 that may
        // stay. A value of a, U+0001, b is written as ab.
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        out += c;
    }
    return out;
}

// Item elements are named by the key's value; a value that is no XML name (empty, or
// with blanks, for instance) would break the file, so the table's name is used instead.
bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // Digits, hyphen and dot are accepted after the first character only: Player-1 passes,
        // while 1Player and My Name do not.
        const bool start = c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
        const bool other = c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!(start || (i > 0 && other)))
            return false;
    }
    return true;
}

const QString kDeclaration = QStringLiteral("version=\"1.0\" encoding='utf-8'");

// Qt rewrites the declaration of a parsed document in its own quoting; every file leaves
// with the same declaration.
QString serialise(QDomDocument &doc)
{
    // A parsed file that begins with a declaration gets it replaced. A document built by
    // writeBuffer begins with its root element, so the declaration is put in front.
    QDomNode first = doc.firstChild();
    if (first.isProcessingInstruction() && first.toProcessingInstruction().target() == QLatin1String("xml"))
        doc.replaceChild(doc.createProcessingInstruction(QStringLiteral("xml"), kDeclaration), first);
    else
        doc.insertBefore(doc.createProcessingInstruction(QStringLiteral("xml"), kDeclaration), first);
    return doc.toString(1);
}

// The result is a handle into the tree of doc, so changes made through it are there when doc is
// serialised. It is null when the root has no such child; look-ups on a null element give null or
// empty results and can be chained without a test. The root's own name is not checked.
QDomElement configurationOf(const QDomDocument &doc)
{
    return doc.documentElement().firstChildElement(QString::fromLatin1(kConfigElement));
}

} // namespace

// The order of steps matters: the folders must be known before the default table takes them in,
// and the table must be complete before a file is created or extended from it. With noWriteAccess
// the work ends after the defaults, so an existing file is not read either.
ConfigFile::ConfigFile(const char *programPath, bool noWriteAccess)
    : noWriteAccess(noWriteAccess), qtToolsInterface(CreateQtToolsWrapper()), programPath(programPath)
{
    // An empty XDG_CONFIG_HOME counts as unset, as the XDG rules say; an empty HOME is
    // still taken at its word.
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    const char *home = std::getenv("HOME");
    // XDG_CONFIG_HOME set to /srv/cfg leads to /srv/cfg/.tavolex/config.xml. With that unset and
    // HOME empty, the file is /.tavolex/config.xml.
    const char *base = (xdg && *xdg) ? xdg : home;
    if (base) {
        configFileName = std::string(base) + "/.tavolex/";
        logDir = configFileName + "log-files/";
        dataDir = configFileName + "data/";
        cacheDir = configFileName + "cache/";
        // The base folder comes first, because mkdir creates only the last part of a path. On
        // later starts the folders exist and the calls change nothing.
        for (const std::string *dir : {&configFileName, &logDir, &dataDir, &cacheDir})
            ::mkdir(dir->c_str(), 0711);
    }

    buildDefaultTable();
    // From here on each key has a value whatever happens to the file; fillBuffer replaces those
    // that the file holds.
    valueBuffer = defaultTable;
    // Leaves before the file name is appended, so in this mode configFileName stays the path of
    // the folder.
    if (noWriteAccess)
        return;

    configFileName += "config.xml";

    QDomDocument doc;
    bool unreadable = false;
    if (!loadDocument(doc, &unreadable)) {
        // Both a missing and an unreadable file lead to a new one, but the unreadable one is moved
        // aside first.
        if (unreadable)
            keepUnreadableFile();
        // Tells what was found at the start. Writing the new file does not change it, so
        // getConfigState can still report that there was none.
        configState = configStateNonexistent;
        updateConfig(configStateNonexistent);
    } else {
        QDomElement config = configurationOf(doc);
        bool ok = false;
        int revision = config.firstChildElement(QStringLiteral("ConfigRevision"))
                           .attribute(QStringLiteral("value"))
                           .toInt(&ok, 10);
        // A missing or non-numeric revision counts as 0, so such a file is treated as older than
        // any positive currentRevision.
        if (!ok)
            revision = 0;

        QDomElement appDataDir = config.firstChildElement(QStringLiteral("AppDataDir"));
        const QString currentDataPath = qs(dataPath());
        // The data path is worked out anew at each start, so a differing stored one is corrected
        // even when the revision is current. This must be on disk before fillBuffer, which loads
        // the file again. A missing element is not added here.
        if (!appDataDir.isNull() && appDataDir.attribute(QStringLiteral("value")) != currentDataPath) {
            appDataDir.setAttribute(QStringLiteral("value"), currentDataPath);
            writeConfigDocument(serialise(doc));
        }

        // A file with the same or a higher revision gets no new keys and keeps its number.
        if (revision < currentRevision) {
            configState = configStateOld;
            updateConfig(configStateOld);
        }
    }

    // Reads back from disk whichever branch ran. If no file could be created, this load fails too
    // and the defaults stay in place. The name check comes last because it judges the loaded
    // values.
    fillBuffer();
    checkAndCorrectBuffer();
}

ConfigFile::~ConfigFile() = default;

// Copies the built-in keys and then fills in the values that are known only at run time. It uses
// the folder paths and qtToolsInterface, so those must be set before the call.
void ConfigFile::buildDefaultTable()
{
    defaultTable.clear();
    defaultTable.reserve(sizeof(kDefaultKeys) / sizeof(kDefaultKeys[0]));
    for (const DefaultKey &key : kDefaultKeys)
        defaultTable.push_back(ConfigEntry{key.name, key.type, key.value, {}});

    auto setDefault = [this](const char *name, const std::string &value) {
        for (ConfigEntry &entry : defaultTable)
            if (entry.name == name)
                entry.value = value;
    };
    // Replaces the number in the built-in table, so that a newly written file carries the current
    // revision and is not taken for an old one at the next start.
    setDefault("ConfigRevision", std::to_string(currentRevision));
    setDefault("AppDataDir", dataPath());
    setDefault("Language", qtToolsInterface->getDefaultLanguage());
    setDefault("LogDir", logDir);
    setDefault("UserDataDir", dataDir);
    setDefault("CacheDir", cacheDir);
}

std::string ConfigFile::dataPath() const
{
    return qtToolsInterface->getDataPathStdString(programPath);
}

// Parses the file into doc. On failure the optional flag tells a file that exists but cannot be
// opened or parsed from one that is absent; callers that do not need the difference pass nullptr.
bool ConfigFile::loadDocument(QDomDocument &doc, bool *existedButUnreadable) const
{
    const QString path = QString::fromLocal8Bit(configFileName.c_str());
    QFile file(path);
    if (existedButUnreadable)
        *existedButUnreadable = false;
    if (!file.open(QIODevice::ReadOnly)) {
        // Opening fails for a missing file as well as for one without read permission, so
        // existence is checked separately.
        if (existedButUnreadable)
            *existedButUnreadable = QFileInfo::exists(path);
        return false;
    }
    if (!doc.setContent(&file)) {
        if (existedButUnreadable)
            *existedButUnreadable = true;
        return false;
    }
    return true;
}

// A file that cannot be read is not thrown away: the user may still rescue it.
void ConfigFile::keepUnreadableFile() const
{
    // The rename replaces an earlier .bad file, so just the latest one is kept. Once it has
    // succeeded, writeBuffer finds no file and starts a new document.
    const std::string kept = configFileName + ".bad";
    if (std::rename(configFileName.c_str(), kept.c_str()) == 0)
        internal_log_err("Config file '" + configFileName + "' could not be read; it was kept as '" + kept +
                         "' and a new one is written.\n");
    else
        internal_log_err("Config file '" + configFileName + "' could not be read and could not be kept as '" +
                         kept + "' (" + std::strerror(errno) + ").\n");
}

// Creates, leaves alone or extends the file, depending on the state passed in. An old file keeps
// the values it has, apart from the revision and the data path. Afterwards the caller has to run
// fillBuffer to get the result into memory.
void ConfigFile::updateConfig(ConfigState state)
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    switch (state) {
    case configStateNonexistent:
        writeBuffer();
        break;
    case configStateOk:
        break;
    case configStateOld: {
        QDomDocument doc;
        if (!loadDocument(doc, nullptr)) {
            internal_log_err("Cannot update config file: Unable to load configuration.\n");
            return;
        }
        QDomElement config = configurationOf(doc);
        // Well-formed XML without the element is left unchanged. fillBuffer then finds none of the
        // keys, and the defaults stay in use.
        if (config.isNull()) {
            internal_log_err("Cannot update config file: no Configuration element found.\n");
            return;
        }
        // Overwrites the key if the file has it and adds it otherwise, unlike the loop below,
        // which adds only.
        auto setElementValue = [&doc, &config](const QString &tag, const QString &value) {
            QDomElement element = config.firstChildElement(tag);
            if (element.isNull()) {
                element = doc.createElement(tag);
                config.appendChild(element);
            }
            element.setAttribute(QStringLiteral("value"), xmlSafe(value));
        };
        setElementValue(QStringLiteral("ConfigRevision"), QString::number(currentRevision));
        setElementValue(QStringLiteral("AppDataDir"), qs(qtToolsInterface->stringToUtf8(dataPath())));

        for (const ConfigEntry &entry : defaultTable) {
            const QString tag = qs(entry.name);
            // Keys already present are passed over, which keeps the user's choices. A file with
            // StartCash 8000 but no AndroidUiScalePercent keeps the 8000 and gains the other key
            // with 0.
            if (!config.firstChildElement(tag).isNull())
                continue;
            QDomElement element = doc.createElement(tag);
            config.appendChild(element);
            element.setAttribute(QStringLiteral("value"), xmlSafe(qs(entry.value)));
            if (isListType(entry.type)) {
                element.setAttribute(QStringLiteral("type"), QStringLiteral("list"));
                for (const std::string &item : entry.items) {
                    // The tag comes from the default table, whose list keys hold valid names, so
                    // it needs no check as in writeBuffer.
                    QDomElement child = doc.createElement(qs(entry.value));
                    child.setAttribute(QStringLiteral("value"), xmlSafe(qs(item)));
                    element.appendChild(child);
                }
            }
        }
        writeConfigDocument(serialise(doc));
        break;
    }
    }
}

// Copies the file's values over those in the buffer. When the file cannot be loaded, or lacks a
// key, the buffer keeps what it had, which during construction is the default.
void ConfigFile::fillBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    QDomDocument doc;
    if (!loadDocument(doc, nullptr))
        return;
    const QDomElement config = configurationOf(doc);
    for (size_t i = 0; i < valueBuffer.size(); ++i) {
        const QDomElement element = config.firstChildElement(qs(defaultTable[i].name));
        if (element.isNull()) {
            internal_log_err("Could not find the root element in the config file!\n");
            continue;
        }
        ConfigEntry &entry = valueBuffer[i];
        // An element without a value attribute reads as empty and replaces the default; for a
        // number key readConfigInt then returns 0.
        entry.value = utf8(element.attribute(QStringLiteral("value")));
        // Decided by the attribute in the file, not by the key's type. The old items are cleared
        // first, so loading again does not append. Children count whatever their tag is; just
        // their value attribute is read.
        if (element.attribute(QStringLiteral("type")) == QLatin1String("list")) {
            entry.items.clear();
            for (QDomElement item = element.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
                entry.items.push_back(utf8(item.attribute(QStringLiteral("value"))));
        }
    }
}

void ConfigFile::checkAndCorrectBuffer()
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    checkAndCorrectPlayerNames();
}

// The player and the nine opponents need ten different, non-empty names; otherwise all ten are
// reset, not just the clashing ones. The new names stay in memory until the next writeBuffer.
void ConfigFile::checkAndCorrectPlayerNames()
{
    std::set<std::string> names;
    bool anyEmpty = false;
    auto collect = [&](const std::string &key) {
        std::string name = readConfigString(key);
        anyEmpty = anyEmpty || name.empty();
        names.insert(name);
    };
    collect("MyName");
    for (int n = 1; n <= 9; ++n)
        collect("Opponent" + std::to_string(n) + "Name");
    // The set drops duplicates: with MyName and Opponent3Name both "Player 3" it holds nine names,
    // and the reset follows. An empty name counts as an entry of the set, hence the separate flag.
    if (names.size() == 10 && !anyEmpty)
        return;
    writeConfigString("MyName", "Human Player");
    for (int n = 1; n <= 9; ++n)
        writeConfigString("Opponent" + std::to_string(n) + "Name", "Player " + std::to_string(n));
}

// An unknown key gives an empty string, just like a key whose value is empty. For a list key this
// returns the tag of its items; the items come from the list readers.
std::string ConfigFile::readConfigString(std::string varName) const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    std::string result;
    for (const ConfigEntry &entry : valueBuffer)
        if (entry.name == varName)
            result = entry.value;
    return result;
}

// Returns 0 for an unknown key and for text without a leading number, so a caller cannot tell
// these from a stored 0.
int ConfigFile::readConfigInt(std::string varName) const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    int result = 0;
    for (const ConfigEntry &entry : valueBuffer)
        if (entry.name == varName)
            result = toInt(entry.value);
    return result;
}

// An item without a number becomes 0 and is not dropped, so the list keeps its length. An unknown
// key gives an empty list.
std::list<int> ConfigFile::readConfigIntList(std::string varName) const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    std::list<int> result;
    for (const ConfigEntry &entry : valueBuffer) {
        if (entry.name != varName)
            continue;
        result.clear();
        for (const std::string &item : entry.items)
            result.push_back(toInt(item));
    }
    return result;
}

// Returns a copy, which the caller can go through without holding the lock.
std::list<std::string> ConfigFile::readConfigStringList(std::string varName) const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    std::list<std::string> result;
    for (const ConfigEntry &entry : valueBuffer)
        if (entry.name == varName)
            result = entry.items;
    return result;
}

// Stores the number as the decimal text that toInt reads back. Locking is left to
// writeConfigString.
void ConfigFile::writeConfigInt(std::string varName, int varCont)
{
    writeConfigString(std::move(varName), std::to_string(varCont));
}

// Changes the table in memory only. An unknown key is ignored, so a key has to be in kDefaultKeys
// before it can be stored. Used on a list key, this would change the tag of the items and not the
// items.
void ConfigFile::writeConfigString(std::string varName, std::string varCont)
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    for (ConfigEntry &entry : valueBuffer)
        if (entry.name == varName)
            entry.value = varCont;
}

// The conversion touches only local data, so the lock is first taken in writeConfigStringList.
void ConfigFile::writeConfigIntList(std::string varName, std::list<int> varCont)
{
    std::list<std::string> items;
    for (int value : varCont)
        items.push_back(std::to_string(value));
    writeConfigStringList(std::move(varName), std::move(items));
}

// Replaces the whole list and leaves value alone, since that names the item elements in the file.
void ConfigFile::writeConfigStringList(std::string varName, std::list<std::string> varCont)
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    for (ConfigEntry &entry : valueBuffer)
        if (entry.name == varName)
            entry.items = varCont;
}

// Merges the table into the file instead of writing it from scratch: elements under Configuration
// that the table does not know survive, and known ones keep their place.
void ConfigFile::writeBuffer() const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    // Besides the flag's own meaning, configFileName holds only the folder's path in this mode.
    if (noWriteAccess)
        return;

    QDomDocument doc;
    bool unreadable = false;
    QDomElement config;
    if (loadDocument(doc, &unreadable))
        config = configurationOf(doc);
    else if (unreadable)
        keepUnreadableFile();
    // True without a usable file, and also for a parsed file that has no Configuration element;
    // both start again with an empty document.
    if (config.isNull()) {
        doc = QDomDocument();
        QDomElement root = doc.createElement(QStringLiteral("Tavolex"));
        doc.appendChild(root);
        config = doc.createElement(QString::fromLatin1(kConfigElement));
        root.appendChild(config);
    }

    for (size_t i = 0; i < valueBuffer.size(); ++i) {
        const ConfigEntry &entry = valueBuffer[i];
        const QString tag = qs(entry.name);
        QDomElement element = config.firstChildElement(tag);
        if (element.isNull()) {
            element = doc.createElement(tag);
            config.appendChild(element);
        }
        element.setAttribute(QStringLiteral("value"), xmlSafe(qs(entry.value)));
        if (!isListType(entry.type))
            continue;
        element.setAttribute(QStringLiteral("type"), QStringLiteral("list"));
        // The old items must go first, or each save would add the list once more.
        while (!element.firstChild().isNull())
            element.removeChild(element.firstChild());
        // ManualBlindsList with value Blind and items 20 and 40 gets two Blind children with those
        // values. If value was loaded as empty, the default tag at the same index is used, again
        // Blind.
        QString itemTag = qs(entry.value);
        if (!isXmlName(itemTag))
            itemTag = qs(defaultTable[i].value);
        for (const std::string &item : entry.items) {
            QDomElement child = doc.createElement(itemTag);
            child.setAttribute(QStringLiteral("value"), xmlSafe(qs(item)));
            element.appendChild(child);
        }
    }
    writeConfigDocument(serialise(doc));
}

// Replaced atomically, so that a crash or a full disk never leaves a truncated file;
// passwords live in it, so only its owner may read it.
void ConfigFile::writeConfigDocument(const QString &text) const
{
    // The bytes must be UTF-8 to match the declaration that serialise puts in front.
    const QByteArray bytes = text.toUtf8();
    const int err = writeFileAtomically(configFileName, std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                                        S_IRUSR | S_IWUSR);
    // A failure is logged and goes no further; the values in memory stay as they are.
    if (err != 0)
        internal_log_err("Could not open config file for writing: '" + configFileName + "' (" +
                         std::strerror(err) + ")\n");
}

ConfigState ConfigFile::getConfigState() const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    return configState;
}

// With noWriteAccess this is the folder's path, without config.xml.
std::string ConfigFile::getConfigFileName() const
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    return configFileName;
}

void ConfigFile::deleteConfigFile()
{
    // configFileName is then the folder, which std::remove would delete if it were empty.
    if (noWriteAccess)
        return;
    // The values in memory remain, so a later writeBuffer creates the file again with them.
    std::remove(configFileName.c_str());
}

// Puts back the defaults built at construction, including the folders and language found then, and
// saves them at once. With noWriteAccess only the memory is reset.
void ConfigFile::resetToDefaults()
{
    std::lock_guard<std::recursive_mutex> lock(configMutex);
    valueBuffer = defaultTable;
    writeBuffer();
}
