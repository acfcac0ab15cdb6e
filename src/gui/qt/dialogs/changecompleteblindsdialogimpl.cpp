/*
 * Edits a blinds structure in a modal form whose widgets are the only place the settings live. An
 * owner loads them with fillFromConfig, lets the user edit them, and copies the result into a
 * GameData with readInto. The signal connections keep dependent widgets in step: the first small
 * blind sets the lower limit for manual entries, and two radio buttons enable the widgets that
 * belong to them. The manual list itself is handled by BlindsListEditor, which keeps it sorted.
 */
#include "gui/qt/dialogs/changecompleteblindsdialogimpl.h"

#include "core/configfile.h"
#include "engine/gamedata.h"
#include "gui/qt/dialogs/blindslisteditor.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_changeCompleteBlindsDialog.h"

#include <QAbstractButton>

changeCompleteBlindsDialogImpl::changeCompleteBlindsDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::changeCompleteBlindsDialog>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);

    connect(ui->pushButton_add, &QPushButton::clicked, this, &changeCompleteBlindsDialogImpl::addBlindValueToList);
    connect(ui->pushButton_delete, &QPushButton::clicked, this,
            &changeCompleteBlindsDialogImpl::removeBlindFromList);
    connect(ui->spinBox_firstSmallBlind, &QSpinBox::valueChanged, this,
            &changeCompleteBlindsDialogImpl::updateSpinBoxInputMinimum);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->radioButton_manualBlindsOrder, &QRadioButton::toggled, ui->groupBox_2, &QWidget::setEnabled);
    connect(ui->radioButton_afterThisAlwaysRaiseAbout, &QRadioButton::toggled,
            ui->spinBox_afterThisAlwaysRaiseValue, &QWidget::setEnabled);

    // valueChanged reports only later changes, so the limit for the form's initial value has to be
    // applied by hand.
    updateSpinBoxInputMinimum(ui->spinBox_firstSmallBlind->value());
}

// Defined here rather than in the header because unique_ptr needs the complete Ui class to delete
// it, and the header only declares that class.
changeCompleteBlindsDialogImpl::~changeCompleteBlindsDialogImpl() = default;

// With a first small blind of 50 the entry box starts at 51. Only the entry box is limited; rows
// already in the list stay as they are.
void changeCompleteBlindsDialogImpl::updateSpinBoxInputMinimum(int firstSmallBlind)
{
    // Every manual blind lies above the first small blind; a minimum above the maximum
    // lifts the maximum with it.
    ui->spinBox_input->setMinimum(firstSmallBlind + 1);
}

void changeCompleteBlindsDialogImpl::addBlindValueToList()
{
    BlindsListEditor::addValue(ui->listWidget_blinds, ui->spinBox_input->value(), this);
}

void changeCompleteBlindsDialogImpl::removeBlindFromList()
{
    BlindsListEditor::removeCurrent(ui->listWidget_blinds);
}

void changeCompleteBlindsDialogImpl::sortBlindsList()
{
    BlindsListEditor::sort(ui->listWidget_blinds);
}

// Reads from the source it is given and not from the config member, so an owner may construct the
// dialog with a null configuration and still fill it.
void changeCompleteBlindsDialogImpl::fillFromConfig(ConfigFile *source, const std::string &keyPrefix)
{
    // The prefix is put before each key: "Net" and "FirstSmallBlind" give "NetFirstSmallBlind".
    auto value = [&](const char *key) { return source->readConfigInt(keyPrefix + key); };
    // A key that is 0 leaves its group's checked button alone: an exclusive radio button
    // cannot be unchecked on its own.
    auto check = [&](QRadioButton *button, const char *key) { button->setChecked(value(key) != 0); };

    ui->spinBox_firstSmallBlind->setValue(value("FirstSmallBlind"));
    check(ui->radioButton_raiseBlindsAtHands, "RaiseBlindsAtHands");
    check(ui->radioButton_raiseBlindsAtMinutes, "RaiseBlindsAtMinutes");
    ui->spinBox_raiseSmallBlindEveryHands->setValue(value("RaiseSmallBlindEveryHands"));
    ui->spinBox_raiseSmallBlindEveryMinutes->setValue(value("RaiseSmallBlindEveryMinutes"));
    check(ui->radioButton_alwaysDoubleBlinds, "AlwaysDoubleBlinds");
    check(ui->radioButton_manualBlindsOrder, "ManualBlindsOrder");
    ui->listWidget_blinds->clear();
    // setValue() emits nothing when the value is unchanged, so the entry limit is set explicitly
    // instead of relying on the signal.
    updateSpinBoxInputMinimum(ui->spinBox_firstSmallBlind->value());
    BlindsListEditor::fill(ui->listWidget_blinds, source->readConfigIntList(keyPrefix + "ManualBlindsList"));
    check(ui->radioButton_afterThisAlwaysDoubleBlinds, "AfterMBAlwaysDoubleBlinds");
    check(ui->radioButton_afterThisAlwaysRaiseAbout, "AfterMBAlwaysRaiseAbout");
    ui->spinBox_afterThisAlwaysRaiseValue->setValue(value("AfterMBAlwaysRaiseValue"));
    check(ui->radioButton_afterThisStayAtLastBlind, "AfterMBStayAtLastBlind");
}

// Turns the radio buttons into modes. Each group tests its buttons in turn and lets the last
// choice be the else branch, so a mode is set even if no button of the group is checked: minutes,
// manual blinds and keeping the last blind are the fallbacks.
void changeCompleteBlindsDialogImpl::readInto(GameData &gameData) const
{
    gameData.firstSmallBlind = ui->spinBox_firstSmallBlind->value();
    if (ui->radioButton_raiseBlindsAtHands->isChecked()) {
        gameData.raiseIntervalMode = raiseIntervalHands;
        gameData.raiseSmallBlindEveryHands = ui->spinBox_raiseSmallBlindEveryHands->value();
    } else {
        gameData.raiseIntervalMode = raiseIntervalMinutes;
        gameData.raiseSmallBlindEveryMinutes = ui->spinBox_raiseSmallBlindEveryMinutes->value();
    }
    // Doubling needs no list, so the function ends here and the manual list and the mode that
    // follows it are left untouched.
    if (ui->radioButton_alwaysDoubleBlinds->isChecked()) {
        gameData.raiseMode = raiseModeDoubleBlinds;
        return;
    }
    gameData.raiseMode = raiseModeManualBlinds;
    gameData.manualBlindsList = BlindsListEditor::values(ui->listWidget_blinds);
    if (ui->radioButton_afterThisAlwaysDoubleBlinds->isChecked()) {
        gameData.afterManualBlindsMode = afterManualBlindsDouble;
    } else if (ui->radioButton_afterThisAlwaysRaiseAbout->isChecked()) {
        gameData.afterManualBlindsMode = afterManualBlindsRaiseByValue;
        gameData.afterManualBlindsRaiseValue = ui->spinBox_afterThisAlwaysRaiseValue->value();
    } else {
        gameData.afterManualBlindsMode = afterManualBlindsKeepLast;
    }
}

// Blocks until the editor closes. The refill is called directly because setChecked() emits toggled
// but not clicked, so a refill that an owner has tied to a click on that button would not run.
void changeCompleteBlindsDialogImpl::runForSetupDialog(QAbstractButton *useSavedBlinds,
                                                       const std::function<void()> &refill)
{
    if (exec() == QDialog::Accepted)
        return;
    refill();
    useSavedBlinds->setChecked(true);
}
