/*
 * Runs ConfigFile against real files in a config home set up for each test, and compares what its
 * read calls return with what the XML on disk holds. The usual path is to put a file in place or
 * let the constructor write one, change values, call writeBuffer, then parse the file again or
 * build a second ConfigFile to see what survived. The fixture puts HOME back afterwards, so a test
 * may change it. An object built with true as its second argument leaves the file unwritten, so
 * several tests use one as a probe to get the folders before they write a file of their own.
 */
#include "core/configfile.h"

#include "support/tempconfighome.h"

#include <QDomDocument>
#include <QFile>

#include <climits>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The order of the keys is part of the file format.
const char *const kKeyOrder[] = {
    "ConfigRevision", "AppDataDir", "Language", "ShowLeftToolBox", "ShowCountryFlagInAvatar",
    "ShowPingStateInAvatar", "ShowRightToolBox", "ShowFadeOutCardsAnimation", "ShowFlipCardsAnimation",
    "ShowBlindButtons", "ShowPotPercentButtons", "ShowCardsChanceMonitor",
    "DontTranslateInternationalPokerStringsFromStyle", "DisableSplashScreenOnStartup",
    "AccidentallyCallBlocker", "DontHideAvatarsOfIgnored", "DisableEmojiReactions", "DarkMode",
    "AntiPeekMode", "AlternateFKeysUserActionMode", "EnableBetInputFocusSwitch", "FlipsideTux", "FlipsideOwn",
    "FlipsideOwnFile", "GameTableStylesList", "CurrentGameTableStyle", "CardDeckStylesList", "PlayerTooltips",
    "CurrentCardDeckStyle", "LastGameTableStyleDir", "LastCardDeckStyleDir", "LastCardBackStyleDir",
    "QmlGameTableStyle", "QmlCardDeckStyle", "QmlCardBackStyle", "QmlReduceEffects", "PlaySoundEffects",
    "SoundVolume", "PlayGameActions", "PlayLobbyChatNotification", "PlayNetworkGameNotification",
    "PlayBlindRaiseNotification", "NumberOfPlayers", "StartCash", "FirstSmallBlind", "RaiseBlindsAtHands",
    "RaiseBlindsAtMinutes", "RaiseSmallBlindEveryHands", "RaiseSmallBlindEveryMinutes", "AlwaysDoubleBlinds",
    "ManualBlindsOrder", "ManualBlindsList", "AfterMBAlwaysDoubleBlinds", "AfterMBAlwaysRaiseAbout",
    "AfterMBAlwaysRaiseValue", "AfterMBStayAtLastBlind", "GameSpeed", "PauseBetweenHands",
    "ShowGameSettingsDialogOnNewGame", "NetNumberOfPlayers", "NetStartCash", "NetFirstSmallBlind",
    "NetRaiseBlindsAtHands", "NetRaiseBlindsAtMinutes", "NetRaiseSmallBlindEveryHands",
    "NetRaiseSmallBlindEveryMinutes", "NetAlwaysDoubleBlinds", "NetManualBlindsOrder", "NetManualBlindsList",
    "NetAfterMBAlwaysDoubleBlinds", "NetAfterMBAlwaysRaiseAbout", "NetAfterMBAlwaysRaiseValue",
    "NetAfterMBStayAtLastBlind", "NetGameSpeed", "NetDelayBetweenHands", "NetTimeOutPlayerAction",
    "NetAutoLeaveGameAfterFinish", "ServerPassword", "ServerUseIpv6", "ServerUseSctp", "ServerUseTls",
    "ServerUseWebSocket", "ServerUseWebSocketTls", "ServerPort", "ServerWebSocketPort",
    "ServerWebSocketResource", "ServerWebSocketOrigin", "DiscordChatWebhookUrl", "ServerUsePutAvatars",
    "ServerPutAvatarsAddress", "ServerPutAvatarsUser", "ServerPutAvatarsPassword",
    "ServerBruteForceProtection", "ServerMaxSessionsPerAddress", "InternetServerConfigMode", "InternetServerListAddress",
    "InternetServerAddress", "InternetServerPort", "InternetServerUseIpv6", "InternetServerUseSctp",
    "InternetServerUseTls", "UseAvatarServer", "AvatarServerAddress", "UseInternetGamePassword",
    "InternetGamePassword", "InternetGameType", "InternetGameName", "InternetGameAllowSpectators",
    "UseLobbyChat", "UseAdminIRC", "AdminIRCServerAddress", "AdminIRCServerPort", "AdminIRCChannel",
    "AdminIRCChannelPassword", "AdminIRCServerUseIpv6", "AdminIRCServerNick", "UseLobbyIRC",
    "LobbyIRCServerAddress", "LobbyIRCServerPort", "LobbyIRCChannel", "LobbyIRCChannelPassword",
    "LobbyIRCServerUseIpv6", "LobbyIRCServerNick", "UseChatCleaner", "ChatCleanerHostAddress",
    "ChatCleanerPort", "ChatCleanerClientAuth", "ChatCleanerServerAuth", "ChatCleanerUseIpv6", "MyName",
    "MyAvatar", "MyRememberedNameDuringGuestLogin", "Opponent1Name", "Opponent1Avatar", "Opponent2Name",
    "Opponent2Avatar", "Opponent3Name", "Opponent3Avatar", "Opponent4Name", "Opponent4Avatar",
    "Opponent5Name", "Opponent5Avatar", "Opponent6Name", "Opponent6Avatar", "Opponent7Name",
    "Opponent7Avatar", "Opponent8Name", "Opponent8Avatar", "Opponent9Name", "Opponent9Avatar", "LogOnOff",
    "LogDir", "LogStoreDuration", "LogInterval", "UserDataDir", "CacheDir", "CLA_NoWriteAccess",
    "DisableBackToLobbyWarning", "DlgGameLobbyGameListSortingSection", "DlgGameLobbyGameListSortingOrder",
    "DlgGameLobbyGameListFilterIndex", "DlgGameLobbyNickListSortFilterIndex", "GameTableFullScreenSave",
    "GameTableHeightSave", "GameTableWidthSave", "InternetLoginMode", "InternetLoginPassword",
    "InternetSavePassword", "IfInfoMessageShowList", "PlayerIgnoreList", "DBServerAddress", "DBServerUser",
    "DBServerPassword", "DBServerDatabaseName", "DBServerEncryptionKey", "GameNameBadWordList",
    "ServerRestrictGuestLogin", "ServerLimitRankNum", "ServerLimitRankPeriod", "AndroidUiScalePercent",
};


