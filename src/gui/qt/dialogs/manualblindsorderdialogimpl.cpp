/*
 * Connects the manual-blinds form to BlindsListEditor, which does the work on the list widget. The
 * dialog keeps no copy of the blinds: the widgets are the state that its user fills and reads.
 */
#include "gui/qt/dialogs/manualblindsorderdialogimpl.h"

#include "gui/qt/dialogs/blindslisteditor.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_manualBlindsOrderDialog.h"

manualBlindsOrderDialogImpl::manualBlindsOrderDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::manualBlindsOrderDialog>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);

    connect(ui->pushButton_add, &QPushButton::clicked, this, &manualBlindsOrderDialogImpl::addBlindValueToList);
    connect(ui->pushButton_delete, &QPushButton::clicked, this, &manualBlindsOrderDialogImpl::removeBlindFromList);
    // Both ends go straight to QDialog, so nothing is checked or stored on closing.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // toggled reports switching off as well as on, so the value box follows the radio button both
    // ways. It reports changes only, not the state at the start.
    connect(ui->radioButton_alwaysRaiseAbout, &QRadioButton::toggled, ui->spinBox_alwaysRaiseValue,
            &QWidget::setEnabled);
}

manualBlindsOrderDialogImpl::~manualBlindsOrderDialogImpl() = default;

void manualBlindsOrderDialogImpl::addBlindValueToList()
{
    BlindsListEditor::addValue(ui->listWidget_blinds, ui->spinBox_input->value(), this);
}

void manualBlindsOrderDialogImpl::removeBlindFromList()
{
    BlindsListEditor::removeCurrent(ui->listWidget_blinds);
}

void manualBlindsOrderDialogImpl::sortBlindsList()
{
    BlindsListEditor::sort(ui->listWidget_blinds);
}
