#pragma once

#include <QTabWidget>

class QTabBar;

// The table's right pane (log, away modes, chance monitor).
class MyRightTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit MyRightTabWidget(QWidget *parent = nullptr);
    QTabBar *getMyTabBar() const { return myTabBar; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTabBar *myTabBar = nullptr;
};
