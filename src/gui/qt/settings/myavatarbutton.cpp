/*
 * Builds a push button that its parent group box owns and deletes.
 */
#include "gui/qt/settings/myavatarbutton.h"

#include <QGroupBox>

MyAvatarButton::MyAvatarButton(QGroupBox *parent)
    : QPushButton(parent)
{
}

MyAvatarButton::~MyAvatarButton() = default;
