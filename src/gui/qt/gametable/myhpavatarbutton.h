#pragma once

#include <QPushButton>
#include <QString>

// The own avatar button of the settings dialog: it keeps the file of the avatar the user
// chose and shows it as its icon.
class MyHPAvatarButton : public QPushButton
{
public:
    explicit MyHPAvatarButton(QWidget *parent = nullptr);
    ~MyHPAvatarButton() override;

    void setMyLink(const QString &path) { myLink = path; }
    const QString &getMyLink() const { return myLink; }

private:
    QString myLink;
};
