/*
 * Both constructors simply pass their arguments on to QLineEdit.
 */
#include "gui/qt/gametable/androidlineedit.h"

AndroidLineEdit::AndroidLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

AndroidLineEdit::AndroidLineEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
}
