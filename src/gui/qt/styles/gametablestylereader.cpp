/*
 * Reads a game table style from XML into member strings, fills gaps from the default style and
 * turns the values into Qt style sheets, pixmaps and window limits. One table of tag, kind and
 * member drives the read: readStyleFile calls readFrom, which assigns the values and has
 * checkField test or replace them. The outcome is kept as one state, from which the messages and
 * the tool-tip follow. The styling methods work on the stored strings and on the widget they are
 * given, so they need a read beforehand and have to be called again after another style is read.
 */
#include "gui/qt/styles/gametablestylereader.h"

#include "core/configfile.h"
#include "gui/qt/styles/stylefilesupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <cmath>

namespace {

// Both paths are joined directly to the result of appDataDir, with no separator added, so that
// result has to end with one.
const char *defaultStyleFile = "gfx/gui/table/default/defaulttablestyle.xml";
const char *defaultStyleFolder = "gfx/gui/table/default/";

// Messages and tool-tips are translated in the context "QObject".
QString trObject(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

// The field list is a macro that is expanded here with one row per entry: an entry for Preview
// becomes the text "Preview", its kind and a pointer to the member Preview. The XML tag and the
// member therefore share one spelling, and renaming a member also changes the tag that is looked
// for in style files.
const GameTableStyleReader::FieldInfo *GameTableStyleReader::fields()
{
#define TAVOLEX_FIELD_INFO(tag, kind) {#tag, kind, &GameTableStyleReader::tag},
    static const FieldInfo table[] = {TAVOLEX_TABLE_STYLE_FIELDS(TAVOLEX_FIELD_INFO)};
#undef TAVOLEX_FIELD_INFO
    // The loops over this table use fieldCount as their bound, so a field added to the list
    // without raising the count stops the build here instead of being skipped.
    static_assert(sizeof(table) / sizeof(*table) == fieldCount, "a table style has 127 fields");
    return table;
}

// Declaration order, except that the active seat pictures and the chat text colour are
// checked before their neighbours; the order shows in the messages.
const QList<int> &GameTableStyleReader::checkOrder()
{
    static const QList<int> order = [] {
        QList<int> result;
        const FieldInfo *f = fields();
        // Gives the row of a tag in the table, or -1 if there is none. The results go unchecked
        // into swapItemsAt, so the names used below must be spelled exactly as in the field list.
        auto indexOf = [f](const char *tag) {
            for (int i = 0; i < fieldCount; ++i)
                if (qstrcmp(f[i].tag, tag) == 0)
                    return i;
            return -1;
        };
        for (int i = 0; i < fieldCount; ++i)
            result << i;
        // Swapping by table row works because the list still holds 0, 1, 2 and so on, where a
        // value equals its position. The three pairs share no tag, so an earlier swap does not
        // disturb a later one.
        auto swapTags = [&](const char *a, const char *b) { result.swapItemsAt(indexOf(a), indexOf(b)); };
        swapTags("PlayerTopSeatInactive", "PlayerTopSeatActive");
        swapTags("PlayerBottomSeatInactive", "PlayerBottomSeatActive");
        swapTags("ChatTextNickNotifyColor", "ChatLogTextColor");
        // Removed by value and after the swaps, because removing an entry shifts the positions
        // behind it. Without this entry checkField never sees Preview, so a style without a
        // preview is not reported as incomplete.
        result.removeOne(indexOf("Preview"));
        return result;
    }();
    return order;
}

// Only stores the two pointers and reads no file. The fields get their values from readStyleFile.
GameTableStyleReader::GameTableStyleReader(ConfigFile *config, QWidget *parent)
    : configFile(config)
    , dialogParent(parent)
{
}

GameTableStyleReader::~GameTableStyleReader() = default;

// Tries the given file first. If it is refused but an earlier read has filled the fields, those
// values stay in use and the default style is not loaded over them. The default is loaded only
// when no read has ever succeeded.
void GameTableStyleReader::readStyleFile(QString path)
{
    if (readFrom(path) || fieldsRead)
        return;
    // Nothing earlier to keep: a file that cannot be read, parsed or used would leave the
    // table without its words and style sheets, and its action buttons would not work. The
    // default style stands in, as it does for a path that does not exist.
    const QString defaultFile = StyleFileSupport::appDataDir(configFile) + QLatin1String(defaultStyleFile);
    // The file that was just refused was the default itself, either asked for directly or put in
    // place of a path that does not exist. A second attempt would only repeat the failure and its
    // warning.
    if (currentFileName == defaultFile)
        return;
    fallBack = true;
    readFrom(defaultFile);
}

// Returns true once the fields are filled, even if some values or pictures had to be replaced; how
// complete the style was is told by state. False means the file could not be read, could not be
// parsed or is a card deck, and the field values were not touched.
bool GameTableStyleReader::readFrom(const QString &path)
{
    const QString appData = StyleFileSupport::appDataDir(configFile);
    // A path that does not exist is exchanged for the default file here, without a message;
    // fallBack is the only trace of it. A file that exists but proves unusable is handled by
    // readStyleFile instead.
    if (StyleFileSupport::exists(path)) {
        currentFileName = path;
    } else {
        currentFileName = appData + QLatin1String(defaultStyleFile);
        fallBack = true;
    }
    // Taken from the file really used, so it must come after the choice above. Picture values are
    // relative to this folder, and with the folder of the missing path they would point nowhere.
    currentDir = StyleFileSupport::folderOf(currentFileName);

    QByteArray content;
    if (!StyleFileSupport::readFile(currentFileName, content))
        return false;
    fileContent = content;
    QDomDocument doc;
    const QDomElement root = StyleFileSupport::parseRoot(fileContent, doc);
    if (root.isNull()) {
        loaded = false;
        StyleFileSupport::showWarning(
            dialogParent, trObject("Game Table Style Error"),
            trObject("Cannot load game table style file: %1 \n\nPlease check the style file or choose another style!")
                .arg(currentFileName));
        return false;
    }
    // A card deck style is also well-formed XML and would pass the parse. It is recognised by a
    // CardDeck element directly below the root and refused before a field is cleared.
    if (!root.firstChildElement(QStringLiteral("CardDeck")).isNull()) {
        StyleFileSupport::showWarning(dialogParent, trObject("Game Table Style Error"),
                                      trObject("A card deck style was selected instead of a game table style.\n"
                                         "Please select a game table style and try again!"));
        return false;
    }

    // From here on the read no longer fails. The checks that can refuse a file stand above this
    // point because readStyleFile counts on the old values being intact after a false result.
    const FieldInfo *f = fields();
    QHash<QString, int> byTag;
    for (int i = 0; i < fieldCount; ++i) {
        // Clearing comes first so that a tag absent from the new file ends up empty and is noticed
        // by checkField, instead of keeping the value of the previous style.
        this->*(f[i].member) = QString();
        byTag.insert(QLatin1String(f[i].tag), i);
    }
    // Tags that are not in the table are ignored. If a tag is delivered twice the later value
    // overwrites the earlier one, unlike in defaultValue, where the first one counts.
    StyleFileSupport::visitFields(root, QStringLiteral("TableStyle"), [&](const QString &tag, const QString &value) {
        const auto it = byTag.constFind(tag);
        if (it == byTag.constEnd())
            return;
        const FieldInfo &field = f[it.value()];
        // Pictures are stored with their folder in front so that the styling methods can use them
        // directly as paths. checkField relies on this prefix when it looks for "NULL" and when it
        // cuts the folder off again.
        this->*(field.member) = field.kind == Picture ? currentDir + value : value;
    });
    // The leading part, as long as the folder name, is cut off because previewPath takes the
    // folder and the remaining name as separate arguments.
    if (!Preview.isEmpty())
        Preview = StyleFileSupport::previewPath(currentDir, Preview.mid(currentDir.size()));

    leftItems.clear();
    itemPicsLeft.clear();
    // Makes the first defaultValue call of this read load the default file anew. Further calls in
    // the loop share that copy, so many missing fields cost one parse, and a complete style costs
    // none.
    defaultCacheValid = false;
    for (int i : checkOrder())
        checkField(f[i]);
    // The copy is needed only during the check, so its content is released and the next read
    // starts from the file again.
    defaultCacheValid = false;
    defaultCache.clear();

    // The state follows from this read alone, with or without a dialog parent.
    if (leftItems.isEmpty() && itemPicsLeft.isEmpty() && StyleFileSupport::isVersion(TavolexStyleFileVersion, 3))
        state = styleStateOk;
    else if (!TavolexStyleFileVersion.isEmpty() && !StyleFileSupport::isVersion(TavolexStyleFileVersion, 3))
        state = styleStateOutdated;
    else
        state = itemPicsLeft.isEmpty() ? styleStateFieldsMissing : styleStatePicturesMissing;
    // Set for incomplete styles as well, since the gaps have been dealt with by now. fieldsRead is
    // what makes readStyleFile keep these values when a later file is refused.
    loaded = true;
    fieldsRead = true;
    return true;
}

// Tests one field by its kind and records what is wrong. The value is held by reference, so a
// replacement goes straight into the member. Missing or malformed values go to leftItems by tag,
// unusable pictures to itemPicsLeft with their path.
void GameTableStyleReader::checkField(const FieldInfo &field)
{
    const QString tag = QLatin1String(field.tag);
    QString &value = this->*(field.member);
    switch (field.kind) {
    // Descriptive fields are only reported. They stay empty, as a value from the default style
    // would describe the wrong style.
    case Meta:
        if (value.isEmpty())
            leftItems << tag;
        break;
    case Window:
    case Size:
    case Colour: {
        // Window and size values must be integers and colours must pass isColour, because they are
        // later pasted into style sheets or converted to numbers. One malformed value could
        // otherwise spoil a whole sheet.
        const bool valid = field.kind == Colour ? StyleFileSupport::isColour(value) : StyleFileSupport::isInteger(value);
        if (!valid) {
            value = defaultValue(tag, 0);
            leftItems << tag;
        }
        break;
    }
    case Picture: {
        // Empty means that no value was assigned for this tag. This counts as a missing field, not
        // as a missing picture, so it goes to leftItems although the default picture is used in
        // both cases.
        if (value.isEmpty()) {
            value = defaultValue(tag, 1);
            leftItems << tag;
            break;
        }
        // "NULL" is how a style says that it has no picture of its own here. It is accepted
        // without a file check and kept, since setSeatStyle and getActionPic look for this word
        // later.
        if (value == currentDir + QLatin1String("NULL"))
            break;
        // The rule for permitted names applies to what the style file wrote, so the folder added
        // by readFrom is taken off first. The existence check needs the full path.
        const QString relative = value.mid(currentDir.size());
        if (!StyleFileSupport::isSafePictureValue(relative) || !StyleFileSupport::exists(value)) {
            // Recorded before the value is replaced, so that the message shows the path that was
            // looked for and not that of the default picture.
            itemPicsLeft << tag + QStringLiteral(" = ") + value;
            value = defaultValue(tag, 1);
        }
        break;
    }
    case Text:
        if (value.isEmpty()) {
            // Texts are not taken from the default style; the word "NULL" marks them as absent.
            value = QStringLiteral("NULL");
            leftItems << tag;
        }
        break;
    }
}

// Looks up a tag in the default style. Kind 1 asks for a picture and puts the default style's
// folder in front; other kinds give the value as written. The folder must be the default one, not
// currentDir, because the picture lies beside the default file.
QString GameTableStyleReader::defaultValue(const QString &tag, int kind)
{
    if (!defaultCacheValid) {
        defaultCache.clear();
        QByteArray content;
        QDomDocument doc;
        if (StyleFileSupport::readFile(StyleFileSupport::appDataDir(configFile) + QLatin1String(defaultStyleFile),
                                       content)) {
            const QDomElement root = StyleFileSupport::parseRoot(content, doc);
            // The first element of a tag counts here, as in getFallBackFieldContent.
            StyleFileSupport::visitFields(root, QStringLiteral("TableStyle"), [&](const QString &t, const QString &v) {
                if (!defaultCache.contains(t))
                    defaultCache.insert(t, v);
            });
        }
        // Set even if the default file could not be read. The cache is then empty and later
        // lookups return empty strings, without trying the file again for each field.
        defaultCacheValid = true;
    }
    const auto it = defaultCache.constFind(tag);
    // A tag that the default style lacks gives an empty string for pictures too, not the bare
    // folder, so a caller can still recognise it by isEmpty.
    if (it == defaultCache.constEnd())
        return QString();
    return kind == 1 ? StyleFileSupport::appDataDir(configFile) + QLatin1String(defaultStyleFolder) + it.value()
                     : it.value();
}

// Drops the cache before and after the lookup, so each call parses the default file as it is now
// and leaves nothing in memory. For many fields in a row this is much slower than the shared cache
// that readFrom uses.
QString GameTableStyleReader::getFallBackFieldContent(QString field, int kind)
{
    defaultCacheValid = false;
    const QString value = defaultValue(field, kind);
    defaultCacheValid = false;
    defaultCache.clear();
    return value;
}

// Shows at most one message, as state holds a single result. A differing version outranks missing
// items, and missing pictures outrank missing fields: a style of version 2 that lacks four
// pictures is only called outdated, and one of version 3 that lacks a colour and a picture gets
// the picture message. A good or unread style shows nothing.
void GameTableStyleReader::showErrorMessage()
{
    switch (state) {
    case styleStateOutdated: showOutdatedErrorMessage(); break;
    case styleStateFieldsMissing: showLeftItemsErrorMessage(); break;
    case styleStatePicturesMissing: showItemPicsLeftErrorMessage(); break;
    default: break;
    }
}

void GameTableStyleReader::showLeftItemsErrorMessage()
{
    // The three values go into a single arg call, which replaces the markers in one pass. With
    // chained calls a "%2" inside the style's own description would be taken for a marker. The
    // other two messages do the same.
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 5, trObject("Game Table Style Error - Fields content missing"),
        trObject("Selected game table style \"%1\" seems to be incomplete or defective. \n\nThe value(s) of: \n%2 \nis/are "
           "missing. \n\nAnyway you can play with this style, because the missing content will be filled up by "
           "Tavolex default style. \n\nPlease contact the game table style builder via \"%3\".")
            .arg(StyleDescription, leftItems.join(QLatin1Char('\n')), StyleFileSupport::contact(StyleMaintainerEMail)));
}

void GameTableStyleReader::showItemPicsLeftErrorMessage()
{
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 7, trObject("Game Table Style Error - Pictures missing"),
        trObject("One or more pictures from current game table style \"%1\" were not found: \n\n%2 \n\nAnyway you can play "
           "with this style, because the missing content will be filled up by Tavolex default style. \n\nPlease "
           "contact the game table style builder via \"%3\".")
            .arg(StyleDescription, itemPicsLeft.join(QLatin1Char('\n')),
                 StyleFileSupport::contact(StyleMaintainerEMail)));
}