// Each list key with the tag of its items. The file keeps that tag in the list element's value
// attribute, so for a list this attribute is not a setting. PlayerTooltips has the same word for
// both.
const char *const kListKeys[][2] = {
    {"GameTableStylesList", "GameTableStyles"}, {"CardDeckStylesList", "CardDeckStyles"},
    {"PlayerTooltips", "PlayerTooltips"},       {"ManualBlindsList", "Blind"},
    {"NetManualBlindsList", "NetBlind"},        {"IfInfoMessageShowList", "Msg"},
    {"PlayerIgnoreList", "Player"},             {"GameNameBadWordList", "Regex"},
};

// Binary, so that comparisons see the exact bytes. A file that cannot be opened reads as an empty
// string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // An empty file inserts no characters, which sets failbit on ss, but str() still gives the
    // empty string that the test of broken files compares with.
    ss << in.rdbuf();
    return ss.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are there for a
// ConfigFile built on the next line.
void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// Gives a null element when the root or its Configuration child is absent. Qt answers calls on a
// null element with empty results, so a wrong file shows up as a failed comparison, not as a
// crash.
QDomElement configurationOf(const QDomDocument &doc)
{
    return doc.documentElement().firstChildElement("Configuration");
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failure the
// caller gets an empty document, and its own checks fail too.
QDomDocument parse(const std::string &path)
{
    QDomDocument doc;
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    EXPECT_TRUE(doc.setContent(&file)) << path;
    return doc;
}

// Direct child elements in document order; text and comments between them are skipped, and so is
// anything nested deeper.
std::vector<std::string> childTags(const QDomElement &parent)
{
    std::vector<std::string> tags;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.push_back(e.tagName().toStdString());
    return tags;
}

// A missing element and an empty value both give "", so a test for a key's absence has to ask
// isNull on the element instead.
std::string valueOf(const QDomElement &config, const char *key)
{
    return config.firstChildElement(key).attribute("value").toStdString();
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's 0100600 compares as 0600. If stat fails, the zeroed struct makes this return 0.
unsigned modeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    explicit EnvGuard(const char *name) : m_name(name)
    {
        // The value is copied, since a later setenv may invalidate the pointer getenv returned.
        if (const char *v = std::getenv(name))
            m_old = v, m_had = true;
    }
    ~EnvGuard()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Kept as a pointer, so the name must outlive the guard; the fixture passes a literal.
    const char *m_name;
    std::string m_old;
    // Tells a variable set to the empty string from one not set at all: the first is put back
    // empty, the second is removed again.
    bool m_had = false;
};

// A small file of an older revision, as an earlier program version left it.
std::string oldFile(const std::string &revisionElement, const std::string &extra = "")
{
    // Holds one instance of each thing an upgrade could damage: a data folder that is wrong here,
    // a value that is not the default (1234), a list with one item under a foreign tag, an unknown
    // key, and an element outside Configuration. Configuration has four children plus the revision
    // element, if given; three of the four are known keys.
    return "<?xml version=\"1.0\" encoding='utf-8'?>\n<Tavolex>\n <Configuration>\n" + revisionElement +
           "  <AppDataDir value=\"/somewhere/else/data/\"/>\n"
           "  <NetStartCash value=\"1234\"/>\n"
           "  <PlayerIgnoreList value=\"Player\" type=\"list\">\n"
           "   <Player value=\"alice\"/>\n   <Someone value=\"bob\"/>\n  </PlayerIgnoreList>\n" +
           extra + "  <NotAKey value=\"kept\"/>\n </Configuration>\n <Extra foo=\"bar\"/>\n</Tavolex>\n";
}

class ConfigFileTest : public ::testing::Test
{
protected:
    TempConfigHome home;
    // Reads HOME when the test object is made and restores it when that object goes, even if the
    // test stopped at a failed ASSERT.
    EnvGuard homeGuard{"HOME"};
};

TEST_F(ConfigFileTest, FirstStartWritesEveryKeyInOrderWithDefaults)
{
    // The constructor alone creates the folders and writes the file; nothing here calls
    // writeBuffer.
    ConfigFile config("tavolex", false);
    EXPECT_EQ(config.getConfigState(), configStateNonexistent);
    EXPECT_EQ(config.getConfigFileName(), home.configFile());

    // 0711 lets other users pass through a folder without listing it, while 0600 below keeps the
    // file, which holds passwords, to its owner.
    for (const char *dir : {"", "log-files/", "data/", "cache/"})
        EXPECT_EQ(modeOf(home.configDir() + dir), 0711u) << dir;
    EXPECT_EQ(modeOf(home.configFile()), 0600u);

    const std::string raw = readFile(home.configFile());
    // rfind with position 0 can match only at the start, so this is a starts-with test. It looks
    // at the raw text because the quote style of the declaration is lost once the file is parsed.
    EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding='utf-8'?>\n<Tavolex>\n <Configuration>\n", 0), 0u) << raw;

    const QDomDocument doc = parse(home.configFile());
    EXPECT_EQ(doc.documentElement().tagName(), "Tavolex");
    const QDomElement conf = configurationOf(doc);
    const std::vector<std::string> expected(std::begin(kKeyOrder), std::end(kKeyOrder));
    // A new key changes this number, kKeyOrder, and the 180 and 181 counted in the tests below.
    // Asserting it first keeps an edited table from passing unnoticed.
    ASSERT_EQ(expected.size(), 180u);
    // Comparing whole vectors catches a missing key, an extra one and a wrong order alike.
    EXPECT_EQ(childTags(conf), expected);

    EXPECT_EQ(valueOf(conf, "ConfigRevision"), "109");
    EXPECT_EQ(valueOf(conf, "AndroidUiScalePercent"), "0");
    // This path is not under the config folder's expected names, so only its form is checked: it
    // has a data folder in it and ends in a slash.
    const std::string dataPath = valueOf(conf, "AppDataDir");
    EXPECT_EQ(dataPath.back(), '/');
    EXPECT_NE(dataPath.find("/data/"), std::string::npos);
    EXPECT_EQ(valueOf(conf, "LogDir"), home.configDir() + "log-files/");
    EXPECT_EQ(valueOf(conf, "UserDataDir"), home.configDir() + "data/");
    EXPECT_EQ(valueOf(conf, "CacheDir"), home.configDir() + "cache/");
    EXPECT_EQ(config.readConfigString("AppDataDir"), dataPath);

    // A fresh list is written with its item tag and type but without items, and reads back as
    // empty: the tag in the value attribute must not be taken for an item.
    for (const auto &list : kListKeys) {
        const QDomElement e = conf.firstChildElement(list[0]);
        EXPECT_EQ(e.attribute("value").toStdString(), list[1]) << list[0];
        EXPECT_EQ(e.attribute("type"), "list") << list[0];
        EXPECT_FALSE(e.hasChildNodes()) << list[0];
    }
    EXPECT_TRUE(config.readConfigIntList("ManualBlindsList").empty());
    EXPECT_TRUE(config.readConfigStringList("PlayerIgnoreList").empty());

    const std::pair<const char *, int> ints[] = {
        {"StartCash", 5000}, {"NetStartCash", 3000}, {"ServerPort", 7234}, {"InternetServerPort", 7234},
        {"ServerWebSocketPort", 7233}, {"GameTableHeightSave", 621}, {"GameTableWidthSave", 1024},
        {"DarkMode", 2}, {"SoundVolume", 8}, {"NetDelayBetweenHands", 7}, {"NetTimeOutPlayerAction", 20},
        {"ChatCleanerPort", 4327}, {"ServerLimitRankNum", 4}, {"ServerLimitRankPeriod", 60},
        {"ServerBruteForceProtection", 1}, {"ServerMaxSessionsPerAddress", 64}, {"LogInterval", 1},
        {"LogStoreDuration", 2},
    };
    for (const auto &[key, value] : ints)
        EXPECT_EQ(config.readConfigInt(key), value) << key;
    // StartCash is in both tables on purpose: the same setting can be read as a number or as text.
    const std::pair<const char *, const char *> strings[] = {
        {"StartCash", "5000"}, {"MyName", "Human Player"}, {"Opponent5Name", "Player 5"},
        {"InternetGameName", "My Online Game"}, {"AdminIRCServerNick", "Tavolex_Admin"},
        {"LobbyIRCChannel", "#tavolex-lobby"}, {"DBServerAddress", "127.0.0.1"}, {"DBServerUser", "tavolex"},
        {"QmlCardBackStyle", "default"}, {"ChatCleanerHostAddress", "localhost"}, {"ServerPassword", ""},
    };
    for (const auto &[key, value] : strings)
        EXPECT_EQ(config.readConfigString(key), value) << key;
    EXPECT_EQ(config.readConfigInt("AdminIRCServerNick"), 0); // typed int, holds text
    // Only the end of the address is checked, so the host may change without breaking the test.
    EXPECT_NE(config.readConfigString("InternetServerListAddress").find("/serverlist.xml.z"), std::string::npos);

    // A second start finds a current file and changes nothing, and a save of the parsed
    // file writes the same bytes.
    ConfigFile again("tavolex", false);
    EXPECT_EQ(again.getConfigState(), configStateOk);
    EXPECT_EQ(readFile(home.configFile()), raw);
    again.writeBuffer();
    EXPECT_EQ(readFile(home.configFile()), raw);
}

// An upgrade must be additive: it fills in what the table has and the file lacks, and leaves user
// values and unknown elements alone, apart from the revision and the data folder.
TEST_F(ConfigFileTest, OlderFileGainsMissingKeysAndKeepsEverythingElse)
{
    ConfigFile probe("tavolex", true); // the folders exist now, no file yet
    std::string old = oldFile("  <ConfigRevision value=\"107\"/>\n");
    // Swaps the first line for a declaration with other quotes and an upper-case encoding. find
    // gives the length of that line, so its newline stays. The header check below then shows that
    // the upgrade writes its own declaration and does not copy the old one.
    old.replace(0, old.find('\n'), "<?xml version='1.0' encoding=\"UTF-8\"?>");
    writeFile(home.configFile(), old);

    ConfigFile config("tavolex", false);
    // The state tells how the file was found, so it stays old although the constructor has
    // upgraded the file by now.
    EXPECT_EQ(config.getConfigState(), configStateOld);
    EXPECT_EQ(readFile(home.configFile()).rfind("<?xml version=\"1.0\" encoding='utf-8'?>\n<Tavolex>\n", 0), 0u);
    EXPECT_EQ(config.readConfigInt("NetStartCash"), 1234);
    EXPECT_EQ(config.readConfigInt("StartCash"), 5000);
    // Items are read whatever their tag: bob sits in a Someone element and still counts.
    EXPECT_EQ(config.readConfigStringList("PlayerIgnoreList"), (std::list<std::string>{"alice", "bob"}));

    const QDomDocument doc = parse(home.configFile());
    const QDomElement conf = configurationOf(doc);
    const std::vector<std::string> tags = childTags(conf);
    // 180 table keys and NotAKey make 181. Four table keys were there, so 176 are appended to the
    // five existing elements. It is an ASSERT because the lines below index into tags.
    ASSERT_EQ(tags.size(), 181u);
    // The elements already there keep their place; the missing ones follow in table order.
    const std::vector<std::string> head(tags.begin(), tags.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"ConfigRevision", "AppDataDir", "NetStartCash", "PlayerIgnoreList",
                                              "NotAKey"}));
    // The third key of the table, and the first that the old file lacks.
    EXPECT_EQ(tags[5], "Language");
    EXPECT_EQ(tags.back(), "AndroidUiScalePercent");
    EXPECT_EQ(valueOf(conf, "ConfigRevision"), "109");
    EXPECT_EQ(valueOf(conf, "AppDataDir"), config.readConfigString("AppDataDir"));
    // The old folder may belong to another installation, so this one known key is overwritten
    // during the upgrade, unlike NetStartCash.
    EXPECT_NE(valueOf(conf, "AppDataDir"), "/somewhere/else/data/");
    EXPECT_EQ(valueOf(conf, "NotAKey"), "kept");
    // Extra is a sibling of Configuration, so the document around the settings must survive too.
    EXPECT_FALSE(doc.documentElement().firstChildElement("Extra").isNull());
    // The upgrade does not rewrite existing list items.
    EXPECT_EQ(childTags(conf.firstChildElement("PlayerIgnoreList")), (std::vector<std::string>{"Player", "Someone"}));

    // The next save rewrites the items under the item element name and still keeps the rest.
    config.writeConfigInt("StartCash", 777);
    config.writeBuffer();
    const QDomElement saved = configurationOf(parse(home.configFile()));
    // Someone has become Player: a save builds the items anew from memory, where the foreign tag
    // is not kept.
    EXPECT_EQ(childTags(saved.firstChildElement("PlayerIgnoreList")), (std::vector<std::string>{"Player", "Player"}));
    EXPECT_EQ(valueOf(saved, "NotAKey"), "kept");
    EXPECT_EQ(valueOf(saved, "StartCash"), "777");
}

