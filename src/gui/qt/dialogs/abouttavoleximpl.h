#pragma once

#include <QDialog>
#include <memory>

class ConfigFile;
namespace Ui {
class aboutTavolex;
}

// The about box: version and features, project and authors, translators, thanks, the
// licence and the libraries used. Everything is composed once, at construction.
class aboutTavolexImpl : public QDialog
{
    Q_OBJECT
public:
    static const char *const HomePage;

    aboutTavolexImpl(QWidget *parent, ConfigFile *config);
    ~aboutTavolexImpl() override;

    Ui::aboutTavolex &form() const { return *ui; }

private:
    std::unique_ptr<Ui::aboutTavolex> ui;
    ConfigFile *config;
};
