#pragma once

#include <QDialog>
#include <memory>

#include "net/serverinfo.h"

class ConfigFile;
class Session;
class QTreeWidgetItem;
class connectToServerDialogImpl;
class startWindowImpl;
namespace Ui {
class ServerListDialog;
}

// "Server List": the internet servers offered to the user when the list holds more than
// one. Ok (or a double click) hands the chosen server to the running client; every
// rejection stops the client and closes the connection progress dialog.
class serverListDialogImpl : public QDialog
{
    Q_OBJECT
public:
    serverListDialogImpl(startWindowImpl *startWindow, QWidget *parent, ConfigFile *config);
    ~serverListDialogImpl() override;

    Ui::ServerListDialog &form() const { return *ui; }
    // The front end's Session; without one, the start window's.
    void setSession(std::shared_ptr<Session> session) { mySession = std::move(session); }
    void setConnectToServerDialog(connectToServerDialogImpl *dialog) { connectDialog = dialog; }

public slots:
    int exec() override;
    void clearList();
    void addServerItem(unsigned serverId);
    void connectToServer();
    void closeNetworkClient();

protected:
    // What the dialog asks of the Session, one virtual each so that a test can answer.
    virtual ServerInfo serverInfo(unsigned serverId) const;
    virtual void selectServer(unsigned serverId);

    std::shared_ptr<Session> session() const;

private:
    std::unique_ptr<Ui::ServerListDialog> ui;
    ConfigFile *config;
    startWindowImpl *startWindow;
    std::shared_ptr<Session> mySession;
    connectToServerDialogImpl *connectDialog = nullptr;
};
