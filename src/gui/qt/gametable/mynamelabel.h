#pragma once

#include <QLabel>
#include <QString>

class gameTableImpl;

// A seat's nick name in the style's nick colour, dimmed for some seat states; in internet
// games the name of a registered human links to the player's profile page.
class MyNameLabel : public QLabel
{
    Q_OBJECT
public:
    // The web service that serves the profile pages; the page and its query are fixed.
    static const char *const ProfilePageAddress;
    // Names longer than this are cut to their first ten characters and "...".
    static constexpr int MaxShownLength = 13;

    explicit MyNameLabel(QWidget *parent = nullptr);
    void setMyW(gameTableImpl *w) { myW = w; }

    // The profile link target for a name (the query part depends on the game's kind).
    QString profileLinkTarget(const QString &name) const;
    static QString shortenedName(const QString &name);

public slots:
    void setText(const QString &text, bool dimmed = false, bool guest = false, bool computerPlayer = false);

private:
    gameTableImpl *myW = nullptr;
};
