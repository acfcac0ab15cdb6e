#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "gui/qt/dialogs/serverprofilefile.h"

class ConfigFile;
class QTreeWidgetItem;
namespace Ui {
class joinNetworkGameDialog;
}

// "Join Network Game": address, port, IPv6 and SCTP of a host's internal game server, with
// named server profiles kept in "serverprofiles.xml" in the user data folder. The start
// window reads the fields after an accepted run and starts the network client with them.
class joinNetworkGameDialogImpl : public QDialog
{
    Q_OBJECT
public:
    joinNetworkGameDialogImpl(QWidget *parent, ConfigFile *config);
    ~joinNetworkGameDialogImpl() override;

    Ui::joinNetworkGameDialog &form() const { return *ui; }
    // The probes of the system's IPv6 and SCTP support (tests replace them).
    void setSocketTests(std::function<bool()> hasIpv6, std::function<bool()> hasSctp);
    // A ticked box counts only while the system supports it (the box is then enabled).
    bool useIpv6() const;
    bool useSctp() const;
    QString profileFilePath() const { return profiles.path(); }

    // Host names and IPv4/IPv6 addresses; blanks, empty labels and other characters are not.
    static bool isValidServerAddress(const QString &address);

public slots:
    int exec() override;
    void accept() override;
    void startClient() {}
    void fillServerProfileList();
    void itemFillForm(QTreeWidgetItem *item, int column);
    void saveServerProfile();
    void deleteServerProfile();
    void checkIp();
    void connectButtonTest();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool loadProfiles(QDomDocument &doc);
    void writeProfiles(const QDomDocument &doc);
    void showLoadError();
    void prepareProfileFile();

    std::unique_ptr<Ui::joinNetworkGameDialog> ui;
    ConfigFile *config;
    ServerProfileFile profiles;
    std::function<bool()> hasIpv6;
    std::function<bool()> hasSctp;
};
