#pragma once

#include <QPushButton>
#include <QString>

// The human player's avatar button of the settings dialog; like MyAvatarButton, it holds
// the path of the avatar picture (empty: no avatar) and leaves the icon to its user.
class MyHPAvatarButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MyHPAvatarButton(QWidget *parent);
    ~MyHPAvatarButton() override;

    void setMyLink(const QString &link) { myLink = link; }
    QString getMyLink() const { return myLink; }

private:
    QString myLink;
};
