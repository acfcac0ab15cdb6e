#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

namespace Ui {
class connectToServerDialog;
}

// "Connect to Server": the network client's connection steps 1 to 5 with a progress bar;
// it accepts itself one second after the session is established.
class connectToServerDialogImpl : public QDialog
{
    Q_OBJECT
public:
    static constexpr int AcceptDelayMs = 1000;

    explicit connectToServerDialogImpl(QWidget *parent);
    ~connectToServerDialogImpl() override;

    Ui::connectToServerDialog &form() const { return *ui; }
    bool isAcceptPending() const { return acceptTimer.isActive(); }

    int exec() override;
    void done(int result) override;

public slots:
    void refresh(int actionID);

private:
    std::unique_ptr<Ui::connectToServerDialog> ui;
    // Kept as a member so that a closing or a new run withdraws it: a late timer of an
    // earlier connection must not accept the next one.
    QTimer acceptTimer;
};
