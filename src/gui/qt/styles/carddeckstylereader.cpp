/*
 * Reads a card deck's XML description, checks it and the picture files beside it, and condenses
 * the result into one state. readStyleFile() does all the checking and fills the lists of missing
 * fields and pictures; the message and tool-tip methods only turn that state and those lists into
 * text, so they are meaningful only after a read.
 */
#include "gui/qt/styles/carddeckstylereader.h"

#include "gui/qt/styles/stylefilesupport.h"

#include <QCoreApplication>

namespace {

// Messages and tool-tips are translated in the context "QObject".
QString trObject(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

} // namespace

CardDeckStyleReader::CardDeckStyleReader(ConfigFile *config, QWidget *parent)
    : configFile(config)
    , dialogParent(parent)
{
}

CardDeckStyleReader::~CardDeckStyleReader() = default;

// The state is picked in a fixed order. A deck with nothing missing and version 2 is OK; a version
// that is set but not 2 makes it outdated, even if pictures are missing as well; otherwise missing
// pictures outrank missing fields. An empty version does not count as outdated but as a missing
// field.
void CardDeckStyleReader::readStyleFile(QString path)
{
    // The order must match the tags array below, because both are addressed by the same index. All
    // fields are emptied first, so a tag absent from this file cannot keep the value of an earlier
    // read.
    QString *const fieldMembers[] = {&StyleDescription, &StyleMaintainerName, &StyleMaintainerEMail, &StyleCreateDate,
                                     &TavolexStyleFileVersion, &Preview, &BigIndexesActionBottom};
    for (QString *f : fieldMembers)
        f->clear();

    if (StyleFileSupport::exists(path)) {
        currentFileName = path;
    } else {
        // The relative path is appended without a separator, so the data folder has to end with
        // one. The same holds for currentDir, to which the picture names are appended below.
        currentFileName = StyleFileSupport::appDataDir(configFile) +
                          QStringLiteral("gfx/cards/default_800x480/defaultdeckstyle_800x480.xml");
        fallBack = true;
    }
    currentDir = StyleFileSupport::folderOf(currentFileName);

    QByteArray content;
    if (!StyleFileSupport::readFile(currentFileName, content))
        return;
    fileContent = content;
    QDomDocument doc;
    const QDomElement root = StyleFileSupport::parseRoot(fileContent, doc);
    if (root.isNull()) {
        loaded = false;
        StyleFileSupport::showWarning(
            dialogParent, trObject("Card Deck Style Error"),
            trObject("Cannot load card deck style file: %1 \n\nPlease check the style file or choose another style!")
                .arg(currentFileName));
        return;
    }
    // Catches a table style picked by mistake before its fields and pictures are judged, which
    // would report nearly everything as missing.
    if (!root.firstChildElement(QStringLiteral("TableStyle")).isNull()) {
        StyleFileSupport::showWarning(dialogParent, trObject("Card Deck Style Error"),
                                      trObject("A game table style was selected instead of a card deck style.\n"
                                         "Please select a card deck style and try again!"));
        return;
    }

    const char *const tags[] = {"StyleDescription", "StyleMaintainerName", "StyleMaintainerEMail", "StyleCreateDate",
                                "TavolexStyleFileVersion", "Preview", "BigIndexesActionBottom"};
    // Index 5 is Preview, whose value is resolved against the style's folder; the other values are
    // stored as written. Tags not in the list are ignored.
    StyleFileSupport::visitFields(root, QStringLiteral("CardDeck"), [&](const QString &tag, const QString &value) {
        for (int i = 0; i < 7; ++i) {
            if (tag == QLatin1String(tags[i]))
                *fieldMembers[i] = i == 5 ? StyleFileSupport::previewPath(currentDir, value) : value;
        }
    });

    leftItems.clear();
    // Only the first five tags are required here. An empty Preview is not reported, and
    // BigIndexesActionBottom is handled separately because it has a default.
    for (int i = 0; i < 5; ++i) {
        if (fieldMembers[i]->isEmpty())
            leftItems << QLatin1String(tags[i]);
    }
    // The default makes the field usable, but it is still listed as missing, so such a deck does
    // not reach the OK state.
    if (BigIndexesActionBottom.isEmpty()) {
        BigIndexesActionBottom = QStringLiteral("0");
        leftItems << QStringLiteral("BigIndexesActionBottom");
    }

    // A full deck has 53 pictures: 0.png to 51.png and flipside.png.
    cardsLeft.clear();
    QStringList names;
    for (int card = 0; card < 52; ++card)
        names << QString::number(card) + QStringLiteral(".png");
    names << QStringLiteral("flipside.png");
    for (const QString &name : names) {
        if (!StyleFileSupport::exists(currentDir + name))
            cardsLeft << name;
    }

    // The state follows from this read alone, with or without a dialog parent.
    if (leftItems.isEmpty() && cardsLeft.isEmpty() && StyleFileSupport::isVersion(TavolexStyleFileVersion, 2))
        state = styleStateOk;
    else if (!TavolexStyleFileVersion.isEmpty() && !StyleFileSupport::isVersion(TavolexStyleFileVersion, 2))
        state = styleStateOutdated;
    else
        state = cardsLeft.isEmpty() ? styleStateFieldsMissing : styleStatePicturesMissing;
    // Means that the file was parsed and judged, not that the deck is complete; the state tells
    // that.
    loaded = true;
}

void CardDeckStyleReader::showErrorMessage()
{
    // At most one message appears, for the state chosen by the read; a deck that is OK shows none.
    switch (state) {
    case styleStateOutdated: showOutdatedErrorMessage(); break;
    case styleStateFieldsMissing: showLeftItemsErrorMessage(); break;
    case styleStatePicturesMissing: showCardsLeftErrorMessage(); break;
    default: break;
    }
}

void CardDeckStyleReader::showLeftItemsErrorMessage()
{
    // Passing all values to one arg() call replaces the markers in a single pass, so a "%2" inside
    // the style's own description is left as text.
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 9, trObject("Card Deck Style Error - Fields content missing"),
        trObject("Selected card deck style \"%1\" seems to be incomplete or defective. \n\nThe value(s) of: \n%2 \nis/are "
           "missing. \n\nAnyway you can play with this deck, because the missing content will be filled up by "
           "Tavolex default card deck. \n\nPlease contact the card deck style builder via \"%3\".")
            .arg(StyleDescription, leftItems.join(QLatin1Char('\n')), StyleFileSupport::contact(StyleMaintainerEMail)));
}