void GameTableStyleReader::showOutdatedErrorMessage()
{
    // The 3 shown as the current version is written separately from the 3 that readFrom compares
    // with, so both places must change when the format version is raised.
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 8, trObject("Game Table Style Error - Outdated"),
        trObject("Selected game table style \"%1\" seems to be outdated. \nThe current Tavolex game table style version is "
           "\"%2\", but this style has version \"%3\" set. \n\nAnyway you can play with this style, because the "
           "missing content will be filled up by Tavolex default style. \n\nPlease contact the game table style "
           "builder  via \"%4\".")
            .arg(StyleDescription, QString::number(3), TavolexStyleFileVersion,
                 StyleFileSupport::contact(StyleMaintainerEMail)));
}

// Follows the same states as showErrorMessage but also has a text for a good style. Before the
// first read the result is empty.
QString GameTableStyleReader::getMyStateToolTipInfo()
{
    switch (state) {
    case styleStateOk: return trObject("Everything OK!");
    case styleStateOutdated: return trObject("This style is outdated, please contact style maintainer for this issue.");
    case styleStateFieldsMissing:
        return trObject("Some style fields are missing, please contact style maintainer for this issue.");
    case styleStatePicturesMissing:
        return trObject("Some pictures are missing, please contact style maintainer for this issue.");
    default: return QString();
    }
}

