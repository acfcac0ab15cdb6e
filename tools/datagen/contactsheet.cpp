/*
 * Collects the generated pictures from the data and resource folders into one large image for
 * checking by eye. contactSheet feeds headings and pictures to a Sheet in reading order, and the
 * Sheet only records where each goes. Drawing waits until render, because the height of the image
 * is known only when the last row has been placed.
 */
#include "contactsheet.h"

#include "tablepainter.h"

#include <QDir>
#include <QDirIterator>
#include <QPainter>

namespace datagen {

namespace {

// A flowing layout: cells run left to right and wrap at the right margin, and rows grow downwards.
// Positions are fixed as items are added, so the order of the calls is the order on the sheet.
class Sheet {
public:
    explicit Sheet(int width) : width(width) {}

    // Ends the current row first, then reserves 38 pixels: 8 above the text, 26 for it and 4
    // below. rowH stays 0, so the next newRow adds no further gap.
    void heading(const QString &text)
    {
        newRow();
        items.push_back({QImage(), text, QRect(margin, y + 8, width - 2 * margin, 26), true});
        y += 38;
    }

    // Adds a picture scaled down (never up) to fit `fit`, in a cell of its own width.
    void add(const QImage &img, const QString &label, QSize fit)
    {
        QSize s = img.size();
        // Shrinks to the limiting side and keeps the proportions: 800 x 480 into 200 x 150 becomes
        // 200 x 120.
        if (s.width() > fit.width() || s.height() > fit.height())
            s.scale(fit, Qt::KeepAspectRatio);
        // A labelled cell is at least 60 wide so that the text under a small icon has room; the
        // extra 10 is the gap to the next cell.
        const int cellW = qMax(s.width(), label.isEmpty() ? 0 : 60) + 10;
        const int cellH = s.height() + (label.isEmpty() ? 6 : 20);
        if (x + cellW > width - margin)
            newRow();
        // Centres the picture when the label widens the cell: a labelled picture 32 wide sits (70
        // - 10 - 32) / 2 = 14 pixels in.
        items.push_back({img, QString(), QRect(x + (cellW - 10 - s.width()) / 2, y, s.width(), s.height()), false});
        if (!label.isEmpty())
            items.push_back({QImage(), label, QRect(x, y + s.height() + 2, cellW - 4, 14), false});
        x += cellW;
        rowH = qMax(rowH, cellH);
    }

