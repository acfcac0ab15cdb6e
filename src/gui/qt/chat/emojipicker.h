#ifndef EMOJIPICKER_H
#define EMOJIPICKER_H

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A popup grid of emoji buttons; a click emits picked and hides the popup, which is kept
// for reuse. Also the emoji rendering shared by the chat views, the table and the
// reaction overlay.
class EmojiPicker : public QWidget
{
    Q_OBJECT
public:
    // An empty list shows defaultEmojis().
    explicit EmojiPicker(QWidget *parent = nullptr, const QList<QString> &emojis = {}, int columns = 10);

    // Opens below the anchor, or above it when the screen's bottom is in the way.
    void showAt(QWidget *anchor);

    static QList<QString> defaultEmojis();
    static QList<QString> reactionEmojis();
    // The emoji drawn with the colour emoji font, cropped to its visible pixels and scaled
    // into size x size; null when nothing visible was drawn.
    static QPixmap emojiPixmap(const QString &text, int size);
    static QIcon emojiIcon(const QString &text, int size);
    static QString emojiFontFamily();

signals:
    void picked(const QString &emoji);

private:
    void buildGrid(const QList<QString> &emojis, int columns);
};

#endif
