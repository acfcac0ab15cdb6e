#pragma once

#include <QDialog>
#include <memory>

class ConfigFile;
namespace Ui {
class manualBlindsOrderDialog;
}

// "Manual Blinds Order": the manual blinds list and the rule after it, for the settings
// dialog, which fills the widgets before showing it and takes them back after Ok.
class manualBlindsOrderDialogImpl : public QDialog
{
    Q_OBJECT
public:
    manualBlindsOrderDialogImpl(QWidget *parent, ConfigFile *config);
    ~manualBlindsOrderDialogImpl() override;

    Ui::manualBlindsOrderDialog &form() const { return *ui; }

public slots:
    bool getSettingsCorrect() const { return settingsCorrect; }
    void addBlindValueToList();
    void removeBlindFromList();
    void sortBlindsList();

private:
    std::unique_ptr<Ui::manualBlindsOrderDialog> ui;
    ConfigFile *config;
    bool settingsCorrect = true;
};
