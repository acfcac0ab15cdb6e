/*
 * Builds message boxes whose links go through openWebLink() instead of being opened by the label
 * itself. Both constructors and the shared run() behind the four static helpers apply this rule to
 * their box.
 */
#include "gui/qt/dialogs/mymessagebox.h"

#include "gui/qt/dialogs/weblink.h"

#include <QLabel>

namespace {

// A message box opens every link of its text by itself, whatever the address. The texts
// may quote other players or files, so links open here, and only for web pages.
void openOnlyWebLinks(QMessageBox *box)
{
    // This is the object name that QMessageBox gives its text label. If it is not found, the box
    // is left as Qt made it.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    // Needed for the connection below: a label that opens links itself does not emit
    // linkActivated.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, box, [](const QString &link) { openWebLink(QUrl(link)); });
}

} // namespace

MyMessageBox::MyMessageBox(QWidget *parent)
    : QMessageBox(parent)
{
    // The label is made by the base constructor, so it exists by now.
    openOnlyWebLinks(this);
}

MyMessageBox::MyMessageBox(Icon icon, const QString &title, const QString &text, StandardButtons buttons,
                           QWidget *parent, Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
{
    openOnlyWebLinks(this);
}

int MyMessageBox::run(Icon icon, QWidget *parent, const QString &title, const QString &text,
                      StandardButtons buttons, StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The box here is a plain QMessageBox, for which the constructors above do not run, so the
    // rule is applied again.
    openOnlyWebLinks(&box);
    // NoButton, the helpers' default, matches no button and leaves the choice to QMessageBox.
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