void CardDeckStyleReader::showCardsLeftErrorMessage()
{
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 10, trObject("Card Deck Style Error - Pictures missing"),
        trObject("One or more pictures from current card deck style \"%1\" were not found: \n\n%2 \n\nPlease contact the "
           "card deck style builder via \"%3\".")
            .arg(StyleDescription, cardsLeft.join(QLatin1Char('\n')), StyleFileSupport::contact(StyleMaintainerEMail)));
}

void CardDeckStyleReader::showOutdatedErrorMessage()
{
    // The number 2 shown as the current version has to stay equal to the one readStyleFile()
    // checks against.
    StyleFileSupport::showSilenceableMessage(
        configFile, dialogParent, 11, trObject("Card Deck Style Error - Outdated"),
        trObject("Selected card deck style \"%1\" seems to be outdated. \nThe current Tavolex card deck style version is "
           "\"%2\", but this deck has version \"%3\" set. \n\nAnyway you can play with this deck, because the missing "
           "content will be filled up by Tavolex default card deck. \n\nPlease contact the card deck style builder "
           "via \"%4\".")
            .arg(StyleDescription, QString::number(2), TavolexStyleFileVersion,
                 StyleFileSupport::contact(StyleMaintainerEMail)));
}

QString CardDeckStyleReader::getMyStateToolTipInfo()
{
    // Unlike the message boxes, the tool-tip also has a text for the OK state; a state not listed
    // gives an empty string.
    switch (state) {
    case styleStateOk: return trObject("Everything OK!");
    case styleStateOutdated: return trObject("This style is outdated, please contact style maintainer for this issue.");
    case styleStateFieldsMissing:
        return trObject("Some style fields are missing, please contact style maintainer for this issue.");
    case styleStatePicturesMissing:
        return trObject("Some cards pictures are missing, please contact style maintainer for this issue.");
    default: return QString();
    }
}
