/*
 * Copies the configuration into the form when the dialog opens and back when the user presses OK.
 * exec notes whether a game is running and calls prepareDialog, which runs the load functions;
 * isAccepted runs the matching store functions, writes the buffer and closes the dialog unless
 * failCheck was called on the way. In between, edits live in the widgets, in the two ManualBlinds
 * structures and in the data roles of the style rows, so Cancel leaves the stored settings alone.
 * A load function and its store twin must use the same keys and the same value mapping, or a
 * setting changes without being touched.
 */
#include "gui/qt/settings/settingsdialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/manualblindsorderdialogimpl.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/selectavatardialogimpl.h"
#include "gui/qt/gametable/mystylelistitem.h"
#include "gui/qt/styles/carddeckstylereader.h"
#include "gui/qt/styles/gametablestylereader.h"
#include "gui/qt/styles/stylestate.h"
#include "net/sockethelper.h"
#include "ui_settingsDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// Which row of a style list is the current style. The marker icon is only its picture, so
// that a missing icon file cannot lose the choice.
constexpr int StyleMarkerRole = 17;

// Configuration values are UTF-8 std::strings and widget texts are QStrings; this function and
// fromUtf8 are the way between the two, so that names and paths with non-ASCII letters survive a
// load and a store.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// One row of the language box: the visible text is the translated English name followed by the
// native name in brackets, and the code goes along as item data.
struct LanguageEntry
{
    // Must be unique and free of underscores: loadInterfacePage cuts the stored value at its first
    // underscore and looks up what is left among these codes.
    const char *code;
    // Goes through tr() when the box is filled, so it must be marked for translation in the table
    // below.
    const char *englishName;
    // UTF-8 text that is shown as it stands, so that users find their language whatever language
    // the program runs in.
    const char *nativeName;
};

// The languages the program offers; the code is the value of "Language".
const LanguageEntry Languages[] = {
    {"af", QT_TRANSLATE_NOOP("settingsDialogImpl", "Afrikaans"), "Afrikaans"},
    {"bg", QT_TRANSLATE_NOOP("settingsDialogImpl", "Bulgarian"), "Български"},
    {"ca", QT_TRANSLATE_NOOP("settingsDialogImpl", "Catalan"), "Català"},
    {"zhcn", QT_TRANSLATE_NOOP("settingsDialogImpl", "Chinese"), "简体中文"},
    {"cz", QT_TRANSLATE_NOOP("settingsDialogImpl", "Czech"), "čeština"},
    {"dk", QT_TRANSLATE_NOOP("settingsDialogImpl", "Danish"), "Dansk"},
    {"nl", QT_TRANSLATE_NOOP("settingsDialogImpl", "Dutch"), "Nederlands"},
    {"en", QT_TRANSLATE_NOOP("settingsDialogImpl", "English"), "English"},
    {"fi", QT_TRANSLATE_NOOP("settingsDialogImpl", "Finnish"), "suomi"},
    {"fr", QT_TRANSLATE_NOOP("settingsDialogImpl", "French"), "français"},
    {"gl", QT_TRANSLATE_NOOP("settingsDialogImpl", "Galician"), "Galego"},
    {"de", QT_TRANSLATE_NOOP("settingsDialogImpl", "German"), "Deutsch"},
    {"gr", QT_TRANSLATE_NOOP("settingsDialogImpl", "Greek"), "Ελληνικά"},
    {"hu", QT_TRANSLATE_NOOP("settingsDialogImpl", "Hungarian"), "Magyar"},
    {"it", QT_TRANSLATE_NOOP("settingsDialogImpl", "Italian"), "italiano"},
    {"jp", QT_TRANSLATE_NOOP("settingsDialogImpl", "Japanese"), "日本語"},
    {"lt", QT_TRANSLATE_NOOP("settingsDialogImpl", "Lithuania"), "Lietuviškai"},
    {"no", QT_TRANSLATE_NOOP("settingsDialogImpl", "Norwegian"), "Norsk"},
    {"pl", QT_TRANSLATE_NOOP("settingsDialogImpl", "Polish"), "polski"},
    {"ptbr", QT_TRANSLATE_NOOP("settingsDialogImpl", "Portuguese-Brazilian"), "português brasileiro"},
    {"ptpt", QT_TRANSLATE_NOOP("settingsDialogImpl", "Portuguese-Portuguese"), "português português"},
    {"ru", QT_TRANSLATE_NOOP("settingsDialogImpl", "Russian"), "Pyccĸий"},
    {"gd", QT_TRANSLATE_NOOP("settingsDialogImpl", "Scottish Gaelic"), "Gàidhlig"},
    {"sk", QT_TRANSLATE_NOOP("settingsDialogImpl", "Slovak"), "Slovenčina"},
    {"es", QT_TRANSLATE_NOOP("settingsDialogImpl", "Spanish"), "Español"},
    {"sv", QT_TRANSLATE_NOOP("settingsDialogImpl", "Swedish"), "svenska"},
    {"ta", QT_TRANSLATE_NOOP("settingsDialogImpl", "Tamil"), "தமிழ்"},
    {"tr", QT_TRANSLATE_NOOP("settingsDialogImpl", "Turkish"), "Tϋrkçe"},
    {"vi", QT_TRANSLATE_NOOP("settingsDialogImpl", "Vietnamese"), "Tiếng Việt"},
};

// These paths are joined to the AppDataDir value without a separator, so that value has to end in
// a slash. The first entry has a second role: fillStyleList marks it when the configured table
// style matches no row.
const char *const BuiltInTableStyles[] = {"gfx/gui/table/default/defaulttablestyle.xml",
                                          "gfx/gui/table/tessel1/tessel1tablestyle.xml"};
// The order has no effect on the list, which is sorted after filling. No entry serves as a named
// default here: without a match the deck list falls back to its first row after sorting.
const char *const BuiltInDeckStyles[] = {"gfx/cards/default_800x480/defaultdeckstyle_800x480.xml",
                                         "gfx/cards/default/defaultdeckstyle.xml",
                                         "gfx/cards/default4c/default4cdeckstyle.xml"};

} // namespace

// What the style lists need of a style file, read by the reader of its kind. The reader
// stays alive so that its detailed message can follow an add.
struct settingsDialogImpl::StyleProbe
{
    // readStyle sets one of these two pointers and leaves the other null. The accessors below take
    // the table reader if there is one and use the deck reader otherwise without a test, so a
    // probe with neither must not be asked.
    std::unique_ptr<GameTableStyleReader> table;
    std::unique_ptr<CardDeckStyleReader> deck;

    // A style gets a row only if this is true; for the user's own styles fallBack must be false as
    // well.
    bool loaded() const { return table ? table->getLoaded() : deck->getLoaded(); }
    bool fallBack() const { return table ? table->getFallBack() : deck->getFallBack(); }
    QString fileName() const { return table ? table->getCurrentFileName() : deck->getCurrentFileName(); }
    QString description() const { return table ? table->getStyleDescription() : deck->getStyleDescription(); }
    QString maintainer() const { return table ? table->getStyleMaintainerName() : deck->getStyleMaintainerName(); }
    // Compared with styleStateOk: another value still allows a row, but with a warning icon, and
    // with a detailed message when the style is being added.
    int state() const { return table ? table->getState() : deck->getState(); }
    QString stateText() const { return table ? table->getMyStateToolTipInfo() : deck->getMyStateToolTipInfo(); }
    // Works after the file has been read because the probe keeps its reader; addStyle uses that to
    // choose the moment of the message.
    void showErrorMessage() const { table ? table->showErrorMessage() : deck->showErrorMessage(); }
};