// ---- style sheets ----

QString GameTableStyleReader::labelSheet(const QString &size, const QString &colour) const
{
    // Colours are stored without "#", which is added here. font1String is inserted as it is, so it
    // has to be a complete declaration with its own semicolon, or the font size after it would be
    // lost.
    return QStringLiteral("QLabel { ") + font1String + QStringLiteral(" font-size: ") + size +
           QStringLiteral("px; font-weight: bold; color: #") + colour + QStringLiteral("; }");
}

void GameTableStyleReader::setCashLabelStyle(QLabel *label)
{
    label->setStyleSheet(labelSheet(cashLabelFontSize, PlayerCashTextColor));
}

void GameTableStyleReader::setSetLabelStyle(QLabel *label)
{
    label->setStyleSheet(labelSheet(setLabelFontSize, PlayerBetTextColor));
}

void GameTableStyleReader::setPlayerNameLabelStyle(QLabel *label)
{
    label->setStyleSheet(labelSheet(playerNameLabelFontSize, PlayerNickTextColor));
}

void GameTableStyleReader::setSmallFontBoardStyle(QLabel *label)
{
    label->setStyleSheet(labelSheet(smallBoardFontSize, BoardSmallTextColor));
}

void GameTableStyleReader::setBigFontBoardStyle(QLabel *label)
{
    label->setStyleSheet(labelSheet(bigBoardFontSize, BoardBigTextColor));
}

void GameTableStyleReader::setSpectatorNumberLabelStyle(QLabel *label)
{
    // The size is fixed at 12px and the colour is that of the menu text, so labelSheet, which
    // takes the size from a variable, is not used.
    label->setStyleSheet(QStringLiteral("QLabel { ") + font1String +
                         QStringLiteral(" font-size: 12px; font-weight: bold; color: #") + MenuTextColor +
                         QStringLiteral("; }"));
    label->setAlignment(Qt::AlignHCenter);
}

