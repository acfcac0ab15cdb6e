// Assembles the data folder and the embedded resources of Tavolex from code in this folder
// and from Debian packages (fonts, icon theme, flags, card theme, licence text).
//
//   tavolex_datagen --source <repo>/data --data <build>/data --resources <build>/data-res
//   tavolex_datagen --contact-sheet <out.png> --data <build>/data --resources <build>/data-res

#include "cardpainter.h"
#include "contactsheet.h"
#include "iconrenderer.h"
#include "miscpainter.h"
#include "paintkit.h"
#include "tablepainter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>
#include <exception>

using namespace datagen;

namespace {

// Style files and texts kept as sources in the repository are copied as they stand.
void copySources(const Paths &paths)
{
    QDirIterator it(paths.source, {"*.xml", "*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    // Gives a fixed copying order, whatever order the file system lists the files in.
    files.sort();
    for (const QString &f : files) {
        const QString rel = QDir(paths.source).relativeFilePath(f);
        // Only the gfx and misc trees are taken over; other XML and text files in the source
        // folder are passed by. The relative path is kept, so source/misc/a.txt lands in
        // data/misc/a.txt.
        if (!rel.startsWith("gfx/") && !rel.startsWith("misc/"))
            continue;
        copyFile(f, paths.data + "/" + rel);
    }
}

// The licence text comes from the Debian copyright file of fonts-urw-base35, whose
// "License: AGPL-3" paragraph holds the whole licence in Debian's folded format.
void writeAgplHtml(const Paths &paths)
{
    QFile f("/usr/share/doc/fonts-urw-base35/copyright");
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the AGPL text of fonts-urw-base35");
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QStringList text;
    bool inside = false;
    for (const QString &line : lines) {
        if (!inside) {
            // The heading line switches the state and is itself left out of the text.
            inside = line.trimmed() == "License: AGPL-3";
            continue;
        }
        // Continuation lines of a Debian field start with a space. The first line without one, an
        // empty line included, ends the paragraph.
        if (!line.startsWith(' '))
            break;
        // Takes off the one space of the folding and keeps any further indentation. A lone dot
        // stands for an empty line.
        const QString body = line.mid(1);
        text << (body == "." ? QString() : body);
    }
    // Stops the run if the heading was not found, or if only a short paragraph follows it instead
    // of the full text.
    if (text.size() < 500)
        throw std::runtime_error("AGPL text not found");
    // The pre element keeps the line breaks, and escaping keeps angle brackets and ampersands in
    // the licence from being read as markup.
    const QString html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                         "<title>GNU Affero General Public License</title></head>\n<body>\n<pre>\n" +
                         text.join('\n').toHtmlEscaped() + "\n</pre>\n</body></html>\n";
    writeText(paths.data + "/misc/agpl.html", html.toUtf8());
}

// The first font gets a new file name in the data folder; the other two keep theirs.
void copyFonts(const Paths &paths)
{
    copyFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb", paths.data + "/fonts/n019003l.pfb");
    copyFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", paths.data + "/fonts/DejaVuSans-Bold.ttf");
    copyFile("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", paths.data + "/fonts/NotoColorEmoji.ttf");
}

// Draws four cards of a finished deck as a fan. It reads the numbered PNG files, so the deck must
// have been written before.
QImage deckPreview(const QString &folder)
{
    QImage img = newImage(220, 130);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Ace of diamonds, king of hearts, king of spades and ace of clubs: 37 is 2 * 13 + 11.
    const int cards[] = {12, 24, 37, 51};
    for (int i = 0; i < 4; ++i) {
        p.save();
        // The cards turn about a point 60 pixels below the picture, at -21, -7, 7 and 21 degrees.
        // Drawn 180 above that point, an upright card would span y = 10 to 114. Save and restore
        // keep the turns from adding up.
        p.translate(110, 190);
        p.rotate(-21 + i * 14);
        p.drawImage(QRectF(-33, -180, 66, 104), QImage(folder + QString::number(cards[i]) + ".png"));
        p.restore();
    }
    p.end();
    return img;
}

// Rebuilds the whole data folder and then the resources. Clearing comes first, since the style
// files copied next go into the same folders; the previews come after the decks and table styles
// they show.
void build(const Paths &paths)
{
    for (const char *sub : {"gfx", "fonts", "misc"})
        QDir(paths.data + "/" + sub).removeRecursively();
    copySources(paths);

    const QString tables = paths.data + "/gfx/gui/table/";
    paintTableStyle(defaultTableTheme(), tables + "default/");
    paintTableStyle(tessel1TableTheme(), tables + "tessel1/");
    paintActionPictures(paths.data + "/gfx/gui/misc/actionpics/");

    const QString cards = paths.data + "/gfx/cards/";
    paintDeck(twoColourDeck(), cards + "default_800x480/", 2);
    paintDeck(fourColourDeck(), cards + "default4c/", 2);
    // 144 x 228 is three times the table size of 48 x 76; the painted decks use twice that size.
    renderSvgDeck("/usr/share/aisleriot/cards/anglo_poker.svgz", cards + "default/", 144, 228);
    // Runs over painted and converted decks alike, as both use the same file numbering.
    for (const char *deck : {"default_800x480", "default4c", "default"})
        savePng(deckPreview(cards + deck + "/"), cards + deck + "/preview.png");
    savePng(tableMockup(tables + "default/", cards + "default_800x480/", 320), tables + "default/preview.png");
    savePng(tableMockup(tables + "tessel1/", cards + "default4c/", 320), tables + "tessel1/preview.png");

    buildMiscPictures(paths);
    const QStringList avatars = buildAvatars(paths);
    // One entry per line, in the order buildAvatars returns them, with a line end after the last.
    writeText(paths.data + "/gfx/avatars/default/avatarlist.txt", (avatars.join('\n') + '\n').toUtf8());

    copyFonts(paths);
    writeAgplHtml(paths);
    buildResources(paths);
}

// Returns the word after the given name, or an empty string if the name is absent or comes last;
// main treats both cases as not given.
QString argument(const QStringList &args, const QString &name)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object, which picks its platform when constructed.
    // Offscreen lets the tool run without a display, for example on a build server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Filled by position, so the order here must follow the fields of Paths.
    Paths paths{argument(args, "--source"), argument(args, "--data"), argument(args, "--resources")};
    const QString sheet = argument(args, "--contact-sheet");
    const QString crop = argument(args, "--crop"); // x,y,w,h of the sheet, for a closer look
    try {
        // The source folder is needed only for a build; a contact sheet reads finished pictures
        // from the other two.
        if (paths.data.isEmpty() || paths.resources.isEmpty() || (sheet.isEmpty() && paths.source.isEmpty())) {
            std::fprintf(stderr, "usage: tavolex_datagen --source DIR --data DIR --resources DIR\n"
                                 "       tavolex_datagen --contact-sheet OUT.png --data DIR --resources DIR\n");
            return 2;
        }
        // Comes after the application object, which Qt's font handling needs, and before either
        // branch draws text.
        loadFonts();
        if (!sheet.isEmpty()) {
            QImage img = contactSheet(paths.data, paths.resources);
            const QStringList r = crop.split(',');
            // Cropping applies only with exactly four parts. Without the option, the split gives a
            // single empty part and the whole sheet is saved.
            if (r.size() == 4)
                img = img.copy(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
            savePng(img, sheet);
        }
        else
            build(paths);
    } catch (const std::exception &e) {
        // Failures in the helpers arrive here as exceptions and end with status 1; wrong usage
        // returns 2, so a calling script can tell them apart.
        std::fprintf(stderr, "tavolex_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
