#pragma once

#include "gui/qt/styles/stylestate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class ConfigFile;
class QWidget;

// Reads a card-deck style: an XML file with one `CardDeck` element of seven fields beside
// the pictures 0.png … 51.png (card code = suit × 13 + rank) and flipside.png. Checks the
// version (2), the fields and that every picture exists; nothing is taken from the default
// deck "gfx/cards/default_800x480/defaultdeckstyle_800x480.xml" but its use when the given
// file does not exist. Every read starts from empty fields, so a reused reader never shows
// the previous deck's values.
class CardDeckStyleReader : public QObject
{
    Q_OBJECT
public:
    CardDeckStyleReader(ConfigFile *config, QWidget *dialogParent);
    ~CardDeckStyleReader() override;

    void readStyleFile(QString path);

    void showErrorMessage();
    void showOutdatedErrorMessage();
    void showLeftItemsErrorMessage();
    void showCardsLeftErrorMessage();
    QString getMyStateToolTipInfo();

    int getState() const { return state; }
    bool getFallBack() const { return fallBack; }
    bool getLoaded() const { return loaded; }
    QString getCurrentFileName() const { return currentFileName; }
    // The folder of the card pictures, ending with "/".
    QString getCurrentDir() const { return currentDir; }
    QString getStyleDescription() const { return StyleDescription; }
    QString getStyleMaintainerName() const { return StyleMaintainerName; }
    QString getStyleMaintainerEMail() const { return StyleMaintainerEMail; }
    QString getStyleCreateDate() const { return StyleCreateDate; }
    QString getTavolexStyleFileVersion() const { return TavolexStyleFileVersion; }
    QString getPreview() const { return Preview; }
    QString getBigIndexesActionBottom() const { return BigIndexesActionBottom; }
    QStringList getLeftItems() const { return leftItems; }
    QStringList getCardsLeft() const { return cardsLeft; }

private:
    QString StyleDescription;
    QString StyleMaintainerName;
    QString StyleMaintainerEMail;
    QString StyleCreateDate;
    QString TavolexStyleFileVersion;
    QString Preview;
    QString BigIndexesActionBottom;

    QString currentFileName;
    QString currentDir;
    QByteArray fileContent;
    QStringList cardsLeft;
    QStringList leftItems;
    ConfigFile *configFile;
    QWidget *dialogParent;
    bool fallBack = false;
    bool loaded = false;
    int state = styleStateNotRead;
};
