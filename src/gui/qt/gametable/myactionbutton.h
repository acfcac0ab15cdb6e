#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>

class GameTableStyleReader;

// The push button of the human's actions: paints its function-key hint in a corner and can
// block input for a moment, so that an accidental press does nothing.
class MyActionButton : public QPushButton
{
public:
    explicit MyActionButton(QWidget *parent = nullptr);

    void setFKeyText(const QString &text) { fKeyText = text; }
    const QString &getFKeyText() const { return fKeyText; }
    void setMyStyle(GameTableStyleReader *style) { myStyle = style; }
    void setInputBlocked(bool blocked) { inputBlocked = blocked; }
    bool isInputBlocked() const { return inputBlocked; }

    // Used for keyboard shortcuts and pre-selected actions; dropped while input is blocked.
    void click();

    // Where and what the hint is painted; the show-my-cards button always reads F5.
    QRect hintRect() const;
    QString hintText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString fKeyText;
    GameTableStyleReader *myStyle = nullptr;
    bool inputBlocked = false;
};
