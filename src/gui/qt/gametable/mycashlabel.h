#pragma once

#include <QLabel>

class gameTableImpl;

// A seat's cash in the style's cash colour, dimmed like the name for some seat states.
class MyCashLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyCashLabel(QWidget *parent = nullptr);
    void setMyW(gameTableImpl *w) { myW = w; }

public slots:
    void setText(const QString &text, bool dimmed = false);

private:
    gameTableImpl *myW = nullptr;
};