// Shared by both chat widgets, which differ only in their type name. The selector must bring its
// opening brace, as in "QTextBrowser { "; the matching closing brace is added after the border
// setting.
QString GameTableStyleReader::chatLogSheet(const QString &selector) const
{
    // The 17px margin at the top and bottom of the scroll bar keeps room for the two line buttons:
    // 15px of height plus a 1px border above and below. If the button height changes, the margin
    // has to change with it.
    return selector + font2String + QStringLiteral(" font-size: ") + ChatLogTextSize + QStringLiteral("px; color: #") +
           ChatLogTextColor + QStringLiteral("; background-color: #") + ChatLogBgColor +
           QStringLiteral("; border:none; } QScrollBar:vertical { border: 1px solid #") + ChatLogScrollBarBorderColor +
           QStringLiteral("; background: #") + ChatLogScrollBarBgColor +
           QStringLiteral("; width: 15px; margin: 17px -1px 17px 0px; } QScrollBar::handle:vertical { border-radius: "
                          "1px; border: 1px solid #") +
           ChatLogScrollBarHandleBorderColor + QStringLiteral("; background: #") + ChatLogScrollBarHandleBgColor +
           QStringLiteral("; min-height: 20px; } QScrollBar::add-line:vertical { margin-right: 0px; margin-left: 1px; "
                          "border-bottom-right-radius: 2px; border-bottom-left-radius: 2px; border-top-right-radius: "
                          "1px; border-top-left-radius: 1px; border: 1px solid #") +
           ChatLogScrollBarHandleBorderColor + QStringLiteral("; background: #") + ChatLogScrollBarHandleBgColor +
           QStringLiteral("; height: 15px; subcontrol-position: bottom; subcontrol-origin: margin; } "
                          "QScrollBar::sub-line:vertical { margin-right: 0px; margin-left: 1px; "
                          "border-bottom-right-radius: 1px; border-bottom-left-radius: 1px; border-top-right-radius: "
                          "2px; border-top-left-radius: 2px; border: 1px solid #") +
           ChatLogScrollBarHandleBorderColor + QStringLiteral("; background: #") + ChatLogScrollBarHandleBgColor +
           QStringLiteral("; height: 15px; subcontrol-position: top; subcontrol-origin: margin; } "
                          "QScrollBar:up-arrow:vertical, QScrollBar::down-arrow:vertical { border: 1px solid #") +
           ChatLogScrollBarArrowBorderColor + QStringLiteral("; height: 3px; width: 3px; background: #") +
           ChatLogScrollBarArrowBgColor +
           QStringLiteral("; } QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
}

void GameTableStyleReader::setChatLogStyle(QTextBrowser *browser)
{
    browser->setStyleSheet(chatLogSheet(QStringLiteral("QTextBrowser { ")));
}

void GameTableStyleReader::setChatLogStyle(QPlainTextEdit *edit)
{
    edit->setStyleSheet(chatLogSheet(QStringLiteral("QPlainTextEdit { ")));
}

void GameTableStyleReader::setChatInputStyle(QLineEdit *edit)
{
    // Uses the chat log's text size and colours so that input line and log look like one area,
    // divided by a top border in the colour of the tab frame.
    edit->setStyleSheet(QStringLiteral("QLineEdit { ") + font2String + QStringLiteral(" font-size: ") +
                        ChatLogTextSize + QStringLiteral("px; color: #") + ChatLogTextColor +
                        QStringLiteral("; background-color: #") + ChatLogBgColor +
                        QStringLiteral("; border-top: 2px solid #") + TabWidgetBorderColor + QStringLiteral("; }"));
}

// Index 0 is the flop holder, 1 the turn and 2 the river. Other values leave the label as it was.
void GameTableStyleReader::setCardHolderStyle(QLabel *label, int index)
{
    const QString *pictures[] = {&CardHolderFlop, &CardHolderTurn, &CardHolderRiver};
    if (index < 0 || index > 2)
        return;
    label->setPixmap(QPixmap(*pictures[index]));
}

void GameTableStyleReader::setMenuBarStyle(QMenuBar *menuBar)
{
    menuBar->setAttribute(Qt::WA_TranslucentBackground);
    // Selected and pressed items exchange text and background colour, so a style needs just two
    // menu colours and these two must differ enough to stay readable both ways.
    menuBar->setStyleSheet(QStringLiteral("QMenuBar { background-color: #") + MenuBgColor +
                           QStringLiteral("; font-size:12px; border-width: 0px;} QMenuBar::item { background: "
                                          "transparent; color: #") +
                           MenuTextColor + QStringLiteral("; } QMenuBar::item:selected { background: #") +
                           MenuTextColor + QStringLiteral("; color: #") + MenuBgColor +
                           QStringLiteral("; } QMenuBar::item:pressed { background: #") + MenuTextColor +
                           QStringLiteral("; color: #") + MenuBgColor + QStringLiteral("; }"));
}

// Mode 0 is the normal look, with separate colours for an enabled and a disabled button. Mode 1 is
// the blink look and holds for both conditions. Another mode changes nothing, so the button keeps
// its last sheet; to end blinking, call again with mode 0.
void GameTableStyleReader::setBreakButtonStyle(QPushButton *button, int mode)
{
    if (mode == 0) {
        button->setStyleSheet(QStringLiteral("QPushButton:enabled { background-color: #") + BreakLobbyButtonBgColor +
                              QStringLiteral("; color: #") + BreakLobbyButtonTextColor +
                              QStringLiteral(";} QPushButton:disabled { background-color: #") +
                              BreakLobbyButtonBgDisabledColor + QStringLiteral("; color: #") +
                              BreakLobbyButtonTextDisabledColor + QStringLiteral("; font-weight: 900;}"));
    } else if (mode == 1) {
        button->setStyleSheet(QStringLiteral("QPushButton { background-color: #") + BreakLobbyButtonBgBlinkColor +
                              QStringLiteral("; color: #") + BreakLobbyButtonTextBlinkColor + QStringLiteral(";}"));
    }
}

void GameTableStyleReader::setSpeedStringStyle(QLabel *label)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: #") + SpeedTextColor + QStringLiteral(";}"));
}

void GameTableStyleReader::setVoteButtonStyle(QPushButton *button)
{
    // Only the enabled button gets the style's colours; the disabled one has no rule here and
    // keeps its usual look.
    button->setStyleSheet(QStringLiteral("QPushButton:enabled { background-color: #") + VoteButtonBgColor +
                          QStringLiteral("; color: #") + VoteButtonTextColor + QStringLiteral(";} "));
}

void GameTableStyleReader::setVoteStringsStyle(QLabel *label)
{
    label->setStyleSheet(QStringLiteral("QLabel { color: #") + TabWidgetTextColor +
                         QStringLiteral("; font-size: 11px;}"));
}

