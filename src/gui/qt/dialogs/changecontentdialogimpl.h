#pragma once

#include <QDialog>
#include <memory>

class ConfigFile;
namespace Ui {
class changeContentDialog;
}

// Asks again for a player name or an internet game name that was refused, and stores the
// new one in the configuration when accepted.
class changeContentDialogImpl : public QDialog
{
    Q_OBJECT
public:
    enum DialogType
    {
        CONFIG_NICK_IS_DEFAULT = 0, // "Human Player" is not accepted in the internet lobby
        NET_NICK_IN_USE = 1,
        NET_NICK_INVALID = 2,
        NET_GAME_NAME_FORBIDDEN = 3,
        NET_GAME_NAME_IN_USE = 4
    };

    changeContentDialogImpl(QWidget *parent, ConfigFile *config, DialogType type);
    ~changeContentDialogImpl() override;

    Ui::changeContentDialog &form() const { return *ui; }
    DialogType dialogType() const { return type; }
    // The edited text, whether or not it was stored: a retry uses it either way.
    QString getContent() const;

public slots:
    void saveContent();

private:
    std::unique_ptr<Ui::changeContentDialog> ui;
    ConfigFile *config;
    DialogType type;
};
