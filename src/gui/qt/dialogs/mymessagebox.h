#pragma once

#include <QMessageBox>

// The front end's message box: the four static helpers run a box with fixed window flags
// (a dialog without minimise or maximise buttons) and return the button that closed it.
class MyMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    explicit MyMessageBox(QWidget *parent = nullptr);
    MyMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons = NoButton,
                 QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    static int information(QWidget *parent, const QString &title, const QString &text,
                           StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static int question(QWidget *parent, const QString &title, const QString &text,
                        StandardButtons buttons = StandardButtons(Yes | No), StandardButton defaultButton = NoButton);
    static int warning(QWidget *parent, const QString &title, const QString &text,
                       StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);
    static int critical(QWidget *parent, const QString &title, const QString &text,
                        StandardButtons buttons = Ok, StandardButton defaultButton = NoButton);

private:
    static int run(Icon icon, QWidget *parent, const QString &title, const QString &text,
                   StandardButtons buttons, StandardButton defaultButton);
};
