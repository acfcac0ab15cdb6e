/*
 * Stateless helpers that take a style from disk to checked values: find its folder, read the
 * bytes, parse them to a root element, then test single values before use. Failure is reported
 * through the result, as false, zero, a null element or an empty string, and the caller picks the
 * substitute. Text for the user is escaped before it reaches a dialog.
 */
#include "gui/qt/styles/stylefilesupport.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>

bool StyleFileSupport::exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString StyleFileSupport::folderOf(const QString &fileName)
{
    // A relative name is resolved against the working directory: in /tmp, "a/b.xml" gives
    // "/tmp/a/".
    return QFileInfo(fileName).absolutePath() + QLatin1Char('/');
}

QString StyleFileSupport::appDataDir(ConfigFile *config)
{
    return config ? QString::fromUtf8(config->readConfigString("AppDataDir").c_str()) : QString();
}

bool StyleFileSupport::readFile(const QString &fileName, QByteArray &content)
{
    QFile file(fileName);
    // When the open fails, content keeps whatever the caller had in it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

QDomElement StyleFileSupport::parseRoot(const QByteArray &content, QDomDocument &doc)
{
    // A document that breaks off or is malformed counts as unreadable, even where the
    // parser built a root element from its first part.
    if (!doc.setContent(content))
        return QDomElement();
    return doc.documentElement();
}

bool StyleFileSupport::isVersion(const QString &text, int version)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt gives 0 on failure, so without ok an empty text would match version 0.
    return ok && value == version;
}

int StyleFileSupport::toNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // A caller cannot tell a real 0 from a failure: "2147483648", one above the largest 32-bit
    // int, gives 0 just as "abc" does.
    return ok ? value : 0;
}

bool StyleFileSupport::isSafePictureValue(const QString &value)
{
    if (value.startsWith(QLatin1Char('/')) || value.startsWith(QLatin1Char('~')))
        return false;
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // Whole path parts are compared, so "a/../b.png" is refused while "a..b.png" passes.
    const QStringList parts = value.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QString StyleFileSupport::previewPath(const QString &folder, const QString &value)
{
    return isSafePictureValue(value) ? folder + value : QString();
}

bool StyleFileSupport::isColour(const QString &value)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{3,8}$"));
    return hex.match(value).hasMatch();
}

bool StyleFileSupport::isInteger(const QString &value)
{
    bool ok = false;
    value.toInt(&ok);
    return ok;
}

QString StyleFileSupport::contact(const QString &eMail)
{
    return eMail == QLatin1String("NULL") ? QString() : eMail;
}

QString StyleFileSupport::plainToRichText(const QString &text)
{
    // pre-wrap keeps every blank and line break of the text as it is
    return QStringLiteral("<html><body><p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p></body></html>");
}

void StyleFileSupport::showSilenceableMessage(ConfigFile *config, QWidget *parent, int id,
                                              const QString &title, const QString &text)
{
    // The dialog object itself answers whether id is silenced, so it is built even when nothing
    // will be shown.
    myMessageDialogImpl dialog(config, parent);
    if (!dialog.checkIfMesssageWillBeDisplayed(id))
        return;
    dialog.exec(id, plainToRichText(text), title, QPixmap(QStringLiteral(":/gfx/emblem-important-64.png")),
                QDialogButtonBox::Ok, true);
}

void StyleFileSupport::showWarning(QWidget *parent, const QString &title, const QString &text)
{
    MyMessageBox::warning(parent, title, plainToRichText(text), QMessageBox::Ok, QMessageBox::NoButton);
}