TEST_F(ConfigFileTest, RevisionDecidesWhetherToUpgrade)
{
    struct Case {
        const char *revisionElement;
        ConfigState state;
    };
    // A revision above the current 109 counts as current, so a file from a newer program is not
    // upgraded. Text that is no number and a missing element both count as old.
    const Case cases[] = {
        {"  <ConfigRevision value=\"250\"/>\n", configStateOk},
        {"  <ConfigRevision value=\"109\"/>\n", configStateOk},
        {"  <ConfigRevision value=\"abc\"/>\n", configStateOld},
        {"", configStateOld},
    };
    ConfigFile probe("tavolex", true);
    for (const Case &c : cases) {
        // Overwrites what the previous round left, so each case starts from its own file.
        writeFile(home.configFile(), oldFile(c.revisionElement));
        ConfigFile config("tavolex", false);
        EXPECT_EQ(config.getConfigState(), c.state) << c.revisionElement;
        const QDomElement conf = configurationOf(parse(home.configFile()));
        if (c.state == configStateOk) {
            // Four elements from oldFile and the revision element.
            EXPECT_EQ(childTags(conf).size(), 5u) << "a current file gains no keys";
            // The file has no StartCash and gains none, yet the read gives the default: defaults
            // fill the memory even where the file is left as it is.
            EXPECT_EQ(config.readConfigInt("StartCash"), 5000);
        } else {
            // The count is the same with and without a revision element at the start, because a
            // missing one is added like other missing keys.
            EXPECT_EQ(childTags(conf).size(), 181u);
            EXPECT_EQ(valueOf(conf, "ConfigRevision"), "109");
        }
        // Every start corrects the data folder.
        EXPECT_EQ(valueOf(conf, "AppDataDir"), config.readConfigString("AppDataDir"));
    }
}