// The row is chosen by the object name of the box: seats 0, 1, 2, 8 and 9 use the bottom pictures,
// and every other name, even an unknown one, uses the top ones. Renaming these group boxes in the
// form would therefore change their picture without an error.
void GameTableStyleReader::setSeatStyle(QGroupBox *seat, bool active)
{
    static const QStringList bottomSeats{QStringLiteral("groupBox0"), QStringLiteral("groupBox1"),
                                         QStringLiteral("groupBox2"), QStringLiteral("groupBox8"),
                                         QStringLiteral("groupBox9")};
    const bool bottom = bottomSeats.contains(seat->objectName());
    const QString &picture = bottom ? (active ? PlayerBottomSeatActive : PlayerBottomSeatInactive)
                                    : (active ? PlayerTopSeatActive : PlayerTopSeatInactive);
    // A seat marked "NULL", or one whose picture file is gone by now, gets a sheet without a
    // picture. Setting this sheet also removes the picture of the previous style or seat
    // condition.
    if (picture.contains(QLatin1String("NULL")) || !StyleFileSupport::exists(picture))
        seat->setStyleSheet(QStringLiteral("QGroupBox { border:none; }"));
    else
        seat->setStyleSheet(QStringLiteral("QGroupBox { border:none; background-image: url(\"") + picture +
                            QStringLiteral("\") }"));
}

void GameTableStyleReader::setPlayerSeatInactiveStyle(QGroupBox *seat)
{
    setSeatStyle(seat, false);
}

void GameTableStyleReader::setPlayerSeatActiveStyle(QGroupBox *seat)
{
    setSeatStyle(seat, true);
}

void GameTableStyleReader::setBetValueInputStyle(QSpinBox *spinBox)
{
    // The disabled rule overrides only the two colours, so font and size stay the same when the
    // box is switched on or off.
    spinBox->setStyleSheet(QStringLiteral("QSpinBox { ") + font1String + QStringLiteral(" font-size: ") +
                           betValueFontSize + QStringLiteral("px; font-weight: bold; background-color: #") +
                           BetInputBgColor + QStringLiteral("; color: #") + BetInputTextColor +
                           QStringLiteral("; } QSpinBox:disabled { background-color: #") + BetInputDisabledBgColor +
                           QStringLiteral("; color: #") + BetInputDisabledTextColor + QStringLiteral(" }"));
}

void GameTableStyleReader::setSliderStyle(QSlider *slider)
{
    // The negative handle margin lets the handle stand out 7px above and below the 3px groove,
    // 17px in all. Without it the handle would be as thin as the groove.
    slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { border: 1px solid #") +
                          BetSpeedSliderGrooveBorderColor + QStringLiteral(";") + QStringLiteral(" height: 3px;") +
                          QStringLiteral(" background: #") + BetSpeedSliderGrooveBgColor +
                          QStringLiteral("; margin: 4px 0; border-radius: 2px; } QSlider::handle:horizontal { "
                                         "background: #") +
                          BetSpeedSliderHandleBgColor + QStringLiteral("; border: 1px solid #") +
                          BetSpeedSliderHandleBorderColor +
                          QStringLiteral("; width: 12px; margin: -7px 0; border-radius: 4px;}"));
}

void GameTableStyleReader::setAwayRadioButtonsStyle(QRadioButton *radio)
{
    // Closes the quoted path, the url and the rule in one go, so each picture path below must be
    // followed by it or by the same characters.
    const QString url = QStringLiteral("\");} ");
    // Among equally specific rules the later one wins. Hover therefore stands before pressed: a
    // button held down by the mouse is under the pointer as well and must show the pressed
    // picture. That picture is the same whether the button is checked or not.
    radio->setStyleSheet(
        QStringLiteral("QRadioButton { color: #") + TabWidgetTextColor +
        QStringLiteral("; } QRadioButton::indicator { width: 13px; height: 13px;} QRadioButton::indicator::checked { "
                       "image: url(\"") +
        RadioButtonChecked + QStringLiteral("\");}  QRadioButton::indicator::unchecked { image: url(\"") +
        RadioButtonUnchecked + url + QStringLiteral("QRadioButton::indicator:unchecked:hover { image: url(\"") +
        RadioButtonUncheckedHover + url + QStringLiteral("QRadioButton::indicator:unchecked:pressed { image: url(\"") +
        RadioButtonPressed + url + QStringLiteral("QRadioButton::indicator::checked { image: url(\"") +
        RadioButtonChecked + url + QStringLiteral("QRadioButton::indicator:checked:hover { image: url(\"") +
        RadioButtonCheckedHover + url + QStringLiteral("QRadioButton::indicator:checked:pressed { image: url(\"") +
        RadioButtonPressed + QStringLiteral("\");}"));
}

// Styles the frame and the tabs as one shape. The two parts get separate sheets, but both draw on
// the same border and background colours, so a change to one sheet usually needs its match in the
// other.
void GameTableStyleReader::setTabWidgetStyle(QTabWidget *tabWidget, QTabBar *tabBar)
{
    tabWidget->setStyleSheet(QStringLiteral("QTabWidget::pane { border: 2px solid #") + TabWidgetBorderColor +
                             QStringLiteral("; border-radius: 2px; background-color: #") + TabWidgetBgColor +
                             QStringLiteral("; }  QTabWidget::tab-bar { left: 5px; } "));
    const QString padding = QStringLiteral("padding-top: ") + tabBarPaddingTop + QStringLiteral("px; padding-left:") +
                            tabBarPaddingSide + QStringLiteral("px; padding-right:") + tabBarPaddingSide +
                            QStringLiteral("px;");
    // An unselected tab has a bottom edge in the border colour, while the selected one has it in
    // the background colour and so seems to open into the page below. The selected tab also
    // reaches 4px over its neighbours on both sides; the first and last rules take this back at
    // the outer ends, and a single tab has no margin at all.
    tabBar->setStyleSheet(
        QStringLiteral("QTabBar::tab{ ") + font2String + QStringLiteral("font-size: 11px; ") +
        QStringLiteral(" color: #") + TabWidgetTextColor + QStringLiteral("; background-color: #") + TabWidgetBgColor +
        QStringLiteral("; border: 2px solid #") + TabWidgetBorderColor + QStringLiteral("; border-bottom-color: #") +
        TabWidgetBorderColor + QStringLiteral("; border-top-left-radius: 4px; border-top-right-radius: 4px; ") +
        padding + QStringLiteral("} QTabBar::tab:selected, QTabBar::tab:hover { background-color: #") +
        TabWidgetBgColor + QStringLiteral("; ") + padding + QStringLiteral("} QTabBar::tab:selected { border-color: #") +
        TabWidgetBorderColor + QStringLiteral("; border-bottom-color: #") + TabWidgetBgColor + QStringLiteral("; ") +
        padding + QStringLiteral("}  QTabBar::tab:!selected { margin-top: 2px; ") + padding +
        QStringLiteral("} QTabBar::tab:selected { margin-left: -4px; margin-right: -4px; ") + padding +
        QStringLiteral("} QTabBar::tab:first:selected { margin-left: 0; ") + padding +
        QStringLiteral("} QTabBar::tab:last:selected { margin-right: 0; ") + padding +
        QStringLiteral("} QTabBar::tab:only-one { margin: 0; } "));
}

