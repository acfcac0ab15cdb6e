/*
 * Shows how far a connection has got and closes itself when it is complete. refresh turns each
 * step number into a text and a bar position, and the last step starts a single-shot timer that
 * accepts the dialog. Both exec and done stop that timer, so it can only act on the run that
 * started it.
 */
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"

#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_connectToServerDialog.h"

connectToServerDialogImpl::connectToServerDialogImpl(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::connectToServerDialog>())
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    acceptTimer.setSingleShot(true);
    acceptTimer.setInterval(AcceptDelayMs);
    connect(&acceptTimer, &QTimer::timeout, this, &connectToServerDialogImpl::accept);
}

connectToServerDialogImpl::~connectToServerDialogImpl() = default;

int connectToServerDialogImpl::exec()
{
    acceptTimer.stop();
    ui->label_actionMessage->setText(QString());
    ui->progressBar->setValue(0);
    return QDialog::exec();
}

// accept() and reject() both end in done(), so stopping the timer here covers either way of
// closing.
void connectToServerDialogImpl::done(int result)
{
    acceptTimer.stop();
    QDialog::done(result);
}

void connectToServerDialogImpl::refresh(int actionID)
{
    QString text;
    switch (actionID) {
    case 1:
        text = tr("Resolving address...");
        break;
    case 2:
        text = tr("Reading server list...");
        break;
    case 3:
        text = tr("Connecting to server...");
        break;
    case 4:
        text = tr("Starting session...");
        break;
    case 5:
        text = tr("Connection established!");
        break;
    default:
        return;
    }
    ui->label_actionMessage->setText(text);
    // Each step is a fifth of the bar: step 3 shows 60 and step 5 shows 100. Unknown steps have
    // already returned and leave the display as it was.
    ui->progressBar->setValue(actionID * 20);
    if (actionID == 5)
        acceptTimer.start();
}
