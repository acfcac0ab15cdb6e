#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class ConfigFile;
namespace Ui {
class selectAvatarDialog;
}

// The avatar chooser: a built-in avatar of the data folder or a picture file of the user's
// (at most 30720 bytes). The caller asks getSettingsCorrect after exec and then takes the
// chosen path from getAvatarLink.
class selectAvatarDialogImpl : public QDialog
{
    Q_OBJECT
public:
    static constexpr qint64 MaxAvatarFileSize = 30720;

    selectAvatarDialogImpl(QWidget *parent, ConfigFile *config);
    ~selectAvatarDialogImpl() override;

    Ui::selectAvatarDialog &form() const { return *ui; }

    // Empties the picture path field, lists the built-in avatars again and runs modally.
    int exec() override;
    bool getSettingsCorrect() const { return settingsCorrect; }
    QString getAvatarLink() const;

public slots:
    void accept() override;
    void reject() override;
    void setExternalAvatar();
    void refreshAvatarsList();

private:
    std::unique_ptr<Ui::selectAvatarDialog> ui;
    ConfigFile *myConfig;
    QString myAppDataPath;
    QString externalAvatar;
    bool settingsCorrect = false;
};
