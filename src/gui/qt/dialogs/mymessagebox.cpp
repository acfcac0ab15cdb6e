#include "gui/qt/dialogs/mymessagebox.h"

MyMessageBox::MyMessageBox(QWidget *parent)
    : QMessageBox(parent)
{
}

MyMessageBox::MyMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                           QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
{
}

int MyMessageBox::run(Icon icon, QWidget *parent, const QString &title, const QString &text,
                      StandardButtons buttons, StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

int MyMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                              StandardButtons buttons, StandardButton defaultButton)
{
    return run(Information, parent, title, text, buttons, defaultButton);
}

int MyMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                           StandardButtons buttons, StandardButton defaultButton)
{
    return run(Question, parent, title, text, buttons, defaultButton);
}

int MyMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                          StandardButtons buttons, StandardButton defaultButton)
{
    return run(Warning, parent, title, text, buttons, defaultButton);
}

int MyMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                           StandardButtons buttons, StandardButton defaultButton)
{
    return run(Critical, parent, title, text, buttons, defaultButton);
}
