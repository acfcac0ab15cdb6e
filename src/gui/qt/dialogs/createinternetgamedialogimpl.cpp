/*
 * Collects the settings of a new internet game. Each run first fills the form from the
 * configuration, then gameTypeChanged adapts it to the chosen type, either locking in the ranking
 * values or loading the stored ones. The blinds live in a separate dialog that is kept for the
 * lifetime of this one and is refilled whenever the type changes, the saved blinds are chosen or
 * an edit is cancelled. After an accepted run the read methods take the result from the widgets of
 * both dialogs.
 */
#include "gui/qt/dialogs/createinternetgamedialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_changeCompleteBlindsDialog.h"
#include "ui_createInternetGameDialog.h"

#include <QGridLayout>
#include <QKeyEvent>

namespace {

// Both positions are zero-based indexes into the type combo box, so reordering its entries means
// changing them too.
constexpr int RankingPosition = 3;
constexpr int InvitedOnlyPosition = 2;
// A ranking game is played with fixed settings so that its results compare.
constexpr int RankingPlayers = 10;
constexpr int RankingStartCash = 10000;
constexpr int RankingFirstSmallBlind = 50;
constexpr int RankingRaiseEveryHands = 11;

} // namespace

createInternetGameDialogImpl::createInternetGameDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::createInternetGameDialog>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    installEventFilter(this);
    ui->spinBox_netTimeOutPlayerAction->installEventFilter(this);
    ui->spinBox_netDelayBetweenHands->installEventFilter(this);
    // The item data is the game type that readGameData passes on, one more than the position:
    // position 0 carries 1 and position 3 carries 4.
    for (int position = 0; position < ui->comboBox_gameType->count(); ++position)
        ui->comboBox_gameType->setItemData(position, position + 1);

    // Without a parent the unique_ptr is the sole owner. The configuration can be null because
    // fillFromConfig receives it as an argument.
    blindsDialog = std::make_unique<changeCompleteBlindsDialogImpl>(nullptr, nullptr);

    // The group box is the parent of both labels and deletes them, so the members are plain
    // pointers. They stay hidden until gameTypeChanged finds a ranking game.
    rankingFirstBlind = new QLabel(tr("<i>First small blind: $%1</i>").arg(RankingFirstSmallBlind), ui->groupBox_blinds);
    rankingRaise = new QLabel(tr("<i>Double blinds every %1'th hand</i>").arg(RankingRaiseEveryHands), ui->groupBox_blinds);
    rankingFirstBlind->setTextFormat(Qt::RichText);
    rankingRaise->setTextFormat(Qt::RichText);
    ui->gridLayout_blinds->addWidget(rankingFirstBlind, 0, 0);
    ui->gridLayout_blinds->addWidget(rankingRaise, 1, 0);
    rankingFirstBlind->hide();
    rankingRaise->hide();

    // clicked comes only from the user and also when the button is already checked, so the editor
    // can be opened again for further changes, and setChecked() in code never opens it.
    connect(ui->radioButton_changeBlindsSettings, &QRadioButton::clicked, this,
            &createInternetGameDialogImpl::callChangeBlindsDialog);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &createInternetGameDialogImpl::cancel);
    connect(ui->pushButton_createGame, &QPushButton::clicked, this, &createInternetGameDialogImpl::createGame);
    connect(ui->checkBox_Password, &QCheckBox::toggled, this, &createInternetGameDialogImpl::clearGamePassword);
    connect(ui->comboBox_gameType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &createInternetGameDialogImpl::gameTypeChanged);
    // Going back to the saved blinds drops edits accepted a moment ago in this run.
    connect(ui->radioButton_useSavedBlindsSettings, &QRadioButton::clicked, this,
            &createInternetGameDialogImpl::fillBlindsForType);
}

// Both unique_ptr members point to classes the header only declares, so the destructor has to be
// defined where they are complete.
createInternetGameDialogImpl::~createInternetGameDialogImpl() = default;

int createInternetGameDialogImpl::exec(bool guestMode, const QString &playerName)
{
    fillFormular(guestMode, playerName);
    return QDialog::exec();
}

void createInternetGameDialogImpl::fillFormular(bool guestMode, const QString &playerName)
{
    ui->spinBox_netDelayBetweenHands->setValue(config->readConfigInt("NetDelayBetweenHands"));
    ui->spinBox_netTimeOutPlayerAction->setValue(config->readConfigInt("NetTimeOutPlayerAction"));

    const bool usePassword = config->readConfigInt("UseInternetGamePassword") != 0;
    // If this unchecks a checked box, the toggled signal empties the password field through
    // clearGamePassword.
    ui->checkBox_Password->setChecked(usePassword);
    if (usePassword)
        ui->lineEdit_Password->setText(QString::fromStdString(config->readConfigString("InternetGamePassword")));

    // A guest gets no choice of type or name: the type is fixed to position 0 and a player called
    // "Guest7" gets "Guest7's game".
    if (guestMode) {
        ui->comboBox_gameType->setCurrentIndex(0);
        ui->comboBox_gameType->setEnabled(false);
        ui->lineEdit_gameName->setText(tr("%1's game").arg(playerName));
        ui->lineEdit_gameName->setEnabled(false);
    } else {
        int position = config->readConfigInt("InternetGameType");
        // A stored value outside the list offers the ordinary game.
        if (position < 0 || position >= ui->comboBox_gameType->count())
            position = 0;
        ui->comboBox_gameType->setEnabled(true);
        ui->comboBox_gameType->setCurrentIndex(position);
        ui->lineEdit_gameName->setEnabled(true);
        ui->lineEdit_gameName->setText(QString::fromStdString(config->readConfigString("InternetGameName")));
    }
    // The combo box signals only a changed index, so with the same type as before the dependent
    // widgets would not be filled without this call. It has to follow the password lines above,
    // because it drops the password for types that take none.
    gameTypeChanged();
}

