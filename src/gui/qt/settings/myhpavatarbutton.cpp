/*
 * Passes the parent to QPushButton; the picture path starts as an empty string.
 */
#include "gui/qt/settings/myhpavatarbutton.h"

MyHPAvatarButton::MyHPAvatarButton(QWidget *parent)
    : QPushButton(parent)
{
}

MyHPAvatarButton::~MyHPAvatarButton() = default;