// ---- action buttons and pictures ----

QString GameTableStyleReader::actionButtonSheet(const QString &base, const QString &colour, const QString &unchecked,
                                                const QString &checked, const QString &hover,
                                                const QString &checkedHover) const
{
    // Ends inside an open url, so each use must be followed by a picture path and then by the
    // closing quote and bracket.
    const QString rule = QStringLiteral("background-repeat: no-repeat; background-position: center center; "
                                        "background-image: url(\"");
    // The hover rule follows the checked rule and is equally specific, so by itself it would win
    // on a checked button under the mouse. The last rule names both conditions and gives that case
    // its own picture.
    return QStringLiteral("QPushButton { border:none; ") + rule + base + QStringLiteral("\"); ") + font1String +
           QStringLiteral(" font-size: ") + actionButtonFontSize + QStringLiteral("px; font-weight: bold; color: #") +
           colour + QStringLiteral(";} QPushButton:unchecked { ") + rule + unchecked +
           QStringLiteral("\"); } QPushButton:checked { ") + rule + checked +
           QStringLiteral("\");} QPushButton:hover { ") + rule + hover +
           QStringLiteral("\"); } QPushButton:checked:hover { ") + rule + checkedHover + QStringLiteral("\");}");
}

// Mode 0 uses the normal text colour and the hover pictures. Mode 1 keeps the text colour but
// shows no reaction to the mouse. Mode 2 has the hover pictures again with the text colour for
// checkable buttons. All four buttons are dereferenced and must exist.
void GameTableStyleReader::applyButtonsStyle(QPushButton *betRaise, QPushButton *callCheck, QPushButton *fold,
                                             QPushButton *allIn, int mode)
{
    if (mode < 0 || mode > 2)
        return;
    // Six references of the same type are filled by position, so two names in the wrong order
    // would still compile. Each row must follow this order: default, hover, checked, checked with
    // hover, text, checkable text. The references point to the members, so no string is copied.
    struct Pictures {
        QPushButton *button;
        const QString &def, &hover, &checked, &checkedHover, &text, &checkableText;
    };
    const Pictures buttons[] = {
        {betRaise, BetRaiseButtonDefault, BetRaiseButtonHover, BetRaiseButtonChecked, BetRaiseButtonCheckedHover,
         BetRaiseButtonTextColor, BetRaiseButtonCheckableTextColor},
        {callCheck, CheckCallButtonDefault, CheckCallButtonHover, CheckCallButtonChecked, CheckCallButtonCheckedHover,
         CheckCallButtonTextColor, CheckCallButtonCheckableTextColor},
        {fold, FoldButtonDefault, FoldButtonHover, FoldButtonChecked, FoldButtonCheckedHover, FoldButtonTextColor,
         FoldButtonCheckableTextColor},
        {allIn, AllInButtonDefault, AllInButtonHover, AllInButtonChecked, AllInButtonCheckedHover, AllInButtonTextColor,
         AllInButtonCheckableTextColor},
    };
    for (const Pictures &b : buttons) {
        const QString &colour = mode == 2 ? b.checkableText : b.text;
        // In mode 1 each hover picture is replaced by the one already showing, so moving the mouse
        // over the button makes no visible difference.
        const QString &hover = mode == 1 ? b.def : b.hover;
        const QString &checkedHover = mode == 1 ? b.checked : b.checkedHover;
        b.button->setStyleSheet(actionButtonSheet(b.def, colour, b.def, b.checked, hover, checkedHover));
    }
}

// Gets by with two pictures by passing the default and the hover picture several times. Going
// through actionButtonSheet keeps font and size equal to those of the four action buttons.
void GameTableStyleReader::applyShowMyCardsButtonStyle(QPushButton *button)
{
    // The button is never checkable; its checked rule names the hover picture.
    button->setStyleSheet(actionButtonSheet(ShowMyCardsButtonDefault, ShowMyCardsButtonTextColor,
                                            ShowMyCardsButtonDefault, ShowMyCardsButtonHover, ShowMyCardsButtonHover,
                                            ShowMyCardsButtonHover));
}

// Gives the path of the picture for a player's action, from the style or from the built-in set.
// The setting is read on each call, so a change takes effect with the next picture and needs no
// new read of the style.
QString GameTableStyleReader::getActionPic(int action)
{
    struct Pic {
        const QString &field;
        const char *builtIn;
    };
    const Pic pics[] = {
        {ActionFoldI18NPic, "gfx/gui/misc/actionpics/action_fold.png"},
        {ActionCheckI18NPic, "gfx/gui/misc/actionpics/action_check.png"},
        {ActionCallI18NPic, "gfx/gui/misc/actionpics/action_call.png"},
        {ActionBetI18NPic, "gfx/gui/misc/actionpics/action_bet.png"},
        {ActionRaiseI18NPic, "gfx/gui/misc/actionpics/action_raise.png"},
        {ActionAllInI18NPic, "gfx/gui/misc/actionpics/action_allin.png"},
        {ActionWinnerI18NPic, "gfx/gui/misc/actionpics/action_winner.png"},
    };
    // Actions count from 1 and the array from 0, so 1 is fold, 4 is pics[3], bet, and 7 is the
    // winner picture. Other numbers, 0 among them, give an empty path.
    if (action < 1 || action > 7)
        return QString();
    const Pic &pic = pics[action - 1];
    const QString dataDir = StyleFileSupport::appDataDir(configFile);
    // A nonzero setting overrules the style for all seven pictures. Without a config object the
    // setting counts as off.
    const bool builtInOnly = configFile && configFile->readConfigInt("DontTranslateInternationalPokerStringsFromStyle") != 0;
    if (builtInOnly || pic.field.endsWith(QLatin1String("NULL")))
        return dataDir + QLatin1String(pic.builtIn);
    return pic.field;
}