// Builds the form, fills what stays the same between openings and makes the connections; values of
// the configuration follow in prepareDialog at each exec. The configuration and the avatar dialog
// are used long after this call, so both must live as long as this dialog.
settingsDialogImpl::settingsDialogImpl(QWidget *parent, ConfigFile *config, selectAvatarDialogImpl *selectAvatarDialog)
    : QDialog(parent)
    , ui(std::make_unique<Ui::settingsDialog>())
    , myConfig(config)
    , mySelectAvatarDialog(selectAvatarDialog)
    , processExit([](int status) {
        // _Exit does not flush stdio buffers, so pending output has to be written out first.
        std::fflush(nullptr);
        // Ends the process without destructors or atexit handlers, so that no clean-up code can
        // save the settings again after a reset.
        std::_Exit(status);
    })
    , hasIpv6(&socket_has_ipv6)
    , hasSctp(&socket_has_sctp)
    , openFileName([](QWidget *p, const QString &caption, const QString &dir, const QString &filter) {
        // The real file dialogs are only defaults; setFileDialogs can put other functions in their
        // place.
        return QFileDialog::getOpenFileName(p, caption, dir, filter);
    })
    , existingDirectory([](QWidget *p, const QString &caption, const QString &dir) {
        return QFileDialog::getExistingDirectory(p, caption, dir,
                                                 QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    })
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    // Creates the widgets, so it has to come before the first use of a ui member below.
    ui->setupUi(this);
    installEventFilter(this);

    // One editor serves both the local and the network blinds; editManualBlinds refills it before
    // each use.
    myManualBlindsOrderDialog = std::make_unique<manualBlindsOrderDialogImpl>(nullptr, nullptr);
    // Read once and kept: the icon paths and the built-in style paths are put together from it.
    myAppDataPath = fromUtf8(myConfig->readConfigString("AppDataDir"));

    const QIcon openIcon(myAppDataPath + QStringLiteral("gfx/gui/misc/fileopen16.png"));
    ui->pushButton_openFlipsidePicture->setIcon(openIcon);
    ui->pushButton_openLogDir->setIcon(openIcon);

    // Without write access logging cannot be switched here, so the whole group is greyed out; its
    // values are still loaded and stored.
    if (myConfig->readConfigInt("CLA_NoWriteAccess"))
        ui->groupBox_logOnOff->setDisabled(true);

    // Filled before the connections, so that filling is no language change.
    for (const LanguageEntry &language : Languages)
        ui->comboBox_switchLanguage->addItem(tr(language.englishName) + QStringLiteral(" (") +
                                                 QString::fromUtf8(language.nativeName) + QStringLiteral(")"),
                                             QString::fromLatin1(language.code));

    // OK goes to isAccepted and not straight to accept(), because a failed check has to keep the
    // dialog open.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &settingsDialogImpl::isAccepted);
    for (QLineEdit *name : {ui->lineEdit_HumanPlayerName, ui->lineEdit_Opponent1Name, ui->lineEdit_Opponent2Name,
                            ui->lineEdit_Opponent3Name, ui->lineEdit_Opponent4Name, ui->lineEdit_Opponent5Name,
                            ui->lineEdit_Opponent6Name, ui->lineEdit_Opponent7Name, ui->lineEdit_Opponent8Name,
                            ui->lineEdit_Opponent9Name})
        connect(name, &QLineEdit::textChanged, this, &settingsDialogImpl::playerNickChanged);
    connect(ui->pushButton_openFlipsidePicture, &QPushButton::clicked, this, &settingsDialogImpl::setFlipsidePicFileName);
    connect(ui->pushButton_openLogDir, &QPushButton::clicked, this, &settingsDialogImpl::setLogDir);
    // A clicked signal does not tell which button sent it, so the ten avatar buttons have a slot
    // each, numbered by seat: 0 is the human player, 1 to 9 are the opponents.
    connect(ui->pushButton_HumanPlayerAvatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile0);
    connect(ui->pushButton_Opponent1Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile1);
    connect(ui->pushButton_Opponent2Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile2);
    connect(ui->pushButton_Opponent3Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile3);
    connect(ui->pushButton_Opponent4Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile4);
    connect(ui->pushButton_Opponent5Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile5);
    connect(ui->pushButton_Opponent6Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile6);
    connect(ui->pushButton_Opponent7Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile7);
    connect(ui->pushButton_Opponent8Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile8);
    connect(ui->pushButton_Opponent9Avatar, &QPushButton::clicked, this, &settingsDialogImpl::setAvatarFile9);
    connect(ui->pushButton_editManualBlindsOrder, &QPushButton::clicked, this,
            &settingsDialogImpl::callManualBlindsOrderDialog);
    connect(ui->pushButton_netEditManualBlindsOrder, &QPushButton::clicked, this,
            &settingsDialogImpl::callNetManualBlindsOrderDialog);
    connect(ui->pushButton_resetSettings, &QPushButton::clicked, this, &settingsDialogImpl::resetSettings);
    // Reacts to the program's setChecked as well as to the user, so loading a switched-off setting
    // over a checked box empties the password field too.
    connect(ui->checkBox_UseInternetGamePassword, &QCheckBox::toggled, this,
            &settingsDialogImpl::clearInternetGamePassword);
    // Both radio buttons of the manual order lead to the same slot, which works out the limits of
    // both pages afresh; it can therefore ignore the new state that the signal carries.
    connect(ui->radioButton_netManualBlindsOrder, &QRadioButton::toggled, this,
            &settingsDialogImpl::setFirstSmallBlindMargin);
    connect(ui->radioButton_manualBlindsOrder, &QRadioButton::toggled, this,
            &settingsDialogImpl::setFirstSmallBlindMargin);
    // Also fires when loadInterfacePage selects the stored language, which is why prepareDialog
    // clears languageIsChanged at its end.
    connect(ui->comboBox_switchLanguage, &QComboBox::currentIndexChanged, this, &settingsDialogImpl::setLanguageChanged);
    // This connection and the next make the two server groups exclude each other, which checkable
    // group boxes do not do by themselves.
    connect(ui->groupBox_automaticServerConfig, &QGroupBox::toggled, this,
            &settingsDialogImpl::toggleGroupBoxAutomaticServerConfig);
    connect(ui->groupBox_manualServerConfig, &QGroupBox::toggled, this,
            &settingsDialogImpl::toggleGroupBoxManualServerConfig);
    // Moving to another row does more than refresh the preview: the slot also makes that row the
    // chosen style.
    connect(ui->treeWidget_gameTableStyles, &QTreeWidget::currentItemChanged, this,
            &settingsDialogImpl::showCurrentGameTableStylePreview);
    connect(ui->pushButton_addGameTableStyle, &QPushButton::clicked, this, &settingsDialogImpl::addGameTableStyle);
    connect(ui->pushButton_removeGameTableStyle, &QPushButton::clicked, this, &settingsDialogImpl::removeGameTableStyle);
    connect(ui->treeWidget_cardDeckStyles, &QTreeWidget::currentItemChanged, this,
            &settingsDialogImpl::showCurrentCardDeckStylePreview);
    connect(ui->pushButton_addCardDeckStyle, &QPushButton::clicked, this, &settingsDialogImpl::addCardDeckStyle);
    connect(ui->pushButton_removeCardDeckStyle, &QPushButton::clicked, this, &settingsDialogImpl::removeCardDeckStyle);
    connect(ui->pushButton_internetGameRemoveIgnoredPlayer, &QPushButton::clicked, this,
            &settingsDialogImpl::removePlayerFromIgnoredPlayersList);
    // A sorted view starts descending; ignored players read better from A to Z.
    ui->treeWidget_internetGameIgnoredPlayers->sortByColumn(0, Qt::AscendingOrder);
    // setNum is overloaded for int and double, so the int version has to be named.
    connect(ui->horizontalSlider_soundVolume, &QSlider::valueChanged, ui->label_soundVolume,
            qOverload<int>(&QLabel::setNum));
    // The saved avatar server address stays editable whenever the avatar server is used.
    connect(ui->checkBox_useAvatarServer, &QCheckBox::toggled, ui->lineEdit_avatarServerAddress, &QWidget::setEnabled);
}

// Defined here, where the generated form class is a complete type, as unique_ptr needs it to be
// when it deletes the form.
settingsDialogImpl::~settingsDialogImpl() = default;

// Replaces the tests for IPv6 and SCTP support. prepareDialog calls both without checking them, so
// neither may be empty, and a change takes effect at the next exec.
void settingsDialogImpl::setSocketTests(std::function<bool()> ipv6, std::function<bool()> sctp)
{
    hasIpv6 = std::move(ipv6);
    hasSctp = std::move(sctp);
}

// Replaces the two native file dialogs. Both functions must be callable, and an empty string
// returned from either means that the user cancelled.
void settingsDialogImpl::setFileDialogs(OpenFileFunction openFile, ExistingDirectoryFunction directory)
{
    openFileName = std::move(openFile);
    existingDirectory = std::move(directory);
}

// The constructor installs the dialog as a filter on itself; events simply go on to the base
// class.
bool settingsDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

// Reloads the widgets from the configuration at each opening, so edits that were cancelled last
// time do not come back.
int settingsDialogImpl::exec(bool running)
{
    // Has to be set before prepareDialog, which uses it to lock the player page and the reset
    // button.
    gameIsRunning = running;
    prepareDialog();
    return QDialog::exec();
}

// ---------------------------------------------------------------- open and OK

void settingsDialogImpl::prepareDialog()
{
    playerNickIsChanged = false;
    loadNicks();
    // The game pages come before the manual blinds further down: the limit on the first small
    // blind depends on the radio buttons and spin boxes that are filled here.
    loadGamePages();
    loadInternetPage();
    loadInterfacePage();
    // Fills the list and also refreshes the preview beside it, so no separate preview call is
    // needed here.
    fillStyleList(StyleKind::GameTable);
    fillStyleList(StyleKind::CardDeck);
    // The widths depend on the contents, so this has to wait until both lists have their rows.
    for (QTreeWidget *tree : {ui->treeWidget_gameTableStyles, ui->treeWidget_cardDeckStyles})
        for (int column = 0; column < 3; ++column)
            tree->resizeColumnToContents(column);
    loadCardBack();
    loadSoundAndLog();

    // A box that this system cannot use is greyed out but keeps its stored value.
    const bool ipv6 = hasIpv6();
    // Both tests are asked once and their answers serve the server page and the Internet page
    // alike.
    const bool sctp = hasSctp();
    ui->checkBox_useIpv6->setEnabled(ipv6);
    ui->checkBox_useSctp->setEnabled(sctp);
    ui->checkBox_InternetServerUseIpv6->setEnabled(ipv6);
    ui->checkBox_InternetServerUseSctp->setEnabled(sctp);

    // These are working copies: the editor changes them, and isAccepted is what writes them back.
    loadManualBlinds(localBlinds, "");
    loadManualBlinds(netBlinds, "Net");
    // A final pass with the freshly read lists. The radio buttons may have triggered the slot
    // while loading, when the lists still held the values of an earlier opening or none.
    setFirstSmallBlindMargin();

    // Must follow loadInterfacePage, whose setCurrentIndex can raise the flag. Otherwise pressing
    // OK would announce a language change that the user never made.
    languageIsChanged = false;
    // A reset ends the process, so it is locked while a game is running, and the note tells the
    // user why.
    ui->pushButton_resetSettings->setEnabled(!gameIsRunning);
    ui->label_resetNote->setVisible(gameIsRunning);
}

// Runs the store functions one after the other, even if an earlier one has failed, so a single OK
// can bring several error messages, one for each failed check.
void settingsDialogImpl::isAccepted()
{
    // Raised before the first store function, because failCheck only lowers it; otherwise one
    // failed OK would block the later ones.
    settingsCorrect = true;
    storeNicks();
    storeGamePages();
    storeInternetPage();
    storeInterfacePage();
    storeCardBack();
    storeStyleList(StyleKind::GameTable);
    storeStyleList(StyleKind::CardDeck);
    storeSoundAndLog();
    storeManualBlinds(localBlinds, "");
    storeManualBlinds(netBlinds, "Net");

    // Also reached after a failed check. Values that passed are written then, while the dialog
    // stays open for the rest.
    myConfig->writeBuffer();

    // changedLanguageIndex has a meaning only together with this flag, since setLanguageChanged
    // sets the two at once.
    if (languageIsChanged)
        MyMessageBox::information(this, tr("Language Changed"),
                                  tr("You have changed application language to %1.\nPlease restart Tavolex to load new "
                                     "language!")
                                      .arg(ui->comboBox_switchLanguage->itemText(changedLanguageIndex)),
                                  QMessageBox::Ok);
    // After a failed check the dialog stays open with the user's input, ready for a correction and
    // another OK.
    if (settingsCorrect)
        accept();
}

