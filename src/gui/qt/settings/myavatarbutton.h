#pragma once

#include <QPushButton>
#include <QString>

class QGroupBox;

// An avatar button of the settings dialog's opponent rows: it holds the path of the avatar
// picture (empty: no avatar). Whoever sets the link also sets the icon.
class MyAvatarButton : public QPushButton
{
    Q_OBJECT
public:
    explicit MyAvatarButton(QGroupBox *parent);
    ~MyAvatarButton() override;

    void setMyLink(const QString &link) { myLink = link; }
    QString getMyLink() const { return myLink; }

private:
    QString myLink;
};
