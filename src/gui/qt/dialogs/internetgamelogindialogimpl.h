#pragma once

#include <QDialog>
#include <memory>

class ConfigFile;
namespace Ui {
class internetGameLoginDialog;
}

// "Internet Game Login": a registered user with name and password (which may be
// remembered), or a guest under a random "Guest" name. Fills itself from the configuration
// on every run and writes the choice back when accepted.
class internetGameLoginDialogImpl : public QDialog
{
    Q_OBJECT
public:
    // The web page where a new user account is made.
    static constexpr const char *AccountPageUrl = "https://tavolex.example.org/register";

    internetGameLoginDialogImpl(QWidget *parent, ConfigFile *config);
    ~internetGameLoginDialogImpl() override;

    Ui::internetGameLoginDialog &form() const { return *ui; }

    int exec() override;
    void accept() override;

public slots:
    void regUserToggled(bool checked);
    void guestUserToggled(bool checked);
    void okButtonCheck();
    void clickLoginButton();

private:
    void fillRememberedPassword();

    std::unique_ptr<Ui::internetGameLoginDialog> ui;
    ConfigFile *config;
};