// The common way for a store function to report bad input: it warns the user and makes isAccepted
// keep the dialog open. It does not end the calling function, so the caller decides what else it
// still stores.
void settingsDialogImpl::failCheck(const QString &text)
{
    MyMessageBox::warning(this, tr("Settings Error"), text, QMessageBox::Ok);
    settingsCorrect = false;
}

void settingsDialogImpl::playerNickChanged()
{
    playerNickIsChanged = true;
}

// Remembers the row for the restart message. The language itself is read from the box again in
// storeInterfacePage.
void settingsDialogImpl::setLanguageChanged(int index)
{
    languageIsChanged = true;
    changedLanguageIndex = index;
}

void settingsDialogImpl::callSelectAvatarDialog()
{
    mySelectAvatarDialog->exec();
}

// Ends the process on success, so nothing after a confirmed reset returns to the caller.
void settingsDialogImpl::resetSettings()
{
    const int answer = MyMessageBox::warning(
        this, tr("Tavolex - Settings"),
        tr("Attention: this will delete all your personal settings and close Tavolex!\nDo you really want to reset "
           "factory settings?"),
        QMessageBox::Yes | QMessageBox::No);
    // Anything but a clear Yes, such as closing the message box, leaves the settings alone.
    if (answer != QMessageBox::Yes)
        return;
    // Worker threads stop and the game history commits first; the file goes last, and the
    // process ends before anything could write a new one.
    if (factoryResetPreparation)
        factoryResetPreparation();
    // Last step before the exit: a file deleted earlier could be written again by work that is
    // still going on.
    myConfig->deleteConfigFile();
    // Goes through the replaceable function, whose default does not unwind the open dialogs.
    processExit(0);
}

// ---------------------------------------------------------------- Nicks/Avatars

namespace {

// Lists the name fields by seat number, so that index and seat are the same: 0 is the human player
// and 4 is opponent 4. If SeatCount grew without new entries here, the array would end in null
// pointers.
template <class Form>
std::array<QLineEdit *, settingsDialogImpl::SeatCount> nameFields(Form &ui)
{
    return {ui.lineEdit_HumanPlayerName,  ui.lineEdit_Opponent1Name, ui.lineEdit_Opponent2Name,
            ui.lineEdit_Opponent3Name,    ui.lineEdit_Opponent4Name, ui.lineEdit_Opponent5Name,
            ui.lineEdit_Opponent6Name,    ui.lineEdit_Opponent7Name, ui.lineEdit_Opponent8Name,
            ui.lineEdit_Opponent9Name};
}

// Opponents only, so the index is the seat minus one: seat 3 is found at index 2. The human
// player's button has a class of its own and cannot be part of this array, so callers treat seat 0
// separately.
template <class Form>
std::array<MyAvatarButton *, settingsDialogImpl::SeatCount - 1> opponentAvatarButtons(Form &ui)
{
    return {ui.pushButton_Opponent1Avatar, ui.pushButton_Opponent2Avatar, ui.pushButton_Opponent3Avatar,
            ui.pushButton_Opponent4Avatar, ui.pushButton_Opponent5Avatar, ui.pushButton_Opponent6Avatar,
            ui.pushButton_Opponent7Avatar, ui.pushButton_Opponent8Avatar, ui.pushButton_Opponent9Avatar};
}

// Builds the configuration key of a seat: 0 gives "MyName", 4 gives "Opponent4Name".
std::string nameKey(int seat)
{
    return seat == 0 ? "MyName" : "Opponent" + std::to_string(seat) + "Name";
}

// Follows the pattern of nameKey: 0 gives "MyAvatar", 4 gives "Opponent4Avatar".
std::string avatarKey(int seat)
{
    return seat == 0 ? "MyAvatar" : "Opponent" + std::to_string(seat) + "Avatar";
}

} // namespace

// Gives the text as it stands in the field, spaces included; storeNicks trims it. A seat outside
// the array makes at() throw, and a negative one does too, because the cast turns it into a huge
// index.
QString settingsDialogImpl::playerName(int seat) const
{
    return nameFields(*ui).at(static_cast<std::size_t>(seat))->text();
}

// Reads the path from the button, so a picture that was picked but not yet confirmed with OK is
// already included.
QString settingsDialogImpl::avatarLink(int seat) const
{
    if (seat == 0)
        return ui->pushButton_HumanPlayerAvatar->getMyLink();
    return opponentAvatarButtons(*ui).at(static_cast<std::size_t>(seat - 1))->getMyLink();
}

// Draws the button from the path it holds, so the new path has to be set before this call.
void settingsDialogImpl::setAvatarIcon(int seat)
{
    // The two button classes are unrelated to each other, so one side is cast to their common base
    // to give the conditional a single type.
    QPushButton *button = seat == 0 ? static_cast<QPushButton *>(ui->pushButton_HumanPlayerAvatar)
                                    : opponentAvatarButtons(*ui)[static_cast<std::size_t>(seat - 1)];
    const QString link = avatarLink(seat);
    // An empty path sets an empty icon, which removes the picture of an earlier choice.
    button->setIcon(link.isEmpty() ? QIcon() : QIcon(QPixmap(link)));
}

// Puts names and avatar paths into the widgets first and draws the icons in a second pass, when
// the paths are in place.
void settingsDialogImpl::loadNicks()
{
    const auto names = nameFields(*ui);
    const auto buttons = opponentAvatarButtons(*ui);
    for (int seat = 0; seat < SeatCount; ++seat) {
        names[static_cast<std::size_t>(seat)]->setText(fromUtf8(myConfig->readConfigString(nameKey(seat))));
        // The button, not the configuration, is the place of the path from here on; storeNicks
        // reads it back from there.
        const QString link = fromUtf8(myConfig->readConfigString(avatarKey(seat)));
        if (seat == 0)
            ui->pushButton_HumanPlayerAvatar->setMyLink(link);
        else
            buttons[static_cast<std::size_t>(seat - 1)]->setMyLink(link);
    }
    // Names and avatars cannot be changed during a game, so the page is locked as a whole.
    ui->page_3->setEnabled(!gameIsRunning);
    for (int seat = 0; seat < SeatCount; ++seat)
        setAvatarIcon(seat);
}

// The ten numbered slots differ only in the seat. The result stays in the button until OK, so
// Cancel in the settings dialog drops the choice.
void settingsDialogImpl::setAvatarFile(int seat)
{
    mySelectAvatarDialog->exec();
    // Without a valid choice the button keeps its earlier path and icon.
    if (!mySelectAvatarDialog->getSettingsCorrect())
        return;
    // May be empty, which stands for no avatar and clears the icon below.
    const QString link = mySelectAvatarDialog->getAvatarLink();
    if (seat == 0)
        ui->pushButton_HumanPlayerAvatar->setMyLink(link);
    else
        opponentAvatarButtons(*ui)[static_cast<std::size_t>(seat - 1)]->setMyLink(link);
    setAvatarIcon(seat);
}

// Stores names and avatars together or not at all: if two names are equal, the function leaves
// before the first write.
void settingsDialogImpl::storeNicks()
{
    const auto names = nameFields(*ui);
    // A set drops duplicates, so its size shows whether the names differ. "Player" and "Player "
    // are equal after trimming and leave nine entries for ten fields, which fails. Two empty names
    // also count as equal, while names that differ in upper and lower case do not.
    std::set<QString> unique;
    for (QLineEdit *name : names)
        unique.insert(name->text().trimmed());
    if (unique.size() != names.size()) {
        failCheck(tr("The opponent names are not unique.\nPlease choose different names for each Opponent!"));
        return;
    }
    for (int seat = 0; seat < SeatCount; ++seat) {
        // Trimmed in the same way as for the test above, so the stored names are the ones that
        // were found to be unique.
        myConfig->writeConfigString(nameKey(seat), utf8(names[static_cast<std::size_t>(seat)]->text().trimmed()));
        myConfig->writeConfigString(avatarKey(seat), utf8(avatarLink(seat)));
    }
}

// ---------------------------------------------------------------- Local and Network Game

namespace {

// The widgets that the local page and its network twin share; the network keys carry the
// prefix "Net".
struct GamePage
{
    // Put in front of the key names, so one loop can serve both pages.
    const char *prefix;
    QSpinBox *players;
    QSpinBox *startCash;
    QSpinBox *firstSmallBlind;
    // This button and the next form a pair: the blinds rise after a number of hands or after a
    // number of minutes.
    QRadioButton *raiseAtHands;
    QRadioButton *raiseAtMinutes;
    // Loaded and stored whichever of the two modes is chosen, so switching the mode does not lose
    // the other number.
    QSpinBox *everyHands;
    QSpinBox *everyMinutes;
    // The second pair: double the blinds, or follow the manual list that the ManualBlinds
    // structures hold.
    QRadioButton *alwaysDouble;
    QRadioButton *manualOrder;
};

// Pairs the widgets of the two pages field by field. The order must follow the members of
// GamePage: a swap of two widgets of the same type would still compile but mix up their settings.
template <class Form>
std::array<GamePage, 2> gamePages(Form &ui)
{
    return {GamePage{"", ui.spinBox_quantityPlayers, ui.spinBox_startCash, ui.spinBox_firstSmallBlind,
                     ui.radioButton_raiseBlindsAtHands, ui.radioButton_raiseBlindsAtMinutes,
                     ui.spinBox_raiseSmallBlindEveryHands, ui.spinBox_raiseSmallBlindEveryMinutes,
                     ui.radioButton_alwaysDoubleBlinds, ui.radioButton_manualBlindsOrder},
            GamePage{"Net", ui.spinBox_netQuantityPlayers, ui.spinBox_netStartCash, ui.spinBox_netFirstSmallBlind,
                     ui.radioButton_netRaiseBlindsAtHands, ui.radioButton_netRaiseBlindsAtMinutes,
                     ui.spinBox_netRaiseSmallBlindEveryHands, ui.spinBox_netRaiseSmallBlindEveryMinutes,
                     ui.radioButton_netAlwaysDoubleBlinds, ui.radioButton_netManualBlindsOrder}};
}

// Joins the prefix and the name, so "Net" and "StartCash" give "NetStartCash".
std::string key(const char *prefix, const char *name)
{
    return std::string(prefix) + name;
}

} // namespace

