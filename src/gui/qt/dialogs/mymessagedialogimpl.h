#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPixmap>
#include <QStringList>
#include <memory>

class ConfigFile;
namespace Ui {
class myMessageDialog;
}

// A message with a picture, standard buttons and an optional "Do not show this message
// again." check box. The user's choice is kept per message id in the configuration list
// "IfInfoMessageShowList" as "1,<id>" (show) or "0,<id>" (silenced for good).
class myMessageDialogImpl : public QDialog
{
    Q_OBJECT
public:
    myMessageDialogImpl(ConfigFile *config, QWidget *parent = nullptr);
    ~myMessageDialogImpl() override;

public slots:
    // True when exec or show of this id would display the message; registers a new id.
    bool checkIfMesssageWillBeDisplayed(int id);
    // 1 accepted, 0 rejected or closed, -1 at once when the message is silenced.
    int exec(int messageId, QString msg, QString title, QPixmap pix,
             QDialogButtonBox::StandardButtons buttons, bool showCheckBox = false);
    int exec() override { return QDialog::exec(); }
    void show(int messageId, QString msg, QString title, QPixmap pix,
              QDialogButtonBox::StandardButtons buttons, bool showCheckBox = false);
    void show() { QDialog::show(); }
    void accept() override;
    void reject() override;
    void writeConfig();

private:
    bool prepare(int messageId, const QString &msg, const QString &title, const QPixmap &pix,
                 QDialogButtonBox::StandardButtons buttons, bool showCheckBox);
    bool lookUp(int id);
    int findItem(int id) const;
    void storeList();

    std::unique_ptr<Ui::myMessageDialog> ui;
    ConfigFile *config;
    int currentMessageId = 0;
    QStringList messageList;
};
