#include "gui/qt/dialogs/newgamedialogimpl.h"

#include <QMainWindow>

#include "core/configfile.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_newGameDialog.h"

newGameDialogImpl::newGameDialogImpl(QMainWindow *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::newGameDialog>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    installEventFilter(this);

    blindsDialog = std::make_unique<changeCompleteBlindsDialogImpl>(nullptr, nullptr);

    connect(ui->radioButton_changeBlindsSettings, &QRadioButton::clicked, this,
            &newGameDialogImpl::callChangeBlindsDialog);
    // Going back to the saved blinds drops edits accepted a moment ago in this run.
    connect(ui->radioButton_useSavedBlindsSettings, &QRadioButton::clicked, this,
            [this] { blindsDialog->fillFromConfig(config, ""); });
}

newGameDialogImpl::~newGameDialogImpl() = default;

void newGameDialogImpl::fillFromConfig()
{
    ui->spinBox_quantityPlayers->setValue(config->readConfigInt("NumberOfPlayers"));
    ui->spinBox_startCash->setValue(config->readConfigInt("StartCash"));
    ui->spinBox_gameSpeed->setValue(config->readConfigInt("GameSpeed"));
    blindsDialog->fillFromConfig(config, "");
}

int newGameDialogImpl::exec()
{
    fillFromConfig();
    return QDialog::exec();
}

void newGameDialogImpl::callChangeBlindsDialog(bool checked)
{
    if (!checked)
        return;
    blindsDialog->runForSetupDialog(ui->radioButton_useSavedBlindsSettings,
                                    [this] { blindsDialog->fillFromConfig(config, ""); });
}

GameData newGameDialogImpl::readGameData() const
{
    GameData gameData;
    gameData.numberOfPlayers = ui->spinBox_quantityPlayers->value();
    gameData.startCash = ui->spinBox_startCash->value();
    blindsDialog->readInto(gameData);
    gameData.gameSpeed = ui->spinBox_gameSpeed->value();
    return gameData;
}

bool newGameDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}
