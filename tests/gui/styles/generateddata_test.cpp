// Checks the data folder and the embedded pictures that the build produced.
#include "support/guiapplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <gtest/gtest.h>

namespace {

// Ends in a slash, so relative paths such as "gfx/cards/default_800x480/0.png" are appended
// without a separator.
const QString data = QStringLiteral(TAVOLEX_BUILD_DATA_DIR "/");

// A file that cannot be opened gives an empty array, just as an empty file does, so callers have
// to check the content they get.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(GeneratedData, PicturesHaveTheSizesTheTableNeeds)
{
    guiApplication();
    const struct { const char *file; QSize size; } cases[] = {
        {"gfx/gui/table/default/seat_top_active.png", {190, 142}},
        {"gfx/gui/table/default/button_fold_default.png", {168, 43}},
        {"gfx/gui/table/default/button_allin_checkedhover.png", {95, 25}},
        {"gfx/gui/table/default/button_showmycards_hover.png", {100, 25}},
        {"gfx/gui/table/default/radio_checked.png", {13, 13}},
        {"gfx/gui/table/default/toolbox.png", {260, 188}},
        {"gfx/gui/table/default/table.png", {1920, 1164}},
        {"gfx/gui/misc/actionpics/action_allin.png", {111, 40}},
        {"gfx/gui/misc/1px.png", {1, 1}},
        {"gfx/gui/misc/startwindowbg10_desktop.png", {450, 330}},
        {"gfx/cards/default_800x480/0.png", {96, 152}},
        {"gfx/cards/default_800x480/flipside.png", {96, 152}},
    };
    // A picture that is missing or cannot be decoded loads as a null QImage of size 0 x 0, so it
    // fails this comparison as well and is named in the message.
    for (const auto &c : cases)
        EXPECT_EQ(QImage(data + c.file).size(), c.size) << c.file;
    // the table picture keeps the proportions of the smallest window (1024 x 621)
    const QImage table(data + "gfx/gui/table/default/table.png");
    // With the sizes checked above, 1164 * 1024 / 1920 is 620.8, which is rounded up to 621.
    EXPECT_EQ(int(std::ceil(double(table.height()) * 1024 / table.width())), 621);
}

TEST(GeneratedData, FontsAndTexts)
{
    // QFileInfo reports size 0 for a file that does not exist, so the lower bound catches missing
    // fonts as well as truncated ones.
    for (const char *font : {"fonts/n019003l.pfb", "fonts/DejaVuSans-Bold.ttf", "fonts/NotoColorEmoji.ttf"})
        EXPECT_GT(QFileInfo(data + font).size(), 10000) << font;
    EXPECT_TRUE(bytes(data + "misc/agpl.html").contains("GNU AFFERO GENERAL PUBLIC LICENSE"));
    EXPECT_TRUE(bytes(data + "misc/third_party_libs.txt").contains("Qt 6"));
}

TEST(GeneratedData, BuiltInAvatarsAreNamedByDigestAndFitTheNetwork)
{
    // Without SkipEmptyParts a newline at the end of the list would add an empty path, and the
    // content check in the loop would fail on it.
    const QStringList listed = QString::fromUtf8(bytes(data + "gfx/avatars/default/avatarlist.txt")).split('\n', Qt::SkipEmptyParts);
    int people = 0, misc = 0;
    for (const QString &rel : listed) {
        const QByteArray content = bytes(data + rel);
        ASSERT_FALSE(content.isEmpty()) << rel.toStdString();
        EXPECT_LE(content.size(), 30720);
        // The name is the lowercase hex MD5 of the content plus ".png", so changing one byte of a
        // picture means renaming it and updating avatarlist.txt.
        EXPECT_EQ(QFileInfo(rel).fileName(), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex() + ".png");
        people += rel.startsWith("gfx/avatars/default/people/");
        misc += rel.startsWith("gfx/avatars/default/misc/");
    }
    EXPECT_EQ(people, 25);
    EXPECT_EQ(misc, 64);
    // Counts the files on disk as well, because a picture that is in the folder but not in the
    // list would not show up in the loop above.
    EXPECT_EQ(QDir(data + "gfx/avatars/default/people").entryList(QDir::Files).size(), 25);
}

TEST(GeneratedData, EmbeddedIconsAndFlags)
{
    guiApplication();
    for (const char *icon : {":/gfx/emblem-important-64.png", ":/gfx/dialog_ok_apply.png", ":/gfx/logoChip3D.png",
                             ":/gfx/view-fullscreen.png", ":/gfx/swbuttonlocalgame.png", ":/gfx/cup.png",
                             ":/cflags/cflags/de.png", ":/cflags/cflags/undefined.png"})
        EXPECT_FALSE(QImage(icon).isNull()) << icon;
    EXPECT_EQ(QImage(":/gfx/emblem-important-64.png").size(), QSize(64, 64));
    // Counts whatever the resource folder holds, so adding or removing a flag means changing this
    // number.
    EXPECT_EQ(QDir(":/cflags/cflags").entryList().size(), 248);
    QMovie loader(":/gfx/loader.gif");
    EXPECT_TRUE(loader.isValid());
    EXPECT_EQ(loader.frameCount(), 12);
}

} // namespace