// Runs once for each page with the same names behind different prefixes. Settings without a twin
// on the other page are read separately.
void settingsDialogImpl::loadGamePages()
{
    for (const GamePage &page : gamePages(*ui)) {
        const char *p = page.prefix;
        // A spin box limits the value to its own range, so a stored number outside it appears as
        // the nearest allowed one and is stored like that on OK.
        page.players->setValue(myConfig->readConfigInt(key(p, "NumberOfPlayers")));
        page.startCash->setValue(myConfig->readConfigInt(key(p, "StartCash")));
        page.firstSmallBlind->setValue(myConfig->readConfigInt(key(p, "FirstSmallBlind")));
        // Unchecking a checked radio button does nothing: the later key of a pair wins.
        page.raiseAtHands->setChecked(myConfig->readConfigInt(key(p, "RaiseBlindsAtHands")));
        page.raiseAtMinutes->setChecked(myConfig->readConfigInt(key(p, "RaiseBlindsAtMinutes")));
        page.everyHands->setValue(myConfig->readConfigInt(key(p, "RaiseSmallBlindEveryHands")));
        page.everyMinutes->setValue(myConfig->readConfigInt(key(p, "RaiseSmallBlindEveryMinutes")));
        page.alwaysDouble->setChecked(myConfig->readConfigInt(key(p, "AlwaysDoubleBlinds")));
        // Can emit toggled and so run setFirstSmallBlindMargin at once; the blinds lists are read
        // later, and prepareDialog then repeats that call.
        page.manualOrder->setChecked(myConfig->readConfigInt(key(p, "ManualBlindsOrder")));
        if (*p == '\0') {
            // These three have no network counterpart, so one of the two passes takes care of
            // them.
            ui->spinBox_gameSpeed->setValue(myConfig->readConfigInt("GameSpeed"));
            ui->checkBox_pauseBetweenHands->setChecked(myConfig->readConfigInt("PauseBetweenHands"));
            ui->checkBox_showGameSettingsDialogOnNewGame->setChecked(
                myConfig->readConfigInt("ShowGameSettingsDialogOnNewGame"));
        }
    }
    // From here on the settings belong to the network game alone.
    ui->spinBox_netDelayBetweenHands->setValue(myConfig->readConfigInt("NetDelayBetweenHands"));
    ui->spinBox_netTimeOutPlayerAction->setValue(myConfig->readConfigInt("NetTimeOutPlayerAction"));
    ui->spinBox_serverPort->setValue(myConfig->readConfigInt("ServerPort"));
    // The box keeps this value even if prepareDialog greys it out afterwards.
    ui->checkBox_useIpv6->setChecked(myConfig->readConfigInt("ServerUseIpv6"));
    ui->checkBox_useSctp->setChecked(myConfig->readConfigInt("ServerUseSctp"));
}

// Mirrors loadGamePages key by key. Nothing is checked here, because the ranges of the spin boxes
// already limit the numbers.
void settingsDialogImpl::storeGamePages()
{
    for (const GamePage &page : gamePages(*ui)) {
        const char *p = page.prefix;
        myConfig->writeConfigInt(key(p, "NumberOfPlayers"), page.players->value());
        myConfig->writeConfigInt(key(p, "StartCash"), page.startCash->value());
        myConfig->writeConfigInt(key(p, "FirstSmallBlind"), page.firstSmallBlind->value());
        // The state of the button becomes 1 or 0. Both keys of a pair are written, so the one that
        // was left goes to 0.
        myConfig->writeConfigInt(key(p, "RaiseBlindsAtHands"), page.raiseAtHands->isChecked());
        myConfig->writeConfigInt(key(p, "RaiseBlindsAtMinutes"), page.raiseAtMinutes->isChecked());
        myConfig->writeConfigInt(key(p, "RaiseSmallBlindEveryHands"), page.everyHands->value());
        myConfig->writeConfigInt(key(p, "RaiseSmallBlindEveryMinutes"), page.everyMinutes->value());
        myConfig->writeConfigInt(key(p, "AlwaysDoubleBlinds"), page.alwaysDouble->isChecked());
        myConfig->writeConfigInt(key(p, "ManualBlindsOrder"), page.manualOrder->isChecked());
        if (*p == '\0') {
            myConfig->writeConfigInt("GameSpeed", ui->spinBox_gameSpeed->value());
            myConfig->writeConfigInt("PauseBetweenHands", ui->checkBox_pauseBetweenHands->isChecked());
            myConfig->writeConfigInt("ShowGameSettingsDialogOnNewGame",
                                     ui->checkBox_showGameSettingsDialogOnNewGame->isChecked());
        }
    }
    myConfig->writeConfigInt("NetDelayBetweenHands", ui->spinBox_netDelayBetweenHands->value());
    myConfig->writeConfigInt("NetTimeOutPlayerAction", ui->spinBox_netTimeOutPlayerAction->value());
    myConfig->writeConfigInt("ServerPort", ui->spinBox_serverPort->value());
    // A greyed-out box still reports its state, so opening the dialog on a system without IPv6
    // does not lose the setting.
    myConfig->writeConfigInt("ServerUseIpv6", ui->checkBox_useIpv6->isChecked());
    myConfig->writeConfigInt("ServerUseSctp", ui->checkBox_useSctp->isChecked());
}

// Reads the blinds list and the rule for the time after its end. The prefix selects the local or
// the network set, and the four "AfterMB" values map one to one to the members.
void settingsDialogImpl::loadManualBlinds(ManualBlinds &blinds, const char *prefix)
{
    blinds.list = myConfig->readConfigIntList(key(prefix, "ManualBlindsList"));
    blinds.alwaysDoubleBlinds = myConfig->readConfigInt(key(prefix, "AfterMBAlwaysDoubleBlinds")) != 0;
    blinds.alwaysRaiseAbout = myConfig->readConfigInt(key(prefix, "AfterMBAlwaysRaiseAbout")) != 0;
    blinds.alwaysRaiseValue = myConfig->readConfigInt(key(prefix, "AfterMBAlwaysRaiseValue"));
    blinds.stayAtLastBlind = myConfig->readConfigInt(key(prefix, "AfterMBStayAtLastBlind")) != 0;
}

// Writes all five values even if the editor was not opened; they are then the ones that
// loadManualBlinds read.
void settingsDialogImpl::storeManualBlinds(const ManualBlinds &blinds, const char *prefix)
{
    myConfig->writeConfigIntList(key(prefix, "ManualBlindsList"), blinds.list);
    myConfig->writeConfigInt(key(prefix, "AfterMBAlwaysDoubleBlinds"), blinds.alwaysDoubleBlinds);
    myConfig->writeConfigInt(key(prefix, "AfterMBAlwaysRaiseAbout"), blinds.alwaysRaiseAbout);
    myConfig->writeConfigInt(key(prefix, "AfterMBAlwaysRaiseValue"), blinds.alwaysRaiseValue);
    myConfig->writeConfigInt(key(prefix, "AfterMBStayAtLastBlind"), blinds.stayAtLastBlind);
}

// Keeps the first small blind from being higher than the first entry of the manual list. Without a
// manual order, or with an empty list, there is no such entry and the normal limit applies.
void settingsDialogImpl::applyBlindsMargin(bool manual, const ManualBlinds &blinds, QSpinBox *firstSmallBlind)
{
    if (manual && !blinds.list.empty()) {
        // The smallest entry is expected in front; editManualBlinds has the editor sort its rows
        // before it is shown.
        const int first = blinds.list.front();
        // Has to be asked before setMaximum, which lowers the value itself and would hide the
        // conflict. With a value of 50 and a list that starts at 20, the user is warned first.
        if (firstSmallBlind->value() > first)
            MyMessageBox::warning(this, tr("Blinds Error"),
                                  tr("The first element in your manual-blinds-list \nis smaller than current "
                                     "first-small-blind!\nThis first-small-blind-value will be set to maximum allowed "
                                     "value."),
                                  QMessageBox::Close);
        // Also pulls the value down: in the example the 50 becomes 20.
        firstSmallBlind->setMaximum(first);
    } else {
        // Lifts a limit that an earlier manual list has set; the value itself stays as it was.
        firstSmallBlind->setMaximum(9999);
    }
}

// Handles both pages whichever of them changed. For the page that did not change this only sets
// the same maximum again, and no second warning comes, because its value already fits.
void settingsDialogImpl::setFirstSmallBlindMargin()
{
    applyBlindsMargin(ui->radioButton_manualBlindsOrder->isChecked(), localBlinds, ui->spinBox_firstSmallBlind);
    applyBlindsMargin(ui->radioButton_netManualBlindsOrder->isChecked(), netBlinds, ui->spinBox_netFirstSmallBlind);
}

// Fills the shared editor from one set of blinds, runs it and takes the result over if the user
// accepts. The set is passed by reference and stays untouched on Cancel.
void settingsDialogImpl::editManualBlinds(ManualBlinds &blinds, int firstSmallBlind)
{
    // The editor's widgets, by the object names of its form.
    manualBlindsOrderDialogImpl &editor = *myManualBlindsOrderDialog;
    // The names must match the objects in the editor's form: findChild returns a null pointer for
    // an unknown name, and the compiler cannot notice a renamed widget.
    auto *list = editor.findChild<QListWidget *>(QStringLiteral("listWidget_blinds"));
    auto *input = editor.findChild<QSpinBox *>(QStringLiteral("spinBox_input"));
    auto *alwaysDouble = editor.findChild<QRadioButton *>(QStringLiteral("radioButton_alwaysDoubleBlinds"));
    auto *alwaysRaise = editor.findChild<QRadioButton *>(QStringLiteral("radioButton_alwaysRaiseAbout"));
    auto *raiseValue = editor.findChild<QSpinBox *>(QStringLiteral("spinBox_alwaysRaiseValue"));
    auto *stayAtLast = editor.findChild<QRadioButton *>(QStringLiteral("radioButton_stayAtLastBlind"));

    // The editor may still show the rows of its last use, possibly those of the other game type.
    list->clear();
    // New entries cannot be lower than the first small blind, which fits the limit that
    // applyBlindsMargin sets in the other direction.
    input->setMinimum(firstSmallBlind);
    for (int blind : blinds.list)
        list->addItem(QString::number(blind));
    // Needs the rows in place, so it follows the loop above.
    editor.sortBlindsList();
    // The three radio buttons show what happens after the last entry of the list; the flags are
    // expected to have one of them set.
    alwaysDouble->setChecked(blinds.alwaysDoubleBlinds);
    alwaysRaise->setChecked(blinds.alwaysRaiseAbout);
    raiseValue->setValue(blinds.alwaysRaiseValue);
    stayAtLast->setChecked(blinds.stayAtLastBlind);

    editor.exec();
    // Closing the window counts as Cancel, too.
    if (editor.result() != QDialog::Accepted)
        return;
    // Replaced as a whole, so rows that were removed in the editor disappear from the set as well.
    blinds.list.clear();
    for (int row = 0; row < list->count(); ++row) {
        bool ok = false;
        const int value = list->item(row)->text().toInt(&ok, 10);
        // A row whose text is not a whole number counts as 0.
        blinds.list.push_back(ok ? value : 0);
    }
    blinds.alwaysDoubleBlinds = alwaysDouble->isChecked();
    blinds.alwaysRaiseAbout = alwaysRaise->isChecked();
    blinds.alwaysRaiseValue = raiseValue->value();
    blinds.stayAtLastBlind = stayAtLast->isChecked();
    // The first entry may be a different one now, so the limit on the page is worked out again at
    // once, possibly with a warning.
    setFirstSmallBlindMargin();
}

