/*
 * Renders emoji through the colour emoji font into cropped pixmaps and offers them as a scrollable
 * grid of buttons in a popup window. The grid is built once at construction; after that showAt
 * only places and shows the window, and a click reports the emoji through picked and hides it
 * again. The rendering functions and the emoji lists are static and need no picker instance, but
 * they use QPixmap and QFont and so need a running GUI application.
 */
#include "gui/qt/chat/emojipicker.h"

#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Taking the array by reference lets the compiler deduce N, so a list can grow without a separate
// count. Each entry is read up to its terminating zero, because one emoji may take several UTF-16
// units.
template <std::size_t N> QList<QString> toStrings(const char16_t *const (&list)[N])
{
    QList<QString> result;
    result.reserve(qsizetype(N));
    for (const char16_t *e : list)
        result << QString::fromUtf16(e);
    return result;
}

} // namespace

EmojiPicker::EmojiPicker(QWidget *parent, const QList<QString> &emojis, int columns)
    : QWidget(parent, Qt::Popup)
{
    // A click outside closes a popup; the object has to survive that, since showAt may be called
    // on it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildGrid(emojis.isEmpty() ? defaultEmojis() : emojis, columns);
}

// Meant to run once per picker, from the constructor: a widget accepts only one layout.
void EmojiPicker::buildGrid(const QList<QString> &emojis, int columns)
{
    // Zero or negative columns would break the divisions below, so at least one column is used.
    columns = std::max(1, columns);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 4);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->addWidget(scroll);

    // Created without a parent; the scroll area takes ownership in setWidget, once the layout is
    // filled.
    auto *gridWidget = new QWidget;
    auto *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int i = 0; i < emojis.size(); ++i) {
        const QString emoji = emojis.at(i);
        auto *button = new QToolButton(gridWidget);
        button->setIcon(QIcon(emojiPixmap(emoji, 32)));
        button->setIconSize(QSize(32, 32));
        button->setAutoRaise(true);
        button->setFixedSize(46, 46);
        button->setCursor(Qt::PointingHandCursor);
        // The lambda holds its own copy of the emoji, as the loop variable is gone by the time of
        // a click. Directly connected slots run before the popup hides.
        connect(button, &QToolButton::clicked, this, [this, emoji] {
            emit picked(emoji);
            hide();
        });
        // Filled row by row: with 10 columns, index 23 lands in row 2, column 3.
        grid->addWidget(button, i / columns, i % columns);
    }
    scroll->setWidget(gridWidget);

    // Rounds up, so that a partly filled last row counts as a row.
    const int rows = int((emojis.size() + columns - 1) / columns);
    // A cell is 48 px: the 46 px button plus 2 px spacing. Thirty emoji in 10 columns make 3 rows
    // and a window of 504 x 156; from five rows on the height stays at 252 and the rest is
    // scrolled.
    setFixedSize(columns * 48 + 24, std::min(rows * 48 + 12, 252));
}

void EmojiPicker::showAt(QWidget *anchor)
{
    if (!anchor)
        return;
    // A popup is positioned in global coordinates. The fixed size set in buildGrid makes width()
    // and height() usable here before the first show.
    QPoint pos = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (QScreen *screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (pos.y() + height() > area.bottom())
            pos = anchor->mapToGlobal(QPoint(0, -height() - 4));
        // Shifts the window left rather than flipping it: with the right edge at 1919 and a width
        // of 504, x becomes 1415.
        if (pos.x() + width() > area.right())
            pos.setX(area.right() - width());
    }
    move(pos);
    show();
}

