#pragma once

#include <QPushButton>
#include <QString>

class QGroupBox;

// A computer opponent's avatar button of the settings dialog: it keeps the file of the
// avatar chosen for that seat and shows it as its icon.
class MyAvatarButton : public QPushButton
{
public:
    explicit MyAvatarButton(QGroupBox *parent = nullptr);
    ~MyAvatarButton() override;

    void setMyLink(const QString &path) { myLink = path; }
    const QString &getMyLink() const { return myLink; }

private:
    QString myLink;
};
