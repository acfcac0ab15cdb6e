#pragma once

#include <QDialog>
#include <memory>

#include "engine/gamedata.h"

class ConfigFile;
class QMainWindow;
class changeCompleteBlindsDialogImpl;
namespace Ui {
class newGameDialog;
}

// "Start Local Game": players, start cash, blinds and speed of a game against computer
// opponents. Every exec shows the stored local-game settings again; the dialog never
// writes the configuration, the start window reads it after an accepted run.
class newGameDialogImpl : public QDialog
{
    Q_OBJECT
public:
    newGameDialogImpl(QMainWindow *parent, ConfigFile *config);
    ~newGameDialogImpl() override;

    Ui::newGameDialog &form() const { return *ui; }
    changeCompleteBlindsDialogImpl *getChangeCompleteBlindsDialog() const { return blindsDialog.get(); }

    // The game that the dialog's widgets and its blinds dialog describe.
    GameData readGameData() const;

    // Refills the form and the blinds dialog from the configuration, then runs modally.
    int exec() override;

public slots:
    void callChangeBlindsDialog(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillFromConfig();

    std::unique_ptr<Ui::newGameDialog> ui;
    ConfigFile *config;
    std::unique_ptr<changeCompleteBlindsDialogImpl> blindsDialog;
};