// Edits the local set. The value in the spin box counts, even if it has not been stored yet.
void settingsDialogImpl::callManualBlindsOrderDialog()
{
    editManualBlinds(localBlinds, ui->spinBox_firstSmallBlind->value());
}

// The network twin, with its own set and its own first small blind.
void settingsDialogImpl::callNetManualBlindsOrderDialog()
{
    editManualBlinds(netBlinds, ui->spinBox_netFirstSmallBlind->value());
}

// ---------------------------------------------------------------- Internet Game

void settingsDialogImpl::loadInternetPage()
{
    // Hidden together with its label, yet still loaded and stored below, so its setting survives
    // each OK.
    ui->checkBox_InternetServerUseSctp->hide();
    ui->label_whatIsSctp->hide();
    ui->lineEdit_InternetServerListAddress->setText(fromUtf8(myConfig->readConfigString("InternetServerListAddress")));
    ui->lineEdit_InternetServerAddress->setText(fromUtf8(myConfig->readConfigString("InternetServerAddress")));
    ui->lineEdit_InternetServerPassword->setText(fromUtf8(myConfig->readConfigString("ServerPassword")));
    ui->spinBox_InternetServerPort->setValue(myConfig->readConfigInt("InternetServerPort"));
    ui->checkBox_InternetServerUseIpv6->setChecked(myConfig->readConfigInt("InternetServerUseIpv6"));
    ui->checkBox_InternetServerUseTls->setChecked(myConfig->readConfigInt("InternetServerUseTls"));
    ui->checkBox_InternetServerUseSctp->setChecked(myConfig->readConfigInt("InternetServerUseSctp"));

    // The address is loaded even while the avatar server is off, so that switching it on
    // again and pressing OK cannot replace a saved address by an empty field.
    const bool useAvatarServer = myConfig->readConfigInt("UseAvatarServer") != 0;
    ui->lineEdit_avatarServerAddress->setText(fromUtf8(myConfig->readConfigString("AvatarServerAddress")));
    ui->checkBox_useAvatarServer->setChecked(useAvatarServer);
    ui->lineEdit_avatarServerAddress->setEnabled(useAvatarServer);

    const bool usePassword = myConfig->readConfigInt("UseInternetGamePassword") != 0;
    // Going from checked to unchecked empties the password field through
    // clearInternetGamePassword.
    ui->checkBox_UseInternetGamePassword->setChecked(usePassword);
    // A stored password is put into the field only while its use is switched on.
    if (usePassword)
        ui->lineEdit_InternetGamePassword->setText(fromUtf8(myConfig->readConfigString("InternetGamePassword")));

    ui->checkBox_UseLobbyChat->setChecked(myConfig->readConfigInt("UseLobbyChat"));
    ui->checkBox_InetGame_AutoLeaveTheTableAfterGameFinished->setChecked(
        myConfig->readConfigInt("NetAutoLeaveGameAfterFinish"));
    ui->comboBox_internetGameType->setCurrentIndex(myConfig->readConfigInt("InternetGameType"));
    ui->lineEdit_internetGameName->setText(fromUtf8(myConfig->readConfigString("InternetGameName")));

    // Checking one group unchecks the other through the toggle slots, so one call is enough.
    if (myConfig->readConfigInt("InternetServerConfigMode") == 0)
        ui->groupBox_automaticServerConfig->setChecked(true);
    else
        ui->groupBox_manualServerConfig->setChecked(true);

    // The dialog is filled again at each opening, so the rows of the last time have to go first.
    ui->treeWidget_internetGameIgnoredPlayers->clear();
    for (const std::string &nick : myConfig->readConfigStringList("PlayerIgnoreList")) {
        // Naming the tree as the parent appends the row and makes the tree its owner.
        auto *item = new QTreeWidgetItem(ui->treeWidget_internetGameIgnoredPlayers);
        item->setText(0, fromUtf8(nick));
    }
    ui->checkBox_allowSpectators->setChecked(myConfig->readConfigInt("InternetGameAllowSpectators"));
}

// Writes the address of the chosen server mode only, so the values of the other mode stay in the
// configuration for a later change back.
void settingsDialogImpl::storeInternetPage()
{
    if (ui->groupBox_automaticServerConfig->isChecked()) {
        // Written before the address is checked: with a bad address the mode is stored, while the
        // old address stays.
        myConfig->writeConfigInt("InternetServerConfigMode", 0);
        const QString address = ui->lineEdit_InternetServerListAddress->text();
        // A rough test for an address: it needs a slash and a dot somewhere. A bare host name
        // without a slash fails, and so does a text with slashes but no dot.
        if (address.contains(QLatin1Char('/')) && address.contains(QLatin1Char('.')))
            myConfig->writeConfigString("InternetServerListAddress", utf8(address));
        else
            failCheck(tr("The entered server list address is not a valid URL.\nPlease enter a valid server list "
                         "address!"));
    }
    // The manual values are taken as entered, without a check.
    if (ui->groupBox_manualServerConfig->isChecked()) {
        myConfig->writeConfigInt("InternetServerConfigMode", 1);
        myConfig->writeConfigString("InternetServerAddress", utf8(ui->lineEdit_InternetServerAddress->text()));
        myConfig->writeConfigString("ServerPassword", utf8(ui->lineEdit_InternetServerPassword->text()));
        myConfig->writeConfigInt("InternetServerPort", ui->spinBox_InternetServerPort->value());
    }
    if (ui->checkBox_useAvatarServer->isChecked()) {
        myConfig->writeConfigInt("UseAvatarServer", 1);
        myConfig->writeConfigString("AvatarServerAddress", utf8(ui->lineEdit_avatarServerAddress->text()));
    } else {
        // The address is left out here, so the stored one remains until the server is used again.
        myConfig->writeConfigInt("UseAvatarServer", 0);
    }
    myConfig->writeConfigInt("InternetServerUseIpv6", ui->checkBox_InternetServerUseIpv6->isChecked());
    myConfig->writeConfigInt("InternetServerUseSctp", ui->checkBox_InternetServerUseSctp->isChecked());
    myConfig->writeConfigInt("InternetServerUseTls", ui->checkBox_InternetServerUseTls->isChecked());
    myConfig->writeConfigInt("UseInternetGamePassword", ui->checkBox_UseInternetGamePassword->isChecked());
    // Written even if the box is off. Unchecking has emptied the field, so this also removes the
    // stored password.
    myConfig->writeConfigString("InternetGamePassword", utf8(ui->lineEdit_InternetGamePassword->text()));
    myConfig->writeConfigInt("UseLobbyChat", ui->checkBox_UseLobbyChat->isChecked());
    myConfig->writeConfigInt("NetAutoLeaveGameAfterFinish",
                             ui->checkBox_InetGame_AutoLeaveTheTableAfterGameFinished->isChecked());
    myConfig->writeConfigInt("InternetGameType", ui->comboBox_internetGameType->currentIndex());
    myConfig->writeConfigString("InternetGameName", utf8(ui->lineEdit_internetGameName->text()));

    // Built anew from the rows, so players removed in the dialog drop out here and not before OK.
    std::list<std::string> ignored;
    for (int row = 0; row < ui->treeWidget_internetGameIgnoredPlayers->topLevelItemCount(); ++row)
        ignored.push_back(utf8(ui->treeWidget_internetGameIgnoredPlayers->topLevelItem(row)->text(0)));
    myConfig->writeConfigStringList("PlayerIgnoreList", ignored);
    myConfig->writeConfigInt("InternetGameAllowSpectators", ui->checkBox_allowSpectators->isChecked());
}

// Unchecking drops the password at once; checking the box again brings back an empty field.
void settingsDialogImpl::clearInternetGamePassword(bool checked)
{
    if (!checked)
        ui->lineEdit_InternetGamePassword->clear();
}

// Checking this group unchecks the other, and unchecking it checks the other, so one of them stays
// chosen. The answering signal calls setChecked with a state that this group already has; that
// emits nothing, and the chain ends there.
void settingsDialogImpl::toggleGroupBoxAutomaticServerConfig(bool checked)
{
    ui->groupBox_manualServerConfig->setChecked(!checked);
}

// Counterpart of the slot above; the two rely on each other.
void settingsDialogImpl::toggleGroupBoxManualServerConfig(bool checked)
{
    ui->groupBox_automaticServerConfig->setChecked(!checked);
}

void settingsDialogImpl::removePlayerFromIgnoredPlayersList()
{
    QTreeWidget *tree = ui->treeWidget_internetGameIgnoredPlayers;
    // A tree can have a current row without a selected one, and then nothing should be removed.
    if (tree->selectedItems().isEmpty())
        return;
    // takeTopLevelItem hands the row over to the caller, so it has to be deleted here. The
    // configuration changes when storeInternetPage rebuilds the list.
    delete tree->takeTopLevelItem(tree->currentIndex().row());
}

// ---------------------------------------------------------------- Interface