    QImage render()
    {
        // Closes the last row so that y lies below everything placed; without it the image would
        // end above that row.
        newRow();
        QImage img(width, y + margin, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(58, 60, 64));
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Item &it : items) {
            // A null image marks a text item. A picture that failed to load takes the text branch
            // too, with empty text, so it leaves a gap and its label still shows.
            if (!it.image.isNull()) {
                // checkerboard behind transparent pictures
                for (int cy = it.rect.top(); cy < it.rect.bottom(); cy += 8)
                    for (int cx = it.rect.left(); cx < it.rect.right(); cx += 8)
                        p.fillRect(QRect(cx, cy, qMin(8, it.rect.right() - cx + 1), qMin(8, it.rect.bottom() - cy + 1)),
                                   ((cx - it.rect.left()) / 8 + (cy - it.rect.top()) / 8) % 2 ? QColor(90, 92, 96) : QColor(110, 112, 116));
                p.drawImage(it.rect, it.image);
            } else if (it.heading) {
                p.setPen(QColor(255, 220, 120));
                p.setFont(sansFont(17, true));
                p.drawText(it.rect, Qt::AlignLeft | Qt::AlignVCenter, it.text);
            } else {
                p.setPen(QColor(220, 222, 226));
                p.setFont(sansFont(9, false));
                p.drawText(it.rect, Qt::AlignHCenter | Qt::AlignTop,
                           p.fontMetrics().elidedText(it.text, Qt::ElideMiddle, it.rect.width()));
            }
        }
        p.end();
        return img;
    }

private:
    struct Item { QImage image; QString text; QRect rect; bool heading; };
    // Moves down only if the row holds something, so calling it twice in succession adds no empty
    // space.
    void newRow()
    {
        if (rowH > 0)
            y += rowH + 6;
        x = margin;
        rowH = 0;
    }
    const int margin = 12;
    int width;
    // Top left corner of the next cell, and the height of the tallest cell in the current row. x
    // and y start at the value of margin and must change with it.
    int x = 12, y = 12, rowH = 0;
    std::vector<Item> items;
};

// Returns paths from all levels below dir, sorted because the directory iterator promises no
// order.
QStringList pngs(const QString &dir)
{
    QStringList result;
    QDirIterator it(dir, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        result << it.next();
    result.sort();
    return result;
}

} // namespace

QImage contactSheet(const QString &dataDir, const QString &resourceDir)
{
    Sheet sheet(1400);
    const QString deck = dataDir + "/gfx/cards/default_800x480/";
    sheet.heading("Table styles at the smallest window size: default, tessel1");
    sheet.add(tableMockup(dataDir + "/gfx/gui/table/default/", deck, 680), "default", QSize(680, 420));
    sheet.add(tableMockup(dataDir + "/gfx/gui/table/tessel1/", dataDir + "/gfx/cards/default4c/", 680), "tessel1 + default4c", QSize(680, 420));

    for (const char *style : {"default", "tessel1"}) {
        sheet.heading(QString("Table style pictures: ") + style);
        for (const QString &f : pngs(dataDir + "/gfx/gui/table/" + style)) {
            // The slash in the comparison limits the skip to these exact file names.
            if (f.endsWith("/table.png") || f.endsWith("/preview.png"))
                continue;
            sheet.add(QImage(f), QFileInfo(f).fileName(), QSize(200, 150));
        }
    }
    for (const char *d : {"default_800x480", "default4c", "default"}) {
        sheet.heading(QString("Card deck ") + d + " at table size (48 x 76)");
        for (int i = 0; i < 52; ++i) {
            // Scaled beforehand, because add never enlarges and would keep the proportions. Each
            // cell is 58 wide, so 23 fit between the margins and the 53 pictures of a deck take
            // three rows.
            sheet.add(QImage(dataDir + "/gfx/cards/" + d + "/" + QString::number(i) + ".png").scaled(48, 76, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), QString(), QSize(48, 76));
        }
        sheet.add(QImage(dataDir + "/gfx/cards/" + d + "/flipside.png").scaled(48, 76, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), QString(), QSize(48, 76));
    }
    sheet.heading("Cards at full size");
    // Card codes: aces, courts and a ten; 24 is 1 * 13 + 11, the king of hearts, and 8 is the ten
    // of diamonds.
    for (int i : {12, 24, 35, 48, 8, 10, 11})
        sheet.add(QImage(deck + QString::number(i) + ".png"), QString::number(i) + ".png", QSize(200, 200));
    sheet.add(QImage(deck + "flipside.png"), "flipside.png", QSize(200, 200));

    sheet.heading("Action pictures and misc");
    for (const QString &f : pngs(dataDir + "/gfx/gui/misc"))
        sheet.add(QImage(f), QFileInfo(f).fileName(), QSize(300, 180));
    sheet.heading("Embedded icons");
    for (const QString &f : pngs(resourceDir + "/gfx"))
        sheet.add(QImage(f), QFileInfo(f).fileName(), QSize(64, 64));
    sheet.heading("Built-in avatars");
    for (const QString &f : pngs(dataDir + "/gfx/avatars"))
        sheet.add(QImage(f), QString(), QSize(50, 50));
    sheet.heading("Country flags");
    // Enlarged without smoothing, so a 16 x 11 flag doubles exactly and its pixels stay sharp.
    for (const QString &f : pngs(resourceDir + "/cflags"))
        sheet.add(QImage(f).scaled(32, 22, Qt::IgnoreAspectRatio, Qt::FastTransformation), QString(), QSize(32, 22));
    return sheet.render();
}

} // namespace datagen
