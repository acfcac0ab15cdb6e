#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class ConfigFile;
class QAbstractButton;
struct GameData;
namespace Ui {
class changeCompleteBlindsDialog;
}

// "Change Blinds Settings": the whole blinds structure of a game. Each game setup dialog owns
// one, fills it from its own configuration keys before showing it and reads it when the game
// is created; the dialog itself never touches the configuration.
class changeCompleteBlindsDialogImpl : public QDialog
{
    Q_OBJECT
public:
    changeCompleteBlindsDialogImpl(QWidget *parent, ConfigFile *config);
    ~changeCompleteBlindsDialogImpl() override;

    // The form, whose widgets the owners fill and read by name.
    Ui::changeCompleteBlindsDialog &form() const { return *ui; }

    // Sets every blinds widget from the keys of one setup dialog: keyPrefix "" gives the
    // local-game keys ("FirstSmallBlind", ...), "Net" the network-game keys.
    void fillFromConfig(ConfigFile *config, const std::string &keyPrefix);
    // Writes the blinds fields of gameData from the widgets; fields of the mode that is not
    // chosen keep what gameData held.
    void readInto(GameData &gameData) const;
    // The "Change blinds settings ..." choice of a setup dialog: runs this editor; an edit
    // that is not accepted is dropped (refill) and "Use saved blinds settings" is checked
    // again, so that the game never starts from blinds the user cancelled.
    void runForSetupDialog(QAbstractButton *useSavedBlinds, const std::function<void()> &refill);

public slots:
    bool getSettingsCorrect() const { return settingsCorrect; }
    void updateSpinBoxInputMinimum(int firstSmallBlind);
    void addBlindValueToList();
    void removeBlindFromList();
    void sortBlindsList();

private:
    std::unique_ptr<Ui::changeCompleteBlindsDialog> ui;
    ConfigFile *config;
    bool settingsCorrect = true;
};
