#pragma once

#include <QDialog>
#include <memory>

#include "engine/gamedata.h"

class ConfigFile;
class changeCompleteBlindsDialogImpl;
namespace Ui {
class createNetworkGameDialog;
}

// "Create Network Game": the LAN game that this program will host. Every run shows the
// stored network-game settings again; the dialog writes no configuration, the start window
// reads it after an accepted run.
class createNetworkGameDialogImpl : public QDialog
{
    Q_OBJECT
public:
    createNetworkGameDialogImpl(QWidget *parent, ConfigFile *config);
    ~createNetworkGameDialogImpl() override;

    Ui::createNetworkGameDialog &form() const { return *ui; }
    changeCompleteBlindsDialogImpl *getChangeCompleteBlindsDialog() const { return blindsDialog.get(); }

    // The game that the widgets describe; the speed comes from "GameSpeed".
    GameData readGameData() const;

    int exec() override;

public slots:
    void showDialog();
    void fillFormular();
    void callChangeBlindsDialog(bool checked);
    void createGame() {}
    void cancel() {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::createNetworkGameDialog> ui;
    ConfigFile *config;
    std::unique_ptr<changeCompleteBlindsDialogImpl> blindsDialog;
};
