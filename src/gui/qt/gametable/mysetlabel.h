#pragma once

#include <QLabel>

// A seat's bet; a label of its own so that the form and the style can address it.
class MySetLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MySetLabel(QWidget *parent = nullptr);
    void setMyW(class gameTableImpl *w) { myW = w; }

private:
    class gameTableImpl *myW = nullptr;
};
