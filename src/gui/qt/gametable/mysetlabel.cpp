/*
 * Hands the parent to QLabel and adds no behaviour.
 */
#include "gui/qt/gametable/mysetlabel.h"

MySetLabel::MySetLabel(QWidget *parent)
    : QLabel(parent)
{
}