namespace {

// Blank pixels on each side of the text. The outline drawn later is 3 wide and reaches 1.5 beyond
// the letters, so without a margin it would be cut off at the edge.
const int kActionTextMargin = 9;

// Measuring and painting must both take their font from here, since another weight or family would
// make the fitted sizes wrong. QFont needs a pixel size above zero, hence the lower bound of 1.
QFont actionTextFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(qMax(1, pixelSize));
    font.setWeight(QFont::Bold);
    return font;
}

qreal lineWidth(const QFontMetricsF &metrics, const QString &line)
{
    // The rectangle is merely large enough not to limit the text. actionTextSize measures the
    // height with the same rectangle and flags, so fitting, pixmap size and centring rest on the
    // same figures.
    return metrics.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, line).width();
}

// The picture's size: the widest line and the lines' height, with the margin all round.
QSize actionTextSize(const QStringList &lines, const QFontMetricsF &metrics)
{
    qreal width = 0;
    for (const QString &line : lines)
        width = qMax(width, lineWidth(metrics, line));
    const qreal height =
        metrics.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, lines.join(QLatin1Char('\n'))).height();
    // Fractions are dropped before the margins are added: a text 100.7 wide gives 100 + 18 = 118
    // pixels. The lost part of a pixel falls into the margin.
    return QSize(int(width) + 2 * kActionTextMargin, int(height) + 2 * kActionTextMargin);
}

// Greedy lines of at most the given width from the pieces, each piece joined to the last
// line by a blank while it fits.
QStringList fillLines(const QStringList &pieces, const QFontMetricsF &metrics, qreal width)
{
    // If "fifth card" fits but "fifth card Ace" does not, the result is "fifth card" and "Ace". A
    // piece too wide by itself still becomes a line of its own and is not cut, so callers must
    // measure the result and cannot rely on the width being kept.
    QStringList lines;
    for (const QString &piece : pieces) {
        const QString longer = lines.isEmpty() ? QString() : lines.last() + QLatin1Char(' ') + piece;
        if (!lines.isEmpty() && lineWidth(metrics, longer) <= width)
            lines.last() = longer;
        else
            lines << piece;
    }
    return lines;
}

// Lines of a hand name break after its commas, where its parts end ("Two Pair, Kings and
// Queens," / "fifth card Ace"); a part wider than a line breaks between its words.
QStringList breakIntoLines(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    QStringList pieces;
    const QStringList parts = text.split(QStringLiteral(", "));
    for (int i = 0; i < parts.size(); ++i) {
        // Splitting removed the comma and the blank. The comma is put back on every part but the
        // last; the blank returns in fillLines if the parts share a line.
        const QString part = i + 1 < parts.size() ? parts[i] + QLatin1Char(',') : parts[i];
        if (lineWidth(metrics, part) <= width)
            pieces << part;
        else
            pieces << fillLines(part.split(QLatin1Char(' ')), metrics, width);
    }
    // Parts and the lines of broken parts go through the filling once more, so short neighbours
    // are joined again. "Two Pair," and "Kings and Queens," end up on one line if there is room,
    // and the last words of a broken part can share a line with the next part.
    return fillLines(pieces, metrics, width);
}

} // namespace

