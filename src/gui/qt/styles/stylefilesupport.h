#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class ConfigFile;
class QWidget;

// What the game-table and card-deck style readers share: reading and classifying a style
// file, the tests applied to values that come from strangers, and showing a message that
// the user can silence.
class StyleFileSupport
{
public:
    // A file or a folder exists at the path (an empty path exists nowhere).
    static bool exists(const QString &path);
    // The absolute folder of a file, followed by "/".
    static QString folderOf(const QString &fileName);
    // The data folder from the configuration ("AppDataDir", stored as UTF-8).
    static QString appDataDir(ConfigFile *config);

    // Reads the whole file; false when it cannot be opened.
    static bool readFile(const QString &fileName, QByteArray &content);
    // Parses with the default options; the root element is null when the bytes are no
    // well-formed XML.
    static QDomElement parseRoot(const QByteArray &content, QDomDocument &doc);
    // The `value` attributes of the children of the first `section` element below the root,
    // in document order (a later element with the same tag comes later in the list).
    template <class Visit>
    static void visitFields(const QDomElement &root, const QString &section, Visit visit)
    {
        const QDomElement holder = root.firstChildElement(section);
        for (QDomElement e = holder.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            visit(e.tagName(), e.attribute(QStringLiteral("value")));
    }

    // The version text names exactly `version` (a decimal int; overflow and words do not).
    static bool isVersion(const QString &text, int version);
    // Decimal int, or 0 when the text is no number or does not fit an int.
    static int toNumber(const QString &text);

    // Hardening of values taken from style files that strangers make:
    // a picture value must stay inside the style folder and fit into url("...");
    static bool isSafePictureValue(const QString &value);
    // the preview, which no check reports, names no picture when its value is not safe;
    static QString previewPath(const QString &folder, const QString &value);
    // a colour is 3 to 8 hexadecimal digits;
    static bool isColour(const QString &value);
    // a size or window field is a decimal integer.
    static bool isInteger(const QString &value);

    // The maintainer contact for messages: empty when the style says "NULL".
    static QString contact(const QString &eMail);
    // Shows `text` (plain text: style values are escaped so they cannot add markup) in a
    // message dialog with the warning emblem, unless the user silenced message `id`.
    static void showSilenceableMessage(ConfigFile *config, QWidget *parent, int id,
                                       const QString &title, const QString &text);
    // Plain text turned into rich text that shows exactly that text.
    static QString plainToRichText(const QString &text);
    // The warning box of a style that cannot be used at all.
    static void showWarning(QWidget *parent, const QString &title, const QString &text);
};
