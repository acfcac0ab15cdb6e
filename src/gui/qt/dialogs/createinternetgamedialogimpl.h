#pragma once

#include <QDialog>
#include <memory>

#include "engine/gamedata.h"

class ConfigFile;
class QLabel;
class changeCompleteBlindsDialogImpl;
namespace Ui {
class createInternetGameDialog;
}

// "Create Internet Game": name, type, password and settings of a new game on an internet
// server. The lobby makes one for each creation and reads it after an accepted run; the
// dialog writes no configuration.
class createInternetGameDialogImpl : public QDialog
{
    Q_OBJECT
public:
    createInternetGameDialogImpl(QWidget *parent, ConfigFile *config);
    ~createInternetGameDialogImpl() override;

    Ui::createInternetGameDialog &form() const { return *ui; }
    changeCompleteBlindsDialogImpl *getChangeCompleteBlindsDialog() const { return blindsDialog.get(); }
    QLabel *rankingBlindLabel() const { return rankingFirstBlind; }
    QLabel *rankingRaiseLabel() const { return rankingRaise; }

    // What the owner sends: the settings, the name with white space simplified, the password.
    GameData readGameData() const;
    QString readGameName() const;
    QString readPassword() const;

    int exec(bool guestMode, const QString &playerName);

public slots:
    void fillFormular(bool guestMode, const QString &playerName);
    void gameTypeChanged();
    void accept() override;
    void clearGamePassword(bool checked);
    void callChangeBlindsDialog(bool checked);
    void createGame() {}
    void cancel() {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillBlindsForType();

    std::unique_ptr<Ui::createInternetGameDialog> ui;
    ConfigFile *config;
    std::unique_ptr<changeCompleteBlindsDialogImpl> blindsDialog;
    QLabel *rankingFirstBlind = nullptr;
    QLabel *rankingRaise = nullptr;
};