// Renders without a size limit: the box is as large as Qt lets a widget be, so the text stays on
// one line at the style's full size.
QPixmap GameTableStyleReader::renderActionStyleText(QString const &text)
{
    if (text.isEmpty())
        return QPixmap();
    return renderActionStyleText(text, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Finds lines and font size for a text in three rounds, each trying sizes from large to small and
// returning the first that fits. With a style size of 30 and a small size of 14, one line is tried
// from 30 to 27, up to two lines from 30 to 14, and then any number of lines from 14 down to 2.
GameTableStyleReader::ActionTextLayout GameTableStyleReader::fitActionStyleText(QString const &text, QSize box) const
{
    // Never below 1, so the loops and the font always get a usable size. legibleSize is also held
    // at or below styleSize, otherwise the second round would have no size to try.
    const int styleSize = qMax(1, StyleFileSupport::toNumber(bigBoardFontSize));
    // Smaller than the counters beside the board only when nothing else fits.
    const int legibleSize = qMin(styleSize, qMax(1, StyleFileSupport::toNumber(smallBoardFontSize)));
    // The margins belong to the picture but not to the text: a box 200 wide leaves 182 for a line.
    const qreal lineRoom = box.width() - 2 * kActionTextMargin;
    // Compares the complete picture with the box, margins included, and so also rejects lines that
    // breakIntoLines could not make narrow enough.
    auto fits = [&](const QStringList &lines, const QFontMetricsF &metrics) {
        const QSize size = actionTextSize(lines, metrics);
        return size.width() <= box.width() && size.height() <= box.height();
    };
    // One line, a little smaller if need be; then two lines down to the legible size, so that
    // the cards under the name still show; then as many lines as it takes.
    for (int size = styleSize; size >= qMax(legibleSize, styleSize * 9 / 10); --size) {
        const QFontMetricsF metrics(actionTextFont(size));
        if (fits({text}, metrics))
            return {{text}, size};
    }
    // Starts again at the full size, because two large lines are preferred to one line reduced by
    // more than a tenth.
    for (int size = styleSize; size >= legibleSize; --size) {
        const QFontMetricsF metrics(actionTextFont(size));
        const QStringList lines = breakIntoLines(text, metrics, lineRoom);
        if (lines.size() <= 2 && fits(lines, metrics))
            return {lines, size};
    }
    // The number of lines is no longer limited. Size 1 is left to the return below, which does not
    // measure it.
    for (int size = legibleSize; size > 1; --size) {
        const QFontMetricsF metrics(actionTextFont(size));
        const QStringList lines = breakIntoLines(text, metrics, lineRoom);
        if (fits(lines, metrics))
            return {lines, size};
    }
    // The last resort, returned without a fit test so that there is always a result. In a very
    // small box the picture can therefore be larger than the box.
    return {breakIntoLines(text, QFontMetricsF(actionTextFont(1)), lineRoom), 1};
}

// Draws the text in black with a yellow outline on a transparent ground, in the layout that
// fitActionStyleText chose. The pixmap is only as large as the text needs and does not fill the
// box. An empty text gives a null pixmap.
QPixmap GameTableStyleReader::renderActionStyleText(QString const &text, QSize box)
{
    if (text.isEmpty())
        return QPixmap();
    const ActionTextLayout layout = fitActionStyleText(text, box);
    const QFont font = actionTextFont(layout.pixelSize);
    const QFontMetricsF metrics(font);
    const QSize size = actionTextSize(layout.lines, metrics);
    QPixmap pixmap(size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath path;
    const qreal textWidth = size.width() - 2 * kActionTextMargin;
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QString &line = layout.lines[i];
        // Centres each line on a whole pixel. The widest line may be a fraction wider than the
        // room, since actionTextSize drops fractions: (100 - 100.7) / 2 rounds down to -1, which
        // the qMax below raises to 0.
        const qreal indent = std::floor((textWidth - lineWidth(metrics, line)) / 2);
        // addText expects the baseline and not the top edge, hence the ascent. With an ascent of
        // 20 and a line spacing of 25, the first baseline is at 29 and the second at 54.
        path.addText(kActionTextMargin + qMax<qreal>(0, indent), metrics.ascent() + kActionTextMargin + i * metrics.lineSpacing(),
                     font, line);
    }
    painter.setBrush(Qt::NoBrush);
    // The outline goes first. It is centred on the letter edges, and the black fill drawn
    // afterwards covers its inner half, which leaves 1.5 pixels of yellow around full-width
    // letters. In the reverse order the yellow would eat into them.
    painter.setPen(QPen(QBrush(Qt::yellow), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::black));
    painter.drawPath(path);
    // Ends painting before the pixmap is returned; the painter's own destructor would run only
    // after the return value has been made.
    painter.end();
    return pixmap;
}

// ---- window geometry and backgrounds ----

void GameTableStyleReader::setWindowsGeometry(QMainWindow *window)
{
    // Limits are measured against the available area of the primary screen, which leaves out space
    // reserved by the desktop such as a task bar, and not against the screen the window is on.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int w = available.width(), h = available.height();
    QAction *fullScreen = window->findChild<QAction *>(QStringLiteral("actionFullScreen"));
    // Switches the menu action, if the window has one of that name, and takes a window that may no
    // longer be full screen back to normal size. Both branches call it before they set limits, so
    // the new limits apply to a normal window.
    auto allowFullScreen = [&](bool allowed) {
        if (fullScreen)
            fullScreen->setEnabled(allowed);
        if (!allowed && window->isFullScreen()) {
            window->showNormal();
            window->move(50, 50);
        }
    };
    const int fixedWidth = StyleFileSupport::toNumber(FixedWindowWidth);
    const int fixedHeight = StyleFileSupport::toNumber(FixedWindowHeight);
    const int minWidth = StyleFileSupport::toNumber(MinimumWindowWidth);
    const int minHeight = StyleFileSupport::toNumber(MinimumWindowHeight);
    const int maxWidth = StyleFileSupport::toNumber(MaximumWindowWidth);
    const int maxHeight = StyleFileSupport::toNumber(MaximumWindowHeight);

    // A fixed style pins the window by making minimum and maximum equal, and ignores the minimum
    // and maximum fields. Full screen is offered only if the fixed size is exactly the available
    // area, as a pinned window could not fill any other.
    if (StyleFileSupport::toNumber(IfFixedWindowSize) != 0) {
        allowFullScreen(fixedWidth == w && fixedHeight == h);
        window->setMinimumSize(fixedWidth, fixedHeight);
        window->setMaximumSize(fixedWidth, fixedHeight);
        window->resize(fixedWidth, fixedHeight);
        return;
    }
    // Full screen needs a style that may grow to the available area in both directions. With a
    // maximum of 1600 × 1200 and 1920 × 1080 available it is refused, because 1600 is less than
    // 1920.
    allowFullScreen(!(maxWidth < w || maxHeight < h));
    int minimumHeight = minHeight;
    const QImage table(Table);
    // Raises the minimum height to that of the table picture scaled to the minimum width. A
    // picture of 1000 × 625 and a minimum width of 800 give 500, so a minimum height of 480
    // becomes 500. The conversion to double keeps the fraction for rounding up. If the picture
    // cannot be loaded, the style's own height counts.
    if (!table.isNull() && table.width() > 0 && table.height() > 0)
        minimumHeight = qMax(minHeight, int(std::ceil(double(table.height()) * minWidth / table.width())));
    window->setMinimumSize(minWidth, minimumHeight);
    // The style's maximum is cut to the available area. Unlike in the fixed case there is no
    // resize here, so the window keeps its size as far as the limits allow.
    window->setMaximumSize(qMin(maxWidth, w), qMin(maxHeight, h));
}

void GameTableStyleReader::setTableBackground(QMainWindow *window)
{
    // The picture is neither scaled nor repeated and is held at the bottom centre, so a window
    // larger than the picture shows plain background above it and at the sides. The selector keeps
    // the rule away from the child widgets, which would otherwise take it over.
    window->setStyleSheet(QStringLiteral("QMainWindow { background-image: url(\"") + Table +
                          QStringLiteral("\"); background-position: bottom center; background-origin: content;  "
                                         "background-repeat: no-repeat;}"));
}

void GameTableStyleReader::setToolBoxBackground(QGroupBox *box)
{
    // A sheet also applies to the children of its widget, so a group box nested in this one would
    // get the same background unless it has a sheet of its own.
    box->setStyleSheet(QStringLiteral("QGroupBox { border:none; background-image: url(\"") + ToolBoxBackground +
                       QStringLiteral("\") }"));
}
