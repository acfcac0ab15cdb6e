/*
 * Checks the emoji lists, the popup that shows them as a grid of buttons, and the drawing of a
 * single emoji. The list and pixmap tests use static functions, while the others build a picker,
 * which needs the application object first. A picker takes a list and a column count, opens next
 * to an anchor widget through showAt, and on a click reports the emoji with its picked signal and
 * hides. Expected positions come from the anchor and the screen's available area, so they hold on
 * a screen of another size.
 */
#include "gui/qt/chat/emojipicker.h"

#include "guitestapp.h"
#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Writes an emoji as its code points. Those above 0xFFFF become two UTF-16 units in the QString,
// so one emoji can have a length of 2.
QString e(std::initializer_list<char32_t> points)
{
    return QString::fromUcs4(points.begin(), qsizetype(points.size()));
}

QList<QString> repeated(const QString &emoji, int n)
{
    QList<QString> list;
    for (int i = 0; i < n; ++i)
        list << emoji;
    return list;
}

} // namespace

TEST(EmojiPicker, ListsHoldTheirEmojiInOrder)
{
    const QList<QString> defaults = EmojiPicker::defaultEmojis();
    ASSERT_EQ(defaults.size(), 180);
    EXPECT_EQ(defaults.first(), e({0x1F600}));
    EXPECT_EQ(defaults.last(), e({0x1F90C}));
    // The same emoji stands at indexes 48 and 161, so the list may hold duplicates and an emoji
    // doesn't identify a position.
    EXPECT_EQ(defaults.at(48), e({0x1F973}));
    EXPECT_EQ(defaults.at(161), e({0x1F973}));
    // Holds positions counted from 1: the 119 expected here is the heart read below at index 118.
    QList<int> withSelector;
    for (int i = 0; i < defaults.size(); ++i)
        if (defaults.at(i).contains(QChar(0xFE0F)))
            withSelector << i + 1;
    EXPECT_EQ(withSelector, (QList<int>{94, 119, 142, 143}));
    EXPECT_EQ(defaults.at(118), e({0x2764, 0xFE0F}));

    const QList<QString> reactions = EmojiPicker::reactionEmojis();
    ASSERT_EQ(reactions.size(), 30);
    EXPECT_EQ(reactions.first(), e({0x1F389}));
    EXPECT_EQ(reactions.at(18), e({0x1F525}));
    EXPECT_EQ(reactions.last(), e({0x1F92B}));
    EXPECT_EQ(EmojiPicker::emojiFontFamily(), "Noto Color Emoji");
}

TEST(EmojiPicker, SizeFollowsColumnsAndRows)
{
    ensureGuiApplication();
    struct Case {
        QList<QString> emojis;
        int columns;
        QSize size;
    };
    // Each column adds 48 pixels to a width of 24, so 10 columns give 504 and 6 give 312. Each row
    // adds 48 to a height of 12: one row gives 60, five give 252. The height stops there, so 51
    // emojis in six rows are no taller than 50, and an empty list gets the full height too.
    const std::vector<Case> cases{
        {{}, 10, {504, 252}},
        {repeated(e({0x1F600}), 1), 10, {504, 60}},
        {repeated(e({0x1F600}), 50), 10, {504, 252}},
        {repeated(e({0x1F600}), 51), 10, {504, 252}},
        {EmojiPicker::reactionEmojis(), 6, {312, 252}},
    };
    for (const Case &c : cases) {
        EmojiPicker picker(nullptr, c.emojis, c.columns);
        EXPECT_EQ(picker.size(), c.size) << c.emojis.size();
        EXPECT_TRUE(picker.isHidden());
        EXPECT_FALSE(picker.testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(picker.windowFlags() & Qt::Popup);
    }
    EmojiPicker defaults;
    EXPECT_EQ(defaults.findChildren<QToolButton *>().size(), 180);
}

TEST(EmojiPicker, ClickEmitsAndHides)
{
    ensureGuiApplication();
    QWidget anchor;
    anchor.setGeometry(20, 20, 200, 24);
    anchor.show();
    EmojiPicker picker(&anchor, EmojiPicker::reactionEmojis(), 6);
    picker.showAt(&anchor);
    ASSERT_TRUE(picker.isVisible());
    QSignalSpy picked(&picker, &EmojiPicker::picked);
    const QList<QToolButton *> buttons = picker.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 30);
    EXPECT_EQ(buttons[2]->size(), QSize(46, 46));
    EXPECT_EQ(buttons[2]->iconSize(), QSize(32, 32));
    EXPECT_TRUE(buttons[2]->text().isEmpty());
    // The third button belongs to the third reaction emoji, so this also checks that buttons
    // follow the order of the list.
    buttons[2]->click();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toString(), e({0x1F44F}));
    EXPECT_FALSE(picker.isVisible());
}