namespace {

// One table for loading and storing, so a new switch needs a single line here. The array size has
// to grow with it: one entry too many does not compile, while a size that is too large leaves null
// pointers for the loops.
template <class Form>
std::array<std::pair<QCheckBox *, const char *>, 17> interfaceSwitches(Form &ui)
{
    return {{{ui.checkBox_showLeftToolbox, "ShowLeftToolBox"},
             {ui.checkBox_showRightToolbox, "ShowRightToolBox"},
             {ui.checkBox_alternateFKeysUserActionMode, "AlternateFKeysUserActionMode"},
             {ui.checkBox_showFadeOutCardsAnimation, "ShowFadeOutCardsAnimation"},
             {ui.checkBox_showFlipCardsAnimation, "ShowFlipCardsAnimation"},
             {ui.checkBox_showBlindButtons, "ShowBlindButtons"},
             {ui.checkBox_showPotPercentButtons, "ShowPotPercentButtons"},
             {ui.checkBox_showCountryFlagInAvatar, "ShowCountryFlagInAvatar"},
             {ui.checkBox_showPingStateInAvatar, "ShowPingStateInAvatar"},
             {ui.checkBox_antiPeekMode, "AntiPeekMode"},
             {ui.checkBox_enableBetInputFocusSwitch, "EnableBetInputFocusSwitch"},
             {ui.checkBox_cardsChanceMonitor, "ShowCardsChanceMonitor"},
             {ui.checkBox_dontTranslatePokerStrings, "DontTranslateInternationalPokerStringsFromStyle"},
             {ui.checkBox_disableSplashscreen, "DisableSplashScreenOnStartup"},
             {ui.checkBox_enableAccidentallyCallBlocker, "AccidentallyCallBlocker"},
             {ui.checkBox_dontHideAvatarsOfIgnored, "DontHideAvatarsOfIgnored"},
             {ui.checkBox_disableEmojiReactions, "DisableEmojiReactions"}}};
}

} // namespace

// Turns the stored language and the dark mode number into rows of their boxes, then sets the plain
// switches from the table above.
void settingsDialogImpl::loadInterfacePage()
{
    // A stored locale name such as "de_AT" selects its language code.
    const QString language = fromUtf8(myConfig->readConfigString("Language")).section(QLatin1Char('_'), 0, 0);
    // findData compares with the code stored beside each text and gives -1 if there is none.
    const int index = ui->comboBox_switchLanguage->findData(language);
    // Tells storeInterfacePage that the box shows a replacement. With "ro" stored, which the list
    // lacks, English is selected here, but "ro" stays in the configuration.
    languageIsStandIn = index < 0;
    // The program's own texts are English, so that is what the user sees without a match.
    ui->comboBox_switchLanguage->setCurrentIndex(
        languageIsStandIn ? ui->comboBox_switchLanguage->findData(QStringLiteral("en")) : index);

    const int darkMode = myConfig->readConfigInt("DarkMode");
    // The rows are not in the order of the stored numbers: 2 is row 0, 0 is row 1, and 1 or an
    // unknown number is row 2. storeInterfacePage has to reverse exactly this.
    ui->comboBox_darkMode->setCurrentIndex(darkMode == 2 ? 0 : darkMode == 0 ? 1 : 2);

    for (const auto &[box, name] : interfaceSwitches(*ui))
        box->setChecked(myConfig->readConfigInt(name));
}

// Writes what loadInterfacePage has read; the languageIsStandIn flag from there decides about the
// language.
void settingsDialogImpl::storeInterfacePage()
{
    // A stored language that the list does not offer stays as it is until the user picks one.
    if (!languageIsStandIn || languageIsChanged)
        myConfig->writeConfigString("Language", utf8(ui->comboBox_switchLanguage->currentData().toString()));

    const int index = ui->comboBox_darkMode->currentIndex();
    // The reverse of the mapping at loading: row 0 gives 2, row 1 gives 0 and row 2 gives 1. An
    // unknown stored number such as 5 was shown as row 2 and therefore becomes 1.
    myConfig->writeConfigInt("DarkMode", index == 0 ? 2 : index == 1 ? 0 : 1);

    for (const auto &[box, name] : interfaceSwitches(*ui))
        myConfig->writeConfigInt(name, box->isChecked());
}

// ---------------------------------------------------------------- Card back

void settingsDialogImpl::loadCardBack()
{
    ui->radioButton_flipsideTux->setChecked(myConfig->readConfigInt("FlipsideTux"));
    ui->radioButton_flipsideOwn->setChecked(myConfig->readConfigInt("FlipsideOwn"));
    // The file name and its button make sense only with the user's own picture, so they are
    // enabled for that choice.
    if (ui->radioButton_flipsideOwn->isChecked()) {
        ui->lineEdit_OwnFlipsideFilename->setEnabled(true);
        ui->pushButton_openFlipsidePicture->setEnabled(true);
    }
    // Filled for the other choice as well, so the earlier file is there again when the user
    // switches back.
    ui->lineEdit_OwnFlipsideFilename->setText(fromUtf8(myConfig->readConfigString("FlipsideOwnFile")));
}

// Changes only the text field; storeCardBack checks and stores the file on OK.
void settingsDialogImpl::setFlipsidePicFileName()
{
    QString start = QDir::homePath();
    // The starting point is the stored file, not an unsaved text in the field.
    const QFileInfo stored(fromUtf8(myConfig->readConfigString("FlipsideOwnFile")));
    // A file that is gone would be a useless starting point, so the dialog then opens in the home
    // folder.
    if (!stored.filePath().isEmpty() && stored.exists())
        start = stored.absoluteFilePath();
    const QString file = openFileName(this, tr("Select your flipside picture"), start, tr("Images (*.png *.jpg *.gif)"));
    // An empty result means Cancel, and the field keeps its text.
    if (!file.isEmpty())
        ui->lineEdit_OwnFlipsideFilename->setText(file);
}

void settingsDialogImpl::storeCardBack()
{
    // Both flags are written before the check, so a bad file name leaves the new choice in place
    // together with the old file name.
    myConfig->writeConfigInt("FlipsideTux", ui->radioButton_flipsideTux->isChecked());
    myConfig->writeConfigInt("FlipsideOwn", ui->radioButton_flipsideOwn->isChecked());
    // With the built-in card back the file name is neither checked nor overwritten.
    if (!ui->radioButton_flipsideOwn->isChecked())
        return;
    const QString file = ui->lineEdit_OwnFlipsideFilename->text();
    // The path can also be typed by hand, so it is tested here and not only when it is picked.
    if (!file.isEmpty() && QFileInfo::exists(file))
        myConfig->writeConfigString("FlipsideOwnFile", utf8(file));
    else
        failCheck(tr("The entered flipside picture doesn't exist.\nPlease enter an valid picture!"));
}

// ---------------------------------------------------------------- Sound and Log Messages

void settingsDialogImpl::loadSoundAndLog()
{
    ui->groupBox_playSoundEffects->setChecked(myConfig->readConfigInt("PlaySoundEffects"));
    ui->horizontalSlider_soundVolume->setValue(myConfig->readConfigInt("SoundVolume"));
    // Needed besides the connection: a slider that already has the loaded value emits no signal,
    // and the label would keep the text of the form.
    ui->label_soundVolume->setNum(ui->horizontalSlider_soundVolume->value());
    ui->checkBox_playGameActions->setChecked(myConfig->readConfigInt("PlayGameActions"));
    ui->checkBox_playLobbyChatNotification->setChecked(myConfig->readConfigInt("PlayLobbyChatNotification"));
    ui->checkBox_playNetworkGameNotification->setChecked(myConfig->readConfigInt("PlayNetworkGameNotification"));
    ui->checkBox_playBlindRaiseSound->setChecked(myConfig->readConfigInt("PlayBlindRaiseNotification"));
    ui->groupBox_logOnOff->setChecked(myConfig->readConfigInt("LogOnOff"));
    ui->lineEdit_logDir->setText(fromUtf8(myConfig->readConfigString("LogDir")));
    ui->spinBox_logStoreDuration->setValue(myConfig->readConfigInt("LogStoreDuration"));
    ui->comboBox_logInterval->setCurrentIndex(myConfig->readConfigInt("LogInterval"));
}

// Sound settings are stored unconditionally; the log settings below the switch are stored only
// while logging is on.
void settingsDialogImpl::storeSoundAndLog()
{
    myConfig->writeConfigInt("PlaySoundEffects", ui->groupBox_playSoundEffects->isChecked());
    myConfig->writeConfigInt("SoundVolume", ui->horizontalSlider_soundVolume->value());
    myConfig->writeConfigInt("PlayGameActions", ui->checkBox_playGameActions->isChecked());
    myConfig->writeConfigInt("PlayLobbyChatNotification", ui->checkBox_playLobbyChatNotification->isChecked());
    myConfig->writeConfigInt("PlayNetworkGameNotification", ui->checkBox_playNetworkGameNotification->isChecked());
    myConfig->writeConfigInt("PlayBlindRaiseNotification", ui->checkBox_playBlindRaiseSound->isChecked());

    myConfig->writeConfigInt("LogOnOff", ui->groupBox_logOnOff->isChecked());
    // With logging off a missing folder is no error, and the stored folder, duration and interval
    // stay as they are.
    if (myConfig->readConfigInt("LogOnOff") == 0)
        return;
    // A copy, because a slash may be added; the text in the field is not changed.
    QString dir = ui->lineEdit_logDir->text();
    // An existing file of that name is not enough, it has to be a folder.
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) {
        // The game history appends its file names to the folder.
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        // Stored in the form with a slash at the end: "logs" becomes "logs/", while "logs/" stays
        // as it is.
        myConfig->writeConfigString("LogDir", utf8(dir));
    } else {
        failCheck(tr("The log file directory doesn't exist.\nPlease select an valid directory!"));
    }
    // Duration and interval do not depend on the folder, so they are stored even after the message
    // above.
    myConfig->writeConfigInt("LogStoreDuration", ui->spinBox_logStoreDuration->value());
    myConfig->writeConfigInt("LogInterval", ui->comboBox_logInterval->currentIndex());
}

