#pragma once

#include <QObject>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QWidget;

// Text input help for touch platforms. On the desktop it only wraps pages in scroll areas
// and tells the input method where an input sits; the rest does nothing here.
class MobileInputHelper : public QObject
{
    Q_OBJECT
public:
    static MobileInputHelper *instance();

    void installOnScrollArea(QScrollArea *area);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wrapStackedWidgetPagesInScrollAreas(QStackedWidget *stack);
    void updateInputItemRectangle(QWidget *widget);

    void prepareMobileLineEdit(QLineEdit *) {}
    void prepareMobileTextEdit(QTextEdit *) {}
    void prepareMobilePlainTextEdit(QPlainTextEdit *) {}
    void prepareAndroidDialog(QDialog *) {}
    void handleFocusIn(QWidget *) {}

    QScrollArea *getScrollArea() const { return scrollArea; }

private:
    MobileInputHelper() = default;

    QScrollArea *scrollArea = nullptr;
};