TEST(EmojiPicker, OpensBelowOrAboveAndKeepsInsideOnTheRight)
{
    ensureGuiApplication();
    QWidget anchor;
    anchor.show();
    EmojiPicker picker(&anchor);
    const QRect area = anchor.screen()->availableGeometry();

    // The offscreen platform shifts a window by a frame margin on its first showing only.
    picker.showAt(&anchor);
    picker.hide();

    anchor.setGeometry(area.left() + 10, area.top() + 10, 100, 20);
    picker.showAt(&anchor);
    EXPECT_EQ(picker.pos(), anchor.mapToGlobal(QPoint(0, anchor.height() + 4)));

    // Only about 20 pixels remain under the anchor, too few for the picker, so it opens upwards
    // with the same gap of 4.
    anchor.setGeometry(area.left() + 10, area.bottom() - 40, 100, 20);
    picker.showAt(&anchor);
    EXPECT_EQ(picker.pos(), anchor.mapToGlobal(QPoint(0, -picker.height() - 4)));

    // Starting at the anchor's left edge the picker would run past the screen, so x is pulled back
    // to end at the right border while y stays as before.
    anchor.setGeometry(area.right() - 50, area.top() + 10, 40, 20);
    picker.showAt(&anchor);
    EXPECT_EQ(picker.pos().x(), area.right() - picker.width());
    EXPECT_EQ(picker.pos().y(), anchor.mapToGlobal(QPoint(0, anchor.height() + 4)).y());
}

TEST(EmojiPicker, PixmapsAreCroppedToTheGlyph)
{
    ensureGuiApplication();
    EXPECT_TRUE(EmojiPicker::emojiPixmap(QString(), 32).isNull());
    EXPECT_TRUE(EmojiPicker::emojiPixmap(" ", 32).isNull());
    EXPECT_TRUE(EmojiPicker::emojiIcon(" ", 22).isNull());
    for (int size : {18, 21, 22, 32, 68}) {
        const QPixmap pixmap = EmojiPicker::emojiPixmap(e({0x1F600}), size);
        ASSERT_FALSE(pixmap.isNull()) << size;
        // The longer side has exactly the requested size, and the shorter one follows the glyph's
        // shape.
        EXPECT_EQ(std::max(pixmap.width(), pixmap.height()), size);
        EXPECT_LE(std::min(pixmap.width(), pixmap.height()), size);
    }
    // The crop removes the transparent margin: the pixmap's edges hold visible pixels.
    const QImage image = EmojiPicker::emojiPixmap(e({0x1F600}), 68).toImage();
    // Counts the pixels of column 0 with an alpha above 8, so a nearly transparent edge doesn't
    // pass as visible.
    int visibleOnLeftColumn = 0;
    for (int y = 0; y < image.height(); ++y)
        visibleOnLeftColumn += qAlpha(image.pixel(0, y)) > 8;
    EXPECT_GT(visibleOnLeftColumn, 0);
    EXPECT_FALSE(EmojiPicker::emojiIcon(e({0x1F642}), 22).isNull());
}