// Puts the folder into the field and tells the user about the restart. The slash at the end and
// the storing follow in storeSoundAndLog.
void settingsDialogImpl::setLogDir()
{
    const QString dir = existingDirectory(this, tr("Open Directory"), QDir::homePath());
    // Cancel keeps the folder and shows no message.
    if (dir.isEmpty())
        return;
    // The folder comes from a replaceable function and can vanish after the choice, so it is
    // tested before it is used.
    if (QFileInfo(dir).isDir()) {
        ui->lineEdit_logDir->setText(dir);
        MyMessageBox::information(this, tr("Settings Information"),
                                  tr("You have changed the log file directory.\nPlease restart Tavolex to use the new "
                                     "directory for the log files!"),
                                  QMessageBox::Ok);
    } else {
        MyMessageBox::warning(this, tr("Settings Error"),
                              tr("The log file directory doesn't exist.\nPlease select an valid directory!"),
                              QMessageBox::Ok);
    }
}

// ---------------------------------------------------------------- Style lists and previews

namespace {

// Creates the reader of the right kind and lets it read the file at once. The probe owns the
// reader through a unique_ptr, so it is moved to the caller and not copied, and the reader goes
// when the probe does.
settingsDialogImpl::StyleProbe readStyle(bool table, ConfigFile *config, QWidget *parent, const QString &path)
{
    settingsDialogImpl::StyleProbe probe;
    if (table) {
        probe.table = std::make_unique<GameTableStyleReader>(config, parent);
        probe.table->readStyleFile(path);
    } else {
        probe.deck = std::make_unique<CardDeckStyleReader>(config, parent);
        probe.deck->readStyleFile(path);
    }
    return probe;
}

// The texts of one style list: the table list's, or the card deck list's.
struct StyleTexts
{
    // These members hold untranslated source texts; addStyle passes them through tr() when it
    // shows them, so they follow the language that is loaded then.
    const char *caption;
    const char *filter;
    // The first pair of title and text is for a file that already has a row, the second pair for
    // one that cannot be loaded.
    const char *duplicateTitle;
    const char *duplicateText;
    const char *loadTitle;
    const char *loadText;
};

// The context named in the macros has to be the class name, because the tr() of settingsDialogImpl
// looks the texts up under it.
const StyleTexts TableTexts = {
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Please select your game table style"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Tavolex game table styles (*.xml)"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Game Table Style Error"),
    QT_TRANSLATE_NOOP("settingsDialogImpl",
                      "Selected game table style file is already in the list. \nPlease select another one to add!"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Game Table Style File Error"),
    QT_TRANSLATE_NOOP("settingsDialogImpl",
                      "Could not load game table style file correctly. \nStyle will not be placed into list!")};
// Must fill the members in the same order as the table texts, since they are matched by position.
const StyleTexts DeckTexts = {
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Please select your card deck style"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Tavolex card deck styles (*.xml)"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Card Deck Style Error"),
    QT_TRANSLATE_NOOP("settingsDialogImpl",
                      "Selected card deck style file is already in the list. \nPlease select another one to add!"),
    QT_TRANSLATE_NOOP("settingsDialogImpl", "Card Deck Style File Error"),
    QT_TRANSLATE_NOOP("settingsDialogImpl",
                      "Could not load card deck style file correctly. \nStyle will not be placed into list!")};

// Asks the data role and not the icon. A row without that role gives an invalid QVariant, which
// counts as false.
bool isMarked(const QTreeWidgetItem *item)
{
    return item->data(0, StyleMarkerRole).toBool();
}

} // namespace

// Turns the kind into its tree, so that the functions below can be written once for both lists.
QTreeWidget *settingsDialogImpl::styleTree(StyleKind kind) const
{
    return kind == StyleKind::GameTable ? ui->treeWidget_gameTableStyles : ui->treeWidget_cardDeckStyles;
}

QIcon settingsDialogImpl::styleMarker() const
{
    return QIcon(myAppDataPath + QStringLiteral("/gfx/gui/misc/rating.png"));
}

// Sets role and icon together, so that the picture cannot disagree with the stored choice. It
// touches this one row, so taking the mark from the others is up to the caller.
void settingsDialogImpl::setStyleMarker(QTreeWidgetItem *item, bool marked) const
{
    item->setData(0, StyleMarkerRole, marked);
    item->setIcon(0, marked ? styleMarker() : QIcon());
}

// Adds a row with the description, the maintainer and a state icon in the third column. userAdded
// is 1 for a style from the user's list and 0 for a built-in one; removal and storing depend on
// it.
QTreeWidgetItem *settingsDialogImpl::addStyleRow(StyleKind kind, const StyleProbe &probe, const QString &path,
                                                 int userAdded)
{
    // The tree is given as the parent, so it owns the row until the row is taken out.
    auto *item = new MyStyleListItem({probe.description(), probe.maintainer()}, styleTree(kind));
    // The path identifies the row later on: it serves the preview, the test for duplicates and the
    // storing, because two styles may share a description.
    item->setData(0, StylePathRole, path);
    item->setData(0, StyleUserAddedRole, userAdded);
    item->setToolTip(0, path);
    item->setToolTip(2, probe.stateText());
    // An incomplete style is listed all the same; the icon warns about it and the tooltip gives
    // the details.
    item->setIcon(2, QIcon(probe.state() == styleStateOk ? QStringLiteral(":/gfx/dialog_ok_apply.png")
                                                         : QStringLiteral(":/gfx/emblem-important.png")));
    return item;
}

// Rebuilds one list: built-in styles, then the user's own, sorted together. After that it marks
// the configured style, or a replacement if that style has no row.
void settingsDialogImpl::fillStyleList(StyleKind kind)
{
    const bool table = kind == StyleKind::GameTable;
    QTreeWidget *tree = styleTree(kind);
    // clear() and setCurrentItem would otherwise emit currentItemChanged, whose slot shows a
    // preview and moves the marker while the list is still half built.
    tree->blockSignals(true);
    tree->clear();

    std::list<QString> builtIn;
    if (table)
        for (const char *file : BuiltInTableStyles)
            builtIn.push_back(myAppDataPath + QLatin1String(file));
    else
        for (const char *file : BuiltInDeckStyles)
            builtIn.push_back(myAppDataPath + QLatin1String(file));
    for (const QString &path : builtIn) {
        const settingsDialogImpl::StyleProbe probe = readStyle(table, myConfig, this, path);
        // A built-in style that cannot be loaded gets no row and no message.
        if (probe.loaded())
            addStyleRow(kind, probe, path, 0);
    }

    // Holds the paths as configured, including those that get no row below. storeStyleList builds
    // it again from the rows, so such paths are gone from the configuration after OK.
    std::list<std::string> &stored = table ? myGameTableStylesList : myCardDeckStylesList;
    stored = myConfig->readConfigStringList(table ? "GameTableStylesList" : "CardDeckStylesList");
    for (const std::string &entry : stored) {
        const QString path = fromUtf8(entry);
        const settingsDialogImpl::StyleProbe probe = readStyle(table, myConfig, this, path);
        // A file that is gone makes the reader fall back to the default style: no row.
        if (!probe.fallBack() && probe.loaded())
            addStyleRow(kind, probe, path, 1);
    }
    // Comes before the search for the current style, because the last fallback is the first row in
    // sorted order.
    tree->sortItems(0, Qt::AscendingOrder);

    // The configured style is read as well, so that the rows are compared with the file name its
    // reader reports and not with the raw configuration text.
    const settingsDialogImpl::StyleProbe current = readStyle(
        table, myConfig, this, fromUtf8(myConfig->readConfigString(table ? "CurrentGameTableStyle" : "CurrentCardDeckStyle")));
    QTreeWidgetItem *marked = nullptr;
    if (current.loaded()) {
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = tree->topLevelItem(row);
            const bool match = item->data(0, StylePathRole).toString() == current.fileName();
            // Called for the rows without a match too, which gives them an explicit false and an
            // empty icon.
            setStyleMarker(item, match);
            if (match) {
                marked = item;
                tree->setCurrentItem(item);
            }
        }
    }
    // Reached if the configured style could not be loaded or has no row. A table list tries the
    // built-in default first; a deck list goes straight to its first row.
    if (!marked) {
        if (table) {
            const QString defaultStyle = myAppDataPath + QLatin1String(BuiltInTableStyles[0]);
            for (int row = 0; row < tree->topLevelItemCount() && !marked; ++row)
                if (tree->topLevelItem(row)->data(0, StylePathRole).toString() == defaultStyle)
                    marked = tree->topLevelItem(row);
        }
        // An empty list gives a null pointer here, and then nothing is marked or selected.
        if (!marked)
            marked = tree->topLevelItem(0);
        if (marked) {
            setStyleMarker(marked, true);
            tree->setCurrentItem(marked);
        }
    }

    // Signals come back only now, so the row chosen above has not updated the preview; the call
    // below makes up for that.
    tree->blockSignals(false);
    if (table)
        showCurrentGameTableStylePreview();
    else
        showCurrentCardDeckStylePreview();
}

// Marks the current row and takes the mark from the others, so one row is marked afterwards. It
// decides which style storeStyleList writes on OK.
void settingsDialogImpl::activateCurrentStyle(StyleKind kind)
{
    QTreeWidget *tree = styleTree(kind);
    QTreeWidgetItem *current = tree->currentItem();
    // Without a current row the existing mark stays, so the choice is not lost.
    if (!current)
        return;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        setStyleMarker(tree->topLevelItem(row), tree->topLevelItem(row) == current);
}

// Called at the end of the preview function, so selecting a table style is enough to choose it; no
// further confirmation is needed apart from OK.
void settingsDialogImpl::setSelectedGameTableStyleActivated()
{
    activateCurrentStyle(StyleKind::GameTable);
}

// The same for card decks, called from their preview.
void settingsDialogImpl::setSelectedCardDeckStyleActivated()
{
    activateCurrentStyle(StyleKind::CardDeck);
}

