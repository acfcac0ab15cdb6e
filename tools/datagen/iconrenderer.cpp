/*
 * Fills the folder of embedded pictures and writes the Qt resource collection that names them.
 * buildResources renders the icons listed in iconTable with renderBreezeIcon, adds a few drawn
 * pictures and copies the country flags. Each file name is noted in a list along the way, and the
 * collection is written from those lists last. A failed step throws and ends the run before that
 * point.
 */
#include "iconrenderer.h"

#include "gifwriter.h"
#include "miscpainter.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

namespace datagen {

namespace {

// Both roots end in a slash, as relative paths are appended directly.
const char *breezeRoot = "/usr/share/icons/breeze/";
const char *flagRoot = "/usr/share/flags/countries/16x11/";

// Resource name (below ":/gfx/") → Breeze icon and the size it is drawn at.
const struct { const char *name; const char *breeze; int size; } iconTable[] = {
    {"application_exit", "actions/32/application-exit.svg", 48},
    {"dialog-information", "status/64/dialog-information.svg", 48},
    {"dialog_close", "actions/22/dialog-close.svg", 48},
    {"dialog_ok_apply", "actions/32/dialog-ok-apply.svg", 48},
    {"document-revert", "actions/32/document-revert.svg", 48},
    {"editdelete", "actions/32/edit-delete.svg", 48},
    {"emblem-important", "emblems/22/emblem-important.svg", 48},
    {"emblem-important-64", "emblems/22/emblem-important.svg", 64},
    {"filesave", "actions/32/document-save.svg", 48},
    {"fill-color", "actions/22/fill-color.svg", 48},
    {"go-next-view", "actions/22/go-next-view.svg", 48},
    {"go-previous-view", "actions/22/go-previous-view.svg", 48},
    {"im-ban-user", "actions/22/im-ban-kick-user.svg", 48},
    {"im-ban-user_64", "actions/22/im-ban-kick-user.svg", 64},
    {"ktip", "actions/22/help-hint.svg", 64},
    {"list-remove", "actions/22/list-remove.svg", 48},
    {"list_add", "actions/22/list-add.svg", 48},
    {"list_add_user", "actions/22/list-add-user.svg", 48},
    {"list_add_user_64", "actions/22/list-add-user.svg", 64},
    {"list_remove_user", "actions/22/list-remove-user.svg", 48},
    {"lock", "actions/22/object-locked.svg", 48},
    {"player_play", "actions/32/media-playback-start.svg", 48},
    {"preferences-desktop", "preferences/32/preferences-desktop.svg", 48},
    {"registered", "actions/22/user-identity.svg", 48},
    {"speaker", "status/22/audio-volume-high.svg", 48},
    {"spectator", "actions/22/view-visible.svg", 48},
    {"swbuttoncreatenetworkgame", "places/64/network-server.svg", 64},
    {"swbuttoninternetgame", "categories/32/applications-internet.svg", 64},
    {"swbuttonjoinnetworkgame", "places/64/network-workgroup.svg", 64},
    {"swbuttonlocalgame", "categories/32/applications-games.svg", 64},
    {"system_users", "actions/32/system-users.svg", 48},
    {"systemsettings", "apps/48/systemsettings.svg", 48},
    {"text-html", "mimetypes/64/text-html.svg", 48},
    {"text-plain", "mimetypes/64/text-plain.svg", 48},
    {"text-x-log", "mimetypes/64/text-x-log.svg", 48},
    {"user_properties", "actions/22/user-properties.svg", 48},
    {"utilities-log-viewer", "apps/48/utilities-log-viewer.svg", 48},
    {"view-fullscreen", "actions/22/view-fullscreen.svg", 48},
    {"view-statistics", "actions/22/view-statistics.svg", 48},
};

} // namespace

// Converts through a file in a temporary folder, which is removed on return; by then the pixels
// have been loaded into the image. Throws when the converter or the reading fails, so callers
// never get a null image.
QImage renderBreezeIcon(const QString &relativePath, int size)
{
    // librsvg applies the theme's colour-scheme style sheet, which QtSvg only partly does.
    QTemporaryDir tmp;
    const QString out = tmp.filePath("icon.png");
    QProcess rsvg;
    rsvg.start("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size), "-o", out,
                                QString::fromLatin1(breezeRoot) + relativePath});
    // The wait fails if rsvg-convert cannot be started or takes longer than 60 seconds; otherwise
    // it must have ended normally with code 0.
    if (!rsvg.waitForFinished(60000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
        throw std::runtime_error("cannot render icon " + relativePath.toStdString());
    QImage img(out);
    if (img.isNull())
        throw std::runtime_error("cannot read rendered icon " + relativePath.toStdString());
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void buildResources(const Paths &paths)
{
    const QString gfx = paths.resources + "/gfx/";
    const QString flags = paths.resources + "/cflags/";
    // Both folders are emptied so that pictures dropped from the table or the flag package do not
    // linger. Nothing kept by hand may live in them.
    QDir(gfx).removeRecursively();
    QDir(flags).removeRecursively();

    QStringList gfxFiles;
    // The table name becomes the file name and, later, the resource alias. Two names may share one
    // source at different sizes, as emblem-important does at 48 and 64.
    for (const auto &icon : iconTable) {
        const QString file = QString::fromLatin1(icon.name) + ".png";
        savePng(renderBreezeIcon(QString::fromLatin1(icon.breeze), icon.size), gfx + file);
        gfxFiles << file;
    }
    // Drawn here rather than taken from the icon theme.
    savePng(chipLogo(64), gfx + "logoChip3D.png");
    savePng(trophy(48), gfx + "cup.png");
    // Each frame stays for 8 hundredths of a second, which makes 12.5 frames a second.
    writeGif(spinnerFrames(32), 8, gfx + "loader.gif");
    gfxFiles << "logoChip3D.png" << "cup.png" << "loader.gif";
    // Sorting merges the drawn pictures with the icons, so the collection does not depend on the
    // order of the table.
    gfxFiles.sort();

    QStringList flagFiles = QDir(flagRoot).entryList({"*.png"}, QDir::Files, QDir::Name);
    // A missing folder yields an empty list, not an error, so the count is what detects it; it
    // also stops the run on a flag set that is too small.
    if (flagFiles.size() < 200)
        throw std::runtime_error("country flags not found in /usr/share/flags");
    for (const QString &f : flagFiles)
        copyFile(QString::fromLatin1(flagRoot) + f, flags + f);
    // Added after the count, so the picture for an unknown country does not help to reach the
    // minimum.
    savePng(unknownFlag(), flags + "undefined.png");
    flagFiles << "undefined.png";
    flagFiles.sort();

    // The alias sets the name below the prefix, while the text of the element is the path relative
    // to the .qrc file. The icon lock is stored in gfx/lock.png and opened as :/gfx/lock.png.
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/gfx\">\n";
    for (const QString &f : gfxFiles)
        qrc += "  <file alias=\"" + f.toUtf8() + "\">gfx/" + f.toUtf8() + "</file>\n";
    // The prefix repeats the folder name, so a flag is opened as :/cflags/cflags/undefined.png
    // although its file lies in cflags/.
    qrc += "</qresource>\n<qresource prefix=\"/cflags/cflags\">\n";
    for (const QString &f : flagFiles)
        qrc += "  <file alias=\"" + f.toUtf8() + "\">cflags/" + f.toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    // Placed in the resource folder itself, because the relative gfx/ and cflags/ paths above
    // start from there.
    writeText(paths.resources + "/tavolex_gfx.qrc", qrc);
}

} // namespace datagen