TEST_F(ConfigFileTest, UnreadableFileIsKeptAsBadBeforeDefaultsAreWritten)
{
    ConfigFile probe("tavolex", true);
    // One text is cut off before its closing tags, the other is empty. Neither parses, and the 9
    // in the first must not be salvaged.
    for (const std::string &broken : {std::string("<Tavolex><Configuration><StartCash value=\"9\"/>"), std::string()}) {
        writeFile(home.configFile(), broken);
        ::testing::internal::CaptureStderr();
        // Built while stderr is captured, because the message comes from the constructor.
        ConfigFile config("tavolex", false);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The same state as on a first start: a file that cannot be parsed counts as no file.
        EXPECT_EQ(config.getConfigState(), configStateNonexistent);
        // The kept copy has the exact old bytes. In the second round a .bad file from the first is
        // already there and must be replaced by the empty one.
        EXPECT_EQ(readFile(home.configFile() + ".bad"), broken);
        EXPECT_NE(err.find("config.xml.bad"), std::string::npos) << err;
        EXPECT_EQ(childTags(configurationOf(parse(home.configFile()))).size(), 180u);
        EXPECT_EQ(config.readConfigInt("StartCash"), 5000);
    }
}

// The file here is well-formed XML with the wrong root, so it parses but offers no settings. It
// counts as old, and defaults serve from memory until a save writes a proper file.
TEST_F(ConfigFileTest, FileWithoutConfigurationIsReplacedAtTheNextSave)
{
    ConfigFile probe("tavolex", true);
    writeFile(home.configFile(), "<?xml version=\"1.0\"?><Other><StartCash value=\"1\"/></Other>");
    ::testing::internal::CaptureStderr();
    ConfigFile config("tavolex", false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(config.getConfigState(), configStateOld);
    EXPECT_NE(err.find("Cannot update config file: no Configuration element found.\n"), std::string::npos);
    EXPECT_NE(err.find("Could not find the root element in the config file!\n"), std::string::npos);
    // The file says 1, but outside a Configuration element, so it is not read.
    EXPECT_EQ(config.readConfigInt("StartCash"), 5000);
    config.writeBuffer();
    const QDomDocument doc = parse(home.configFile());
    EXPECT_EQ(doc.documentElement().tagName(), "Tavolex");
    // 180 and not 181: the save starts a new document and carries over nothing from Other.
    EXPECT_EQ(childTags(configurationOf(doc)).size(), 180u);
}

TEST_F(ConfigFileTest, FolderComesFromXdgThenHome)
{
    // Both set: XDG wins.
    ::setenv("HOME", (home.base() + "/home").c_str(), 1);
    {
        // Built with true, since only the paths matter here and they can be read from memory.
        ConfigFile config("tavolex", true);
        EXPECT_EQ(config.readConfigString("LogDir"), home.configDir() + "log-files/");
    }
    // An empty XDG_CONFIG_HOME counts as unset.
    ::mkdir((home.base() + "/home").c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", "", 1);
    {
        // Built with false this time, so that the file under HOME is really written and its mode
        // can be checked.
        ConfigFile config("tavolex", false);
        EXPECT_EQ(config.getConfigFileName(), home.base() + "/home/.tavolex/config.xml");
        EXPECT_EQ(config.readConfigString("CacheDir"), home.base() + "/home/.tavolex/cache/");
        EXPECT_EQ(modeOf(config.getConfigFileName()), 0600u);
    }
}

TEST_F(ConfigFileTest, WithoutXdgAndHomeTheFileIsInTheWorkingFolder)
{
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    char oldCwd[4096];
    // getcwd gives null if the path does not fit the buffer. The test then stops before it leaves
    // a folder it could not return to.
    ASSERT_NE(::getcwd(oldCwd, sizeof(oldCwd)), nullptr);
    // The file name will be relative, so the test moves into its own folder first; otherwise
    // config.xml would land wherever the tests were started.
    ASSERT_EQ(::chdir(home.base().c_str()), 0);
    {
        ConfigFile config("tavolex", false);
        EXPECT_EQ(config.getConfigFileName(), "config.xml");
        // With no base folder there is nothing to put these three under, so they stay empty and do
        // not become relative paths.
        EXPECT_EQ(config.readConfigString("LogDir"), "");
        EXPECT_EQ(config.readConfigString("UserDataDir"), "");
        EXPECT_EQ(config.readConfigString("CacheDir"), "");
    }
    EXPECT_EQ(childTags(configurationOf(parse(home.base() + "/config.xml"))).size(), 180u);
    struct stat st {};
    EXPECT_NE(::stat((home.base() + "/.tavolex").c_str(), &st), 0) << "no folder is created";
    // Goes back before the fixture ends, so that later tests do not run inside this test's folder.
    // The checks since the first chdir are EXPECTs, so a failure among them does not skip this
    // line.
    ASSERT_EQ(::chdir(oldCwd), 0);
}

TEST_F(ConfigFileTest, DuplicateOrEmptyPlayerNamesAreRepairedInMemoryOnly)
{
    // Ann is already Opponent1's name, so the first pair makes a duplicate; the second makes an
    // empty name.
    const char *damages[][2] = {{"Opponent3Name", "Ann"}, {"Opponent4Name", ""}};
    for (const auto &damage : damages) {
        {
            // The block ends this object's life before the next one reads the file, so the damage
            // can only arrive through the disk.
            ConfigFile config("tavolex", false);
            config.writeConfigString("MyName", "Zoe");
            config.writeConfigString("Opponent1Name", "Ann");
            config.writeConfigString(damage[0], damage[1]);
            config.writeBuffer();
        }
        ConfigFile config("tavolex", false);
        // One bad name resets all ten: Zoe was unique and still gives way to the default.
        EXPECT_EQ(config.readConfigString("MyName"), "Human Player") << damage[0];
        for (int n = 1; n <= 9; ++n)
            EXPECT_EQ(config.readConfigString("Opponent" + std::to_string(n) + "Name"), "Player " + std::to_string(n));
        EXPECT_EQ(valueOf(configurationOf(parse(home.configFile())), "MyName"), "Zoe") << "file keeps the old names";
        // Puts default names back into the file, so the next round and the check after the loop
        // start without damage.
        config.resetToDefaults();
    }
    // Ten distinct names stay.
    {
        ConfigFile config("tavolex", false);
        config.writeConfigString("Opponent9Name", "Nine");
        config.writeBuffer();
    }
    ConfigFile config("tavolex", false);
    EXPECT_EQ(config.readConfigString("Opponent9Name"), "Nine");
}

TEST_F(ConfigFileTest, IntegersReadLikeStreamExtraction)
{
    // Built with true and not saved: the values are written to and read from memory alone.
    ConfigFile config("tavolex", true);
    // Reading skips leading spaces, takes an optional sign and stops at the first character that
    // is no digit, so "12abc" gives 12. Without digits the result is 0. A number beyond the range
    // of int is held at its limit: 99999999999 is more than 2147483647 and gives INT_MAX.
    const std::pair<const char *, int> cases[] = {
        {"12abc", 12}, {" 7", 7}, {"abc", 0}, {"", 0}, {"-42", -42}, {"+5", 5},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
    };
    for (const auto &[text, expected] : cases) {
        config.writeConfigString("StartCash", text);
        EXPECT_EQ(config.readConfigInt("StartCash"), expected) << '"' << text << '"';
    }
    config.writeConfigInt("StartCash", -300);
    EXPECT_EQ(config.readConfigString("StartCash"), "-300");

    // Each item follows the same rules by itself. "x" becomes 0 and keeps its place, so the list
    // does not get shorter.
    config.writeConfigStringList("ManualBlindsList", {"10", "x", "3z", "99999999999"});
    EXPECT_EQ(config.readConfigIntList("ManualBlindsList"), (std::list<int>{10, 0, 3, INT_MAX}));
}

TEST_F(ConfigFileTest, KeysOutsideTheTableReadEmptyAndCannotBeWritten)
{
    ConfigFile config("tavolex", false);
    // Writing an unknown key is ignored without an exception; the reads below show that no entry
    // was made for it either.
    config.writeConfigInt("EngineVersion", 3);
    config.writeConfigString("engineversion", "3");
    config.writeConfigIntList("EngineVersion", {1, 2});
    EXPECT_EQ(config.readConfigInt("EngineVersion"), 0);
    EXPECT_EQ(config.readConfigString("EngineVersion"), "");
    EXPECT_TRUE(config.readConfigIntList("EngineVersion").empty());
    EXPECT_EQ(config.readConfigString("startcash"), "") << "keys are case-sensitive";
    config.writeBuffer();
    // Asks isNull because valueOf would give "" for an element that exists with an empty value as
    // well.
    EXPECT_TRUE(configurationOf(parse(home.configFile())).firstChildElement("EngineVersion").isNull());
}

TEST_F(ConfigFileTest, ListsAreWrittenAsItemChildrenAndReadBack)
{
    {
        ConfigFile config("tavolex", false);
        config.writeConfigIntList("ManualBlindsList", {20, 40});
        // The markup characters and quotes must be escaped inside an attribute, and the last
        // letter takes two bytes in UTF-8, so this checks escaping and encoding together.
        config.writeConfigStringList("PlayerIgnoreList", {"<evil & \"name\">", "zoë"});
        config.writeBuffer();

        const QDomElement conf = configurationOf(parse(home.configFile()));
        const QDomElement blinds = conf.firstChildElement("ManualBlindsList");
        EXPECT_EQ(blinds.attribute("value"), "Blind");
        EXPECT_EQ(blinds.attribute("type"), "list");
        EXPECT_EQ(childTags(blinds), (std::vector<std::string>{"Blind", "Blind"}));
        EXPECT_EQ(blinds.firstChildElement().attribute("value"), "20");
        EXPECT_EQ(blinds.lastChildElement().attribute("value"), "40");

        // Shorter lists replace, never add to, the old items.
        config.writeConfigIntList("ManualBlindsList", {60});
        config.writeBuffer();
    }
    // A new object, so the lists come from the file and not from the memory of the one that wrote
    // them.
    ConfigFile config("tavolex", false);
    EXPECT_EQ(config.readConfigIntList("ManualBlindsList"), (std::list<int>{60}));
    EXPECT_EQ(config.readConfigStringList("PlayerIgnoreList"), (std::list<std::string>{"<evil & \"name\">", "zoë"}));
    EXPECT_EQ(config.readConfigStringList("StartCash"), std::list<std::string>()) << "single values have no items";
}

TEST_F(ConfigFileTest, TextsThatXmlCannotHoldNeverBreakTheFile)
{
    {
        ConfigFile config("tavolex", false);
        // XML 1.0 has no way to write these control characters, not even as references. They are
        // dropped, as the "badname" read below shows.
        config.writeConfigString("MyName", std::string("bad\x01name\x1f"));
        // Two literals, because a hex escape takes every hex digit that follows: "\x02b" would be
        // the single character 0x2b, a plus sign.
        config.writeConfigStringList("PlayerIgnoreList", {std::string("a\x02") + "b"});
        // A list's value attribute names its items' elements, and a text with spaces cannot be an
        // element name. The save must still write Player as the tag, or the file would no longer
        // parse.
        config.writeConfigString("PlayerIgnoreList", "not a tag");
        // Newline and tab are allowed in XML, but attribute normalization turns raw ones into
        // spaces, so they survive a standard reader only when written as character references.
        config.writeConfigString("InternetGameName", "line\nbreak\ttab");
        config.writeBuffer();
    }
    ConfigFile config("tavolex", false);
    EXPECT_EQ(config.getConfigState(), configStateOk);
    EXPECT_EQ(config.readConfigString("MyName"), "badname");
    EXPECT_EQ(config.readConfigString("InternetGameName"), "line\nbreak\ttab");
    EXPECT_EQ(config.readConfigStringList("PlayerIgnoreList"), (std::list<std::string>{"ab"}));
    const QDomElement list = configurationOf(parse(home.configFile())).firstChildElement("PlayerIgnoreList");
    EXPECT_EQ(childTags(list), (std::vector<std::string>{"Player"}));
}

TEST_F(ConfigFileTest, DeleteThenWriteMakesANewFileAndResetRestoresDefaults)
{
    ConfigFile config("tavolex", false);
    config.writeConfigInt("StartCash", 100);
    // Removes the file and leaves the values in memory, so the next save writes a new file with
    // the changed 100 and not the default.
    config.deleteConfigFile();
    EXPECT_FALSE(std::ifstream(home.configFile()).good());
    EXPECT_EQ(config.readConfigInt("StartCash"), 100);
    config.writeBuffer();
    EXPECT_EQ(valueOf(configurationOf(parse(home.configFile())), "StartCash"), "100");

    // Unlike the single writes, this reaches the disk without a call to writeBuffer.
    config.resetToDefaults();
    EXPECT_EQ(config.readConfigInt("StartCash"), 5000);
    EXPECT_EQ(valueOf(configurationOf(parse(home.configFile())), "StartCash"), "5000");
}

TEST_F(ConfigFileTest, SaveReplacesTheFileWholeAndPrivately)
{
    ConfigFile config("tavolex", false);
    ::chmod(home.configFile().c_str(), 0644);
    config.writeConfigString("ServerPassword", "secret");
    config.writeBuffer();
    // The file was opened up to 0644 just before. A save must not carry that mode over, since the
    // file now holds a password.
    EXPECT_EQ(modeOf(home.configFile()), 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    // Counts regular files only, so the log, data and cache folders do not matter; the one left is
    // config.xml.
    for (const auto &e : std::filesystem::directory_iterator(home.configDir()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST_F(ConfigFileTest, UnwritableFolderIsReportedAndValuesStayInMemory)
{
    // A regular file in the folder's place makes creating anything below it fail even for root,
    // whom mere permissions would not stop.
    const std::string blocker = home.base() + "/blocker";
    writeFile(blocker, "a file where the folder should be");
    ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // The constructor cannot write its defaults here, but it must still leave an object that works
    // from memory.
    ConfigFile config("tavolex", false);
    config.writeConfigInt("StartCash", 42);
    config.writeBuffer();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The text is matched up to the opening bracket; the reason given after it is left open.
    EXPECT_NE(err.find("Could not open config file for writing: '" + blocker + "/.tavolex/config.xml' ("),
              std::string::npos)
        << err;
    EXPECT_EQ(config.readConfigInt("StartCash"), 42);
    EXPECT_EQ(config.getConfigState(), configStateNonexistent);
}

// Three threads share one ConfigFile and save it at the same time, each save writing the values of
// all three. A save that put an older state over a newer one could leave a number below 30 in the
// file.
TEST_F(ConfigFileTest, ConcurrentWritersNeverLoseTheFile)
{
    ConfigFile config("tavolex", false);
    const char *keys[] = {"StartCash", "NetStartCash", "SoundVolume"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it while the threads run. config and
        // keys are captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([&config, &keys, t] {
            for (int i = 1; i <= 30; ++i) {
                // Each thread writes a key of its own, so the final value is 30 whatever the
                // order. The read after the save takes the next thread's key, so reads also meet
                // writes in progress.
                config.writeConfigInt(keys[t], i);
                config.writeBuffer();
                (void)config.readConfigInt(keys[(t + 1) % 3]);
            }
        });
    }
    // A thread object destroyed before it is joined would end the program, and the file may be
    // judged only once all saves are done.
    for (auto &th : threads)
        th.join();
    // Reads the file afresh: the shared object would show 30 from memory even if the disk had lost
    // it.
    ConfigFile reread("tavolex", false);
    EXPECT_EQ(reread.getConfigState(), configStateOk);
    for (const char *key : keys)
        EXPECT_EQ(reread.readConfigInt(key), 30) << key;
}

} // namespace