QString EmojiPicker::emojiFontFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QPixmap EmojiPicker::emojiPixmap(const QString &text, int size)
{
    if (text.isEmpty() || size <= 0)
        return QPixmap();
    // The size is set in pixels, so the result doesn't depend on the screen's DPI.
    QFont font;
    font.setFamily(emojiFontFamily());
    font.setPixelSize(size);

    // A canvas well larger than the glyph, so that nothing of it is clipped before cropping.
    const int side = 3 * size >= 65 ? 3 * size : 64;
    // Size 32 gives a side of 96; size 21 gives only 63 and is raised to 64. The format has 32
    // bits per pixel, which the scan below relies on when it reads a line as QRgb.
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which the scan would take for parts of the glyph.
    canvas.fill(Qt::transparent);
    {
        // The enclosing block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, text);
    }

    // The bounds start inverted, so the first visible pixel sets all four; right stays -1 when
    // there is none.
    int left = side, top = side, right = -1, bottom = -1;
    for (int y = 0; y < side; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            // Nearly transparent edge pixels are skipped, so they don't widen the crop and shrink
            // the emoji.
            if (qAlpha(line[x]) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return QPixmap();
    // Both corner points belong to the QRect, so no 1 is added.
    const QImage glyph = canvas.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
    // The aspect ratio is kept, so one side may be shorter: a 40 x 20 glyph at size 32 becomes 32
    // x 16.
    return QPixmap::fromImage(glyph.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QIcon EmojiPicker::emojiIcon(const QString &text, int size)
{
    const QPixmap pixmap = emojiPixmap(text, size);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// The list order is the button order in the grid. Entries ending in U+FE0F need that selector to
// request the colour form of a character that also has a text form.
QList<QString> EmojiPicker::defaultEmojis()
{
    static const char16_t *const list[] = {
        u"\U0001F600", u"\U0001F603", u"\U0001F604", u"\U0001F601", u"\U0001F606", u"\U0001F605", u"\U0001F923", u"\U0001F602", u"\U0001F642", u"\U0001F643",
        u"\U0001F609", u"\U0001F60A", u"\U0001F607", u"\U0001F970", u"\U0001F60D", u"\U0001F929", u"\U0001F618", u"\U0001F60B", u"\U0001F61B", u"\U0001F61C",
        u"\U0001F92A", u"\U0001F61D", u"\U0001F911", u"\U0001F917", u"\U0001F92D", u"\U0001F92B", u"\U0001F914", u"\U0001F910", u"\U0001F928", u"\U0001F610",
        u"\U0001F60F", u"\U0001F612", u"\U0001F644", u"\U0001F62C", u"\U0001F925", u"\U0001F60C", u"\U0001F614", u"\U0001F62A", u"\U0001F924", u"\U0001F634",
        u"\U0001F637", u"\U0001F912", u"\U0001F975", u"\U0001F976", u"\U0001F974", u"\U0001F635", u"\U0001F92F", u"\U0001F920", u"\U0001F973", u"\U0001F60E",
        u"\U0001F913", u"\U0001F9D0", u"\U0001F615", u"\U0001F61F", u"\U0001F641", u"\U0001F62E", u"\U0001F62F", u"\U0001F632", u"\U0001F633", u"\U0001F97A",
        u"\U0001F626", u"\U0001F628", u"\U0001F630", u"\U0001F625", u"\U0001F622", u"\U0001F62D", u"\U0001F631", u"\U0001F616", u"\U0001F623", u"\U0001F61E",
        u"\U0001F613", u"\U0001F629", u"\U0001F62B", u"\U0001F971", u"\U0001F624", u"\U0001F621", u"\U0001F620", u"\U0001F92C", u"\U0001F608", u"\U0001F47F",
        u"\U0001F480", u"\U0001F4A9", u"\U0001F921", u"\U0001F47B", u"\U0001F47D", u"\U0001F916", u"\U0001F63A", u"\U0001F639", u"\U0001F63B", u"\U0001F640",
        u"\U0001F44B", u"\u270B", u"\U0001F44C", u"\u270C\uFE0F", u"\U0001F91E", u"\U0001F91F", u"\U0001F918", u"\U0001F919", u"\U0001F448", u"\U0001F449",
        u"\U0001F446", u"\U0001F447", u"\U0001F44D", u"\U0001F44E", u"\u270A", u"\U0001F44A", u"\U0001F44F", u"\U0001F64C", u"\U0001F91D", u"\U0001F64F",
        u"\U0001F4AA", u"\U0001F440", u"\U0001F9E0", u"\U0001F48B", u"\U0001F498", u"\U0001F496", u"\U0001F495", u"\U0001F494", u"\u2764\uFE0F", u"\U0001F9E1",
        u"\U0001F49B", u"\U0001F49A", u"\U0001F499", u"\U0001F49C", u"\U0001F5A4", u"\U0001F90D", u"\U0001F4AF", u"\U0001F4A2", u"\U0001F4A5", u"\U0001F4AB",
        u"\U0001F4A6", u"\U0001F4A8", u"\U0001F4AC", u"\U0001F4AD", u"\U0001F4A4", u"\U0001F525", u"\u2728", u"\u2B50", u"\U0001F31F", u"\u26A1",
        u"\U0001F308", u"\u2600\uFE0F", u"\u2744\uFE0F", u"\U0001F4A7", u"\U0001F340", u"\U0001F339", u"\U0001F33B", u"\U0001F37A", u"\U0001F37B", u"\U0001F942",
        u"\U0001F377", u"\U0001F943", u"\u2615", u"\U0001F355", u"\U0001F354", u"\U0001F35F", u"\U0001F32E", u"\U0001F37F", u"\U0001F382", u"\U0001F370",
        u"\U0001F389", u"\U0001F973", u"\U0001F38A", u"\U0001F381", u"\U0001F3C6", u"\U0001F947", u"\U0001F948", u"\U0001F949", u"\U0001F3AF", u"\U0001F3B2",
        u"\U0001F3B0", u"\U0001F0CF", u"\U0001F4B0", u"\U0001F4B5", u"\U0001FA99", u"\U0001F48E", u"\U0001F451", u"\U0001FAF5", u"\U0001FAE1", u"\U0001F90C",
    };
    return toStrings(list);
}

// Emoji without a preset of their own in the reaction overlay, such as U+1F44F, get its fallback
// particles.
QList<QString> EmojiPicker::reactionEmojis()
{
    static const char16_t *const list[] = {
        u"\U0001F389", u"\U0001F973", u"\U0001F44F", u"\U0001F64C", u"\U0001F4AA", u"\U0001F923", u"\U0001F602", u"\U0001F62C", u"\U0001F926", u"\U0001F634",
        u"\U0001F44D", u"\U0001F60E", u"\U0001F929", u"\U0001F440", u"\U0001F914", u"\U0001F631", u"\U0001F621", u"\U0001F624", u"\U0001F525", u"\U0001F62E",
        u"\U0001F4B0", u"\U0001F48E", u"\U0001F3B0", u"\U0001F340", u"\U0001F0CF", u"\U0001F480", u"\U0001F911", u"\U0001FAF5", u"\U0001FAE1", u"\U0001F92B",
    };
    return toStrings(list);
}