// Lets the user pick a style file and adds a row unless the file is already listed or cannot be
// loaded. The new path reaches the configured list in storeStyleList, so Cancel drops it.
void settingsDialogImpl::addStyle(StyleKind kind)
{
    const bool table = kind == StyleKind::GameTable;
    const StyleTexts &texts = table ? TableTexts : DeckTexts;
    const char *lastDirKey = table ? "LastGameTableStyleDir" : "LastCardDeckStyleDir";
    QTreeWidget *tree = styleTree(kind);

    const QDir lastDir(fromUtf8(myConfig->readConfigString(lastDirKey)));
    // Starts in the folder of the last pick, or in the home folder if that one is gone.
    const QString start = lastDir.exists() ? lastDir.absolutePath() : QDir::home().absolutePath();
    const QString file = openFileName(this, tr(texts.caption), start, tr(texts.filter));
    // Leaving here also keeps the remembered folder as it was.
    if (file.isEmpty())
        return;

    // Compares path texts with the built-in and the user's rows alike, so a style that the program
    // already offers cannot be added a second time.
    bool duplicate = false;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        duplicate = duplicate || tree->topLevelItem(row)->data(0, StylePathRole).toString() == file;
    if (duplicate) {
        MyMessageBox::warning(this, tr(texts.duplicateTitle), tr(texts.duplicateText), QMessageBox::Ok);
    } else {
        const settingsDialogImpl::StyleProbe probe = readStyle(table, myConfig, this, file);
        // Both tests are needed: after a fallback the reader can hold the default style, and its
        // data would end up under the chosen path.
        if (probe.fallBack() || !probe.loaded()) {
            MyMessageBox::warning(this, tr(texts.loadTitle), tr(texts.loadText), QMessageBox::Ok);
        } else {
            // The detailed message of an incomplete style: after the row is shown for a
            // table, before it for a deck.
            const bool incomplete = probe.state() != styleStateOk;
            if (incomplete && !table)
                probe.showErrorMessage();
            QTreeWidgetItem *item = addStyleRow(kind, probe, file, 1);
            // Fires currentItemChanged, so the added style is previewed and becomes the chosen one
            // at once.
            tree->setCurrentItem(item);
            // The current row is tied to its item, so it stays current when sorting moves it.
            tree->sortItems(0, Qt::AscendingOrder);
            if (incomplete && table)
                probe.showErrorMessage();
        }
    }
    // Remembered for a rejected file as well, since the next attempt is likely to start in the
    // same folder. It is set right away and does not wait for OK.
    myConfig->writeConfigString(lastDirKey, utf8(QFileInfo(file).absoluteDir().absolutePath()));
    // The new row may be wider than the others, so the columns are fitted again as in
    // prepareDialog.
    for (int column = 0; column < 3; ++column)
        tree->resizeColumnToContents(column);
}

void settingsDialogImpl::addGameTableStyle()
{
    addStyle(StyleKind::GameTable);
}

void settingsDialogImpl::addCardDeckStyle()
{
    addStyle(StyleKind::CardDeck);
}

// Takes a style off the list; the file itself stays on disk, and the configuration follows on OK.
void settingsDialogImpl::removeStyle(StyleKind kind)
{
    QTreeWidget *tree = styleTree(kind);
    QTreeWidgetItem *current = tree->currentItem();
    // Built-in rows carry 0 and cannot be removed; fillStyleList would bring them back at the next
    // opening anyway.
    if (!current || current->data(0, StyleUserAddedRole).toInt() != 1)
        return;
    if (isMarked(current))
        setStyleMarker(tree->topLevelItem(0), true);
    // Taking the row out ends the tree's ownership, so it is deleted here.
    delete tree->takeTopLevelItem(tree->indexOfTopLevelItem(current));
}

void settingsDialogImpl::removeGameTableStyle()
{
    removeStyle(StyleKind::GameTable);
}

void settingsDialogImpl::removeCardDeckStyle()
{
    removeStyle(StyleKind::CardDeck);
}

// Writes the paths of the user's styles as a list and the path of the marked row as the current
// style.
void settingsDialogImpl::storeStyleList(StyleKind kind)
{
    const bool table = kind == StyleKind::GameTable;
    QTreeWidget *tree = styleTree(kind);
    std::list<std::string> &list = table ? myGameTableStylesList : myCardDeckStylesList;
    // Still holds the paths read at opening, which would otherwise be stored twice.
    list.clear();
    // Built-in styles are left out, because fillStyleList adds them by itself and they would then
    // be listed twice.
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        if (tree->topLevelItem(row)->data(0, StyleUserAddedRole).toInt() == 1)
            list.push_back(utf8(tree->topLevelItem(row)->data(0, StylePathRole).toString()));
    myConfig->writeConfigStringList(table ? "GameTableStylesList" : "CardDeckStylesList", list);
    // The marked row may be a built-in one, so this loop looks at rows of both origins. With no
    // row marked, the stored current style stays as it is.
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        if (isMarked(tree->topLevelItem(row)))
            myConfig->writeConfigString(table ? "CurrentGameTableStyle" : "CurrentCardDeckStyle",
                                        utf8(tree->topLevelItem(row)->data(0, StylePathRole).toString()));
}

// Fits a preview into 160 by 120 without distorting it. A picture of 800 by 480 is limited by its
// width: 160 / 800 is 0.2, which gives 160 by 96.
QPixmap settingsDialogImpl::previewPixmap(const QString &file) const
{
    const QPixmap picture(file);
    // Smaller pictures keep their size and are not blown up. A file that cannot be read gives a
    // null pixmap of size 0 by 0, which passes through here and leaves the preview blank.
    if (picture.width() > 160 || picture.height() > 120)
        return picture.scaled(160, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

namespace {

// Texts of a style file go into rich text escaped.
QString escaped(const QString &text)
{
    // A "<" in a maintainer's name is then shown as a character and does not start a tag.
    return text.toHtmlEscaped();
}

} // namespace

// Builds the lines that both previews share as rich text. The last line has no break at its end,
// so a caller that adds more has to start with one.
QString settingsDialogImpl::maintainerLines(const QString &name, const QString &eMail, const QString &date) const
{
    QString eMailLine;
    // The style data can hold the word "NULL" in place of an address; the whole line is left out
    // then, as for an empty text.
    if (eMail != QLatin1String("NULL") && !eMail.isEmpty())
        eMailLine = QStringLiteral("<b>") + tr("Maintainer EMail") + QStringLiteral(":</b> ") + escaped(eMail) +
                    QStringLiteral("<br>");
    return QStringLiteral("<b>") + tr("Maintainer Name") + QStringLiteral(":</b> ") + escaped(name) +
           QStringLiteral("<br>") + eMailLine + QStringLiteral("<b>") + tr("Create Date") + QStringLiteral(":</b> ") +
           escaped(date);
}

// Reads the file of the current row, shows its picture and data, and then makes the row the chosen
// style. It runs on each change of the row and once at the end of fillStyleList.
void settingsDialogImpl::showCurrentGameTableStylePreview()
{
    QTreeWidgetItem *item = ui->treeWidget_gameTableStyles->currentItem();
    // An empty list has no current row; picture, text and button then stay as they are.
    if (!item)
        return;
    // A fresh reader for each call: the rows keep only the path, so what the preview shows comes
    // from the file as it is now.
    GameTableStyleReader reader(myConfig, this);
    reader.readStyleFile(item->data(0, StylePathRole).toString());
    ui->label_gameTableStylePreview->setPixmap(previewPixmap(reader.getPreview()));

    QString windowLines;
    // A text that is not a number converts to 0 and so counts as scaleable. A scaleable window has
    // a smallest and a largest size, a fixed one has a single size.
    if (reader.getIfFixedWindowSize().toInt() == 0)
        windowLines = QStringLiteral("<b>") + tr("Windows Behaviour") + QStringLiteral(":</b> ") + tr("scaleable") +
                      QStringLiteral("<br><b>") + tr("Minimum Size") + QStringLiteral(":</b> ") +
                      escaped(reader.getMinimumWindowWidth()) + QStringLiteral("x") +
                      escaped(reader.getMinimumWindowHeight()) + QStringLiteral("<br><b>") + tr("Maximum Size") +
                      QStringLiteral(":</b> ") + escaped(reader.getMaximumWindowWidth()) + QStringLiteral("x") +
                      escaped(reader.getMaximumWindowHeight());
    else
        windowLines = QStringLiteral("<b>") + tr("Windows Behaviour") + QStringLiteral(":</b> ") + tr("fixed") +
                      QStringLiteral("<br><b>") + tr("Fixed Size") + QStringLiteral(":</b> ") +
                      escaped(reader.getFixedWindowWidth()) + QStringLiteral("x") +
                      escaped(reader.getFixedWindowHeight());

    // Long translated lines then wrap inside the label and do not push the dialog wider.
    ui->label_gameTableStyleInfo->setWordWrap(true);
    ui->label_gameTableStyleInfo->setText(
        maintainerLines(reader.getStyleMaintainerName(), reader.getStyleMaintainerEMail(), reader.getStyleCreateDate()) +
        QStringLiteral("<br>") + windowLines + QStringLiteral("<br><b>") + tr("State") + QStringLiteral(": </b>") +
        reader.getMyStateToolTipInfo());

    // Uses the tree's current row, which is the item shown here.
    setSelectedGameTableStyleActivated();
    // Fits the test in removeStyle: built-in rows have 0, so their button is greyed out.
    ui->pushButton_removeGameTableStyle->setEnabled(item->data(0, StyleUserAddedRole).toInt() != 0);
}

// Works like the table preview, but a card deck has no window size, so the text ends with the
// maintainer lines.
void settingsDialogImpl::showCurrentCardDeckStylePreview()
{
    QTreeWidgetItem *item = ui->treeWidget_cardDeckStyles->currentItem();
    if (!item)
        return;
    CardDeckStyleReader reader(myConfig, this);
    // The path comes from the row's data and not from its visible text, which is the description.
    reader.readStyleFile(item->data(0, StylePathRole).toString());
    ui->label_cardDeckStylePreview->setPixmap(previewPixmap(reader.getPreview()));
    ui->label_cardDeckStyleInfo->setText(
        maintainerLines(reader.getStyleMaintainerName(), reader.getStyleMaintainerEMail(), reader.getStyleCreateDate()));

    // Makes the deck on display the one that storeStyleList will save.
    setSelectedCardDeckStyleActivated();
    // Updated with each change of the row, because built-in and user-added decks are mixed in the
    // sorted list.
    ui->pushButton_removeCardDeckStyle->setEnabled(item->data(0, StyleUserAddedRole).toInt() != 0);
}
