/*
 * Collects the settings of a new network game from one form and a separate blinds dialog that
 * lives as long as this one. Both are filled from the "Net" keys of the configuration, at
 * construction and again at the start of each run, so edits from an earlier run do not carry over.
 * Choosing the saved blinds or cancelling the blinds editor reloads the blinds alone. readGameData
 * then combines the widgets of both dialogs into one GameData.
 */
#include "gui/qt/dialogs/createnetworkgamedialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_createNetworkGameDialog.h"

#include <QKeyEvent>

createNetworkGameDialogImpl::createNetworkGameDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::createNetworkGameDialog>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    installEventFilter(this);
    // Has to exist before fillFormular, which writes into it. It has no parent, so the unique_ptr
    // alone deletes it, and it takes the configuration with each fillFromConfig call.
    blindsDialog = std::make_unique<changeCompleteBlindsDialogImpl>(nullptr, nullptr);
    fillFormular();

    // Connected to clicked and not toggled, so only the user opens the editor, and a click on the
    // already checked button opens it again.
    connect(ui->radioButton_changeBlindsSettings, &QRadioButton::clicked, this,
            &createNetworkGameDialogImpl::callChangeBlindsDialog);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &createNetworkGameDialogImpl::cancel);
    connect(ui->pushButton_createGame, &QPushButton::clicked, this, &createNetworkGameDialogImpl::createGame);
    // Going back to the saved blinds drops edits accepted a moment ago in this run.
    connect(ui->radioButton_useSavedBlindsSettings, &QRadioButton::clicked, this,
            [this] { blindsDialog->fillFromConfig(config, "Net"); });
}

createNetworkGameDialogImpl::~createNetworkGameDialogImpl() = default;

// Overwrites all fields with the stored values, including the blinds held in the other dialog.
void createNetworkGameDialogImpl::fillFormular()
{
    ui->spinBox_quantityPlayers->setValue(config->readConfigInt("NetNumberOfPlayers"));
    ui->spinBox_startCash->setValue(config->readConfigInt("NetStartCash"));
    ui->spinBox_netDelayBetweenHands->setValue(config->readConfigInt("NetDelayBetweenHands"));
    ui->spinBox_netTimeOutPlayerAction->setValue(config->readConfigInt("NetTimeOutPlayerAction"));
    blindsDialog->fillFromConfig(config, "Net");
}

int createNetworkGameDialogImpl::exec()
{
    fillFormular();
    return QDialog::exec();
}

void createNetworkGameDialogImpl::showDialog()
{
    fillFormular();
    exec();
}

// Accepted edits simply stay in the blinds dialog until readGameData fetches them; any other
// result loads the stored blinds again.
void createNetworkGameDialogImpl::callChangeBlindsDialog(bool checked)
{
    if (!checked)
        return;
    if (blindsDialog->exec() != QDialog::Accepted) {
        // "Use saved blinds settings" is what the user now sees chosen, so the game must
        // not start from the edits that were just cancelled.
        blindsDialog->fillFromConfig(config, "Net");
        // Changing the button from code emits no clicked signal, so the reload above cannot be
        // left to the handler of that button.
        ui->radioButton_useSavedBlindsSettings->setChecked(true);
    }
}

// The game type and the spectator setting are not offered here and keep the values a new GameData
// starts with. The game speed has no widget and comes from the configuration.
GameData createNetworkGameDialogImpl::readGameData() const
{
    GameData gameData;
    gameData.numberOfPlayers = ui->spinBox_quantityPlayers->value();
    gameData.startCash = ui->spinBox_startCash->value();
    blindsDialog->readInto(gameData);
    gameData.gameSpeed = config->readConfigInt("GameSpeed");
    gameData.delayBetweenHands = ui->spinBox_netDelayBetweenHands->value();
    gameData.timeOutPlayerAction = ui->spinBox_netTimeOutPlayerAction->value();
    return gameData;
}

bool createNetworkGameDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

// Keys other than Return end here because the base class is not called, and the keypad's Key_Enter
// is among them.
void createNetworkGameDialogImpl::keyPressEvent(QKeyEvent *event)
{
    // Only Return acts: Escape must not throw away a prepared game.
    if (event->key() == Qt::Key_Return)
        ui->pushButton_createGame->click();
}
