/*
 * Only construction and destruction; the stored path needs no further code.
 */
#include "gui/qt/gametable/myhpavatarbutton.h"

MyHPAvatarButton::MyHPAvatarButton(QWidget *parent)
    : QPushButton(parent)
{
}

MyHPAvatarButton::~MyHPAvatarButton() = default;
