#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <string>

class ConfigFile;
class guiLog;
class QIcon;
class QPixmap;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class manualBlindsOrderDialogImpl;
class selectAvatarDialogImpl;
namespace Ui {
class settingsDialog;
}

// The settings window: nine pages that load every hand-editable configuration key when the
// dialog opens (prepareDialog) and check and store them on OK (isAccepted). A failed check
// keeps the dialog open; the blocks that passed are stored and written all the same.
class settingsDialogImpl : public QDialog
{
    Q_OBJECT
public:
    // Item data roles of the style list rows: the style file's path, and 1 for a style the
    // user added (0 for a built-in one).
    static constexpr int StylePathRole = 15;
    static constexpr int StyleUserAddedRole = 16;
    static constexpr int SeatCount = 10;
    // A style file read by the reader of its kind (defined with the style lists).
    struct StyleProbe;

    settingsDialogImpl(QWidget *parent, ConfigFile *config, selectAvatarDialogImpl *selectAvatarDialog);
    ~settingsDialogImpl() override;

    Ui::settingsDialog &form() const { return *ui; }

    // Loads every key, then runs modally; gameIsRunning locks the Nicks/Avatars page and the
    // factory reset.
    int exec(bool gameIsRunning);
    using QDialog::exec;
    void prepareDialog();

    bool getSettingsCorrect() const { return settingsCorrect; }
    bool getPlayerNickIsChanged() const { return playerNickIsChanged; }
    void setPlayerNickIsChanged(bool changed) { playerNickIsChanged = changed; }

    // What the game table gives the ten seats of a running local game: the name field's
    // text as it stands and the avatar link of seat 0 (the human player) to 9.
    QString playerName(int seat) const;
    QString avatarLink(int seat) const;

    // The table's log pane writer, handed over by the start window when it is built.
    void setGuiLog(guiLog *log) { myGuiLog = log; }
    guiLog *getGuiLog() const { return myGuiLog; }

    // Run before the factory reset ends the program: stops worker threads and lets the game
    // history commit. Set by the owner of those.
    void setFactoryResetPreparation(std::function<void()> prepare) { factoryResetPreparation = std::move(prepare); }
    // How the factory reset ends the process (std::_Exit by default); replaceable in tests.
    void setProcessExit(std::function<void(int)> exitProcess) { processExit = std::move(exitProcess); }

    // The two socket availability tests; replaceable so that both outcomes can be shown.
    void setSocketTests(std::function<bool()> hasIpv6, std::function<bool()> hasSctp);

    // The file pickers of the style lists, the card back and the log folder (QFileDialog by
    // default); replaceable so that a chosen path can be scripted.
    using OpenFileFunction = std::function<QString(QWidget *parent, const QString &caption, const QString &dir,
                                                   const QString &filter)>;
    using ExistingDirectoryFunction = std::function<QString(QWidget *parent, const QString &caption, const QString &dir)>;
    void setFileDialogs(OpenFileFunction openFile, ExistingDirectoryFunction existingDirectory);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void isAccepted();
    void playerNickChanged();
    void setFlipsidePicFileName();
    void setLogDir();
    void setAvatarFile0() { setAvatarFile(0); }
    void setAvatarFile1() { setAvatarFile(1); }
    void setAvatarFile2() { setAvatarFile(2); }
    void setAvatarFile3() { setAvatarFile(3); }
    void setAvatarFile4() { setAvatarFile(4); }
    void setAvatarFile5() { setAvatarFile(5); }
    void setAvatarFile6() { setAvatarFile(6); }
    void setAvatarFile7() { setAvatarFile(7); }
    void setAvatarFile8() { setAvatarFile(8); }
    void setAvatarFile9() { setAvatarFile(9); }
    void callManualBlindsOrderDialog();
    void callNetManualBlindsOrderDialog();
    void callSelectAvatarDialog();
    void clearInternetGamePassword(bool checked);
    void setFirstSmallBlindMargin();
    void setLanguageChanged(int index);
    void toggleGroupBoxAutomaticServerConfig(bool checked);
    void toggleGroupBoxManualServerConfig(bool checked);
    void setSelectedGameTableStyleActivated();
    void showCurrentGameTableStylePreview();
    void addGameTableStyle();
    void removeGameTableStyle();
    void setSelectedCardDeckStyleActivated();
    void showCurrentCardDeckStylePreview();
    void addCardDeckStyle();
    void removeCardDeckStyle();
    void removePlayerFromIgnoredPlayersList();
    void resetSettings();

private:
    struct ManualBlinds
    {
        std::list<int> list;
        bool alwaysDoubleBlinds = false;
        bool alwaysRaiseAbout = false;
        int alwaysRaiseValue = 0;
        bool stayAtLastBlind = false;
    };
    enum class StyleKind { GameTable, CardDeck };

    void setAvatarFile(int seat);
    void setAvatarIcon(int seat);

    // Page blocks of prepareDialog and isAccepted.
    void loadNicks();
    void loadGamePages();
    void loadInternetPage();
    void loadInterfacePage();
    void loadCardBack();
    void loadSoundAndLog();
    void loadManualBlinds(ManualBlinds &blinds, const char *prefix);
    void storeNicks();
    void storeGamePages();
    void storeInternetPage();
    void storeInterfacePage();
    void storeCardBack();
    void storeSoundAndLog();
    void storeManualBlinds(const ManualBlinds &blinds, const char *prefix);
    void failCheck(const QString &text);

    void editManualBlinds(ManualBlinds &blinds, int firstSmallBlind);
    void applyBlindsMargin(bool manual, const ManualBlinds &blinds, QSpinBox *firstSmallBlind);

    // Style lists.
    QTreeWidget *styleTree(StyleKind kind) const;
    void fillStyleList(StyleKind kind);
    QTreeWidgetItem *addStyleRow(StyleKind kind, const StyleProbe &probe, const QString &path, int userAdded);
    void setStyleMarker(QTreeWidgetItem *item, bool marked) const;
    void activateCurrentStyle(StyleKind kind);
    void addStyle(StyleKind kind);
    void removeStyle(StyleKind kind);
    void storeStyleList(StyleKind kind);
    QIcon styleMarker() const;
    QPixmap previewPixmap(const QString &file) const;
    QString maintainerLines(const QString &name, const QString &eMail, const QString &date) const;

    std::unique_ptr<Ui::settingsDialog> ui;

    bool playerNickIsChanged = false;
    bool settingsCorrect = false;
    ManualBlinds localBlinds;
    ManualBlinds netBlinds;
    std::list<std::string> myGameTableStylesList;
    std::list<std::string> myCardDeckStylesList;
    ConfigFile *myConfig;
    selectAvatarDialogImpl *mySelectAvatarDialog;
    std::unique_ptr<manualBlindsOrderDialogImpl> myManualBlindsOrderDialog;
    QString myAppDataPath;
    bool languageIsChanged = false;
    // The box shows English only because the stored language is none of the list's (a "C"
    // system locale, say): the stored value is kept until the user picks a language.
    bool languageIsStandIn = false;
    bool gameIsRunning = false;
    int changedLanguageIndex = -1;

    std::function<void()> factoryResetPreparation;
    guiLog *myGuiLog = nullptr;
    std::function<void(int)> processExit;
    std::function<bool()> hasIpv6;
    std::function<bool()> hasSctp;
    OpenFileFunction openFileName;
    ExistingDirectoryFunction existingDirectory;
};