// Runs on a change of type and at the end of fillFormular, and brings every dependent widget in
// line with the current type.
void createInternetGameDialogImpl::gameTypeChanged()
{
    const int position = ui->comboBox_gameType->currentIndex();
    const bool ranking = position == RankingPosition;
    if (ranking || position == InvitedOnlyPosition) {
        // Unchecking a checked box also clears the typed password through its toggled signal, so
        // readPassword does not return a leftover one for these types.
        ui->checkBox_Password->setChecked(false);
        ui->checkBox_Password->setEnabled(false);
    } else {
        ui->checkBox_Password->setEnabled(true);
    }
    ui->spinBox_quantityPlayers->setEnabled(!ranking);
    ui->spinBox_startCash->setEnabled(!ranking);
    ui->checkBox_allowSpectators->setEnabled(!ranking);
    if (ranking) {
        ui->spinBox_quantityPlayers->setValue(RankingPlayers);
        ui->spinBox_startCash->setValue(RankingStartCash);
        ui->checkBox_allowSpectators->setChecked(true);
    } else {
        // Loads the stored values again on each change between types, which removes the ranking
        // values but also any numbers the user had typed.
        ui->spinBox_quantityPlayers->setValue(config->readConfigInt("NetNumberOfPlayers"));
        ui->spinBox_startCash->setValue(config->readConfigInt("NetStartCash"));
        ui->checkBox_allowSpectators->setChecked(config->readConfigInt("InternetGameAllowSpectators") != 0);
    }
    ui->radioButton_useSavedBlindsSettings->setVisible(!ranking);
    ui->radioButton_changeBlindsSettings->setVisible(!ranking);
    rankingFirstBlind->setVisible(ranking);
    rankingRaise->setVisible(ranking);
    fillBlindsForType();
}

// Puts the blinds dialog into the state that belongs to the current type and discards whatever was
// edited there.
void createInternetGameDialogImpl::fillBlindsForType()
{
    if (ui->comboBox_gameType->currentIndex() != RankingPosition) {
        blindsDialog->fillFromConfig(config, "Net");
        return;
    }
    Ui::changeCompleteBlindsDialog &b = blindsDialog->form();
    // With these values readInto yields a first small blind of 50 that doubles every 11 hands, and
    // it returns before looking at the manual list.
    b.spinBox_firstSmallBlind->setValue(RankingFirstSmallBlind);
    b.radioButton_raiseBlindsAtHands->setChecked(true);
    b.radioButton_raiseBlindsAtMinutes->setChecked(false);
    b.spinBox_raiseSmallBlindEveryHands->setValue(RankingRaiseEveryHands);
    b.radioButton_alwaysDoubleBlinds->setChecked(true);
    b.radioButton_manualBlindsOrder->setChecked(false);
    b.listWidget_blinds->clear();
}

// Keeps the dialog open while the name is empty. The check uses the simplified name, so one made
// of spaces alone is refused as well.
void createInternetGameDialogImpl::accept()
{
    if (readGameName().isEmpty()) {
        ui->lineEdit_gameName->setFocus();
        ui->lineEdit_gameName->setStyleSheet(QStringLiteral("border: 1px solid red;"));
        return;
    }
    // Removes the red border that an earlier refused attempt may have left.
    ui->lineEdit_gameName->setStyleSheet(QString());
    QDialog::accept();
}

void createInternetGameDialogImpl::clearGamePassword(bool checked)
{
    if (!checked)
        ui->lineEdit_Password->clear();
}

void createInternetGameDialogImpl::callChangeBlindsDialog(bool checked)
{
    if (!checked)
        return;
    if (blindsDialog->exec() != QDialog::Accepted) {
        // "Use saved blinds settings" is what the user now sees chosen, so the game must
        // not start from the edits that were just cancelled.
        fillBlindsForType();
        // setChecked() emits no clicked signal, so the refill tied to this button does not run by
        // itself and is done above.
        ui->radioButton_useSavedBlindsSettings->setChecked(true);
    }
}

// Call it after the form has been filled. The blinds come from the separate dialog, and the game
// speed is read straight from the configuration.
GameData createInternetGameDialogImpl::readGameData() const
{
    GameData gameData;
    gameData.numberOfPlayers = ui->spinBox_quantityPlayers->value();
    gameData.startCash = ui->spinBox_startCash->value();
    blindsDialog->readInto(gameData);
    gameData.gameSpeed = config->readConfigInt("GameSpeed");
    gameData.delayBetweenHands = ui->spinBox_netDelayBetweenHands->value();
    gameData.timeOutPlayerAction = ui->spinBox_netTimeOutPlayerAction->value();
    gameData.gameType = ui->comboBox_gameType->currentData().toInt();
    gameData.allowSpectators = ui->checkBox_allowSpectators->isChecked();
    return gameData;
}

QString createInternetGameDialogImpl::readGameName() const
{
    return ui->lineEdit_gameName->text().simplified();
}

// Returned exactly as typed; unlike the game name, its spaces are kept.
QString createInternetGameDialogImpl::readPassword() const
{
    return ui->lineEdit_Password->text();
}

bool createInternetGameDialogImpl::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

// Other keys are not passed on to QDialog::keyPressEvent, which is where Escape would reject the
// dialog. Key_Return is the main key; the keypad's Enter is Key_Enter and does nothing here.
void createInternetGameDialogImpl::keyPressEvent(QKeyEvent *event)
{
    // Only Return acts: Escape must not throw away a prepared game.
    if (event->key() == Qt::Key_Return)
        ui->pushButton_createGame->click();
}
