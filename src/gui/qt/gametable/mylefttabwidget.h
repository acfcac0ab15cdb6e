/*
 * Declares a tab pane that gives access to its tab bar and can disable single tabs.
 */
#pragma once

#include <QTabWidget>

class QTabBar;

// The table's left pane (hands, chat, kick vote, player notes).
class MyLeftTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit MyLeftTabWidget(QWidget *parent = nullptr);

    void disableTab(int index, bool disable);
    void startBlinkChatTab() {}
    void stopBlinkChatTab() {}
    void showDefaultChatTab() {}

public slots:
    QTabBar *getMyTabBar() const { return myTabBar; }
    void blinkChatTab() {}

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Belongs to the base class, which deletes it.
    QTabBar *myTabBar = nullptr;
};
