#pragma once

#include "gui/qt/styles/gametablestylefields.h"
#include "gui/qt/styles/stylestate.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <initializer_list>

class ConfigFile;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenuBar;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QTextBrowser;
class QWidget;

// Reads a game-table style (an XML file with one `TableStyle` element of 127 fields and the
// pictures beside it), checks its version and completeness, fills gaps from the default
// style "gfx/gui/table/default/defaulttablestyle.xml" of the data folder, and turns the
// fields into the table window's style sheets, button pictures and window limits.
//
// Style files come from strangers. Besides the checks every style gets, the reader treats
// as missing what could escape the style folder or break a style sheet: a picture value
// with "..", an absolute path, a quote, a backslash or a control character; a colour that
// is not 3 to 8 hex digits; a window or size field that is not a decimal integer.
class GameTableStyleReader : public QObject
{
    Q_OBJECT
public:
    enum FieldKind { Meta, Window, Picture, Text, Colour, Size };

    GameTableStyleReader(ConfigFile *config, QWidget *dialogParent);
    ~GameTableStyleReader() override;

    void readStyleFile(QString path);
    // The value of a field in the default style; kind 1 gives a picture path.
    QString getFallBackFieldContent(QString field, int kind);

    void showErrorMessage();
    void showOutdatedErrorMessage();
    void showLeftItemsErrorMessage();
    void showItemPicsLeftErrorMessage();
    QString getMyStateToolTipInfo();

    int getState() const { return state; }
    bool getFallBack() const { return fallBack; }
    bool getLoaded() const { return loaded; }
    QString getCurrentFileName() const { return currentFileName; }
    QString getCurrentDir() const { return currentDir; }
    QStringList getLeftItems() const { return leftItems; }
    QStringList getItemPicsLeft() const { return itemPicsLeft; }

#define TAVOLEX_FIELD_GETTER(tag, kind) QString get##tag() const { return tag; }
    TAVOLEX_TABLE_STYLE_FIELDS(TAVOLEX_FIELD_GETTER)
#undef TAVOLEX_FIELD_GETTER

    // Style sheets of the table's widgets.
    void setChatLogStyle(QTextBrowser *browser);
    void setChatLogStyle(QPlainTextEdit *edit);
    void setChatInputStyle(QLineEdit *edit);
    void setCashLabelStyle(QLabel *label);
    void setSetLabelStyle(QLabel *label);
    void setPlayerNameLabelStyle(QLabel *label);
    void setSmallFontBoardStyle(QLabel *label);
    void setBigFontBoardStyle(QLabel *label);
    void setSpectatorNumberLabelStyle(QLabel *label);
    void setCardHolderStyle(QLabel *label, int index);
    void setMenuBarStyle(QMenuBar *menuBar);
    void setBreakButtonStyle(QPushButton *button, int mode);
    void setSpeedStringStyle(QLabel *label);
    void setVoteButtonStyle(QPushButton *button);
    void setVoteStringsStyle(QLabel *label);
    void setPlayerSeatInactiveStyle(QGroupBox *seat);
    void setPlayerSeatActiveStyle(QGroupBox *seat);
    void setBetValueInputStyle(QSpinBox *spinBox);
    void setSliderStyle(QSlider *slider);
    void setAwayRadioButtonsStyle(QRadioButton *radio);
    void setTabWidgetStyle(QTabWidget *tabWidget, QTabBar *tabBar);

    // The four action buttons (bet/raise, check/call, fold, all-in) in mode 0 (normal),
    // 1 (no hover pictures) or 2 (checkable); any other mode sets only the reader pointer.
    // Button is the table's MyActionButton (anything with setMyStyle and QPushButton base).
    template <class Button>
    void setButtonsStyle(Button *betRaise, Button *callCheck, Button *fold, Button *allIn, int mode)
    {
        for (Button *b : {betRaise, callCheck, fold, allIn})
            b->setMyStyle(this);
        applyButtonsStyle(betRaise, callCheck, fold, allIn, mode);
    }
    template <class Button>
    void setShowMyCardsButtonStyle(Button *button)
    {
        button->setMyStyle(this);
        applyShowMyCardsButtonStyle(button);
    }
    // Path of the picture for action 1 fold ... 6 all-in, 7 winner; empty for others.
    QString getActionPic(int action);
    // The text in bold DejaVu Sans, yellow outline and black fill, 9 px margin.
    QPixmap renderActionStyleText(QString const &text);
    // How a text is set to fit a box in that look: its lines (joined by blanks they give the
    // text back whole) and the pixel size of its font.
    struct ActionTextLayout
    {
        QStringList lines;
        int pixelSize = 0;
    };
    ActionTextLayout fitActionStyleText(QString const &text, QSize box) const;
    // The text in that look within the box, as fitActionStyleText sets it; lines centred.
    QPixmap renderActionStyleText(QString const &text, QSize box);

    // Window size limits, full-screen action ("actionFullScreen") and backgrounds.
    void setWindowsGeometry(QMainWindow *window);
    void setTableBackground(QMainWindow *window);
    void setToolBoxBackground(QGroupBox *box);

    // Sheet texts, public so that tests and the button code can compare them.
    QString actionButtonSheet(const QString &base, const QString &colour, const QString &unchecked,
                              const QString &checked, const QString &hover, const QString &checkedHover) const;
    void applyButtonsStyle(QPushButton *betRaise, QPushButton *callCheck, QPushButton *fold, QPushButton *allIn,
                           int mode);
    void applyShowMyCardsButtonStyle(QPushButton *button);

    // Fonts and sizes of the sheets (fixed for the reader's life).
    const QString font1String = QStringLiteral("font-family: \"Lucida Grande\";");
    const QString font2String = QStringLiteral("font-family: \"Lucida Grande\";");
    const QString cashLabelFontSize = QStringLiteral("10");
    const QString setLabelFontSize = QStringLiteral("10");
    const QString playerNameLabelFontSize = QStringLiteral("11");
    const QString smallBoardFontSize = QStringLiteral("13");
    const QString bigBoardFontSize = QStringLiteral("17");
    const QString actionButtonFontSize = QStringLiteral("12");
    const QString betValueFontSize = QStringLiteral("10");
    const QString tabBarPaddingTop = QStringLiteral("1");
    const QString tabBarPaddingSide = QStringLiteral("9");

private:
    struct FieldInfo {
        const char *tag;
        FieldKind kind;
        QString GameTableStyleReader::*member;
    };
    static const FieldInfo *fields();
    static const int fieldCount = 127;
    static const QList<int> &checkOrder();

    // One read of one file; false when it ended before the fields were read.
    bool readFrom(const QString &path);
    void checkField(const FieldInfo &field);
    QString defaultValue(const QString &tag, int kind);
    QString labelSheet(const QString &size, const QString &colour) const;
    QString chatLogSheet(const QString &selector) const;
    void setSeatStyle(QGroupBox *seat, bool active);

#define TAVOLEX_FIELD_MEMBER(tag, kind) QString tag;
    TAVOLEX_TABLE_STYLE_FIELDS(TAVOLEX_FIELD_MEMBER)
#undef TAVOLEX_FIELD_MEMBER

    QByteArray fileContent;
    QString currentFileName;
    QString currentDir;
    QStringList leftItems;
    QStringList itemPicsLeft;
    ConfigFile *configFile;
    QWidget *dialogParent;
    bool fallBack = false;
    bool loaded = false;
    int state = styleStateNotRead;
    bool fieldsRead = false; // a style's fields are in place (from some earlier read)

    // The default style parsed once per read, instead of once per missing field.
    bool defaultCacheValid = false;
    QHash<QString, QString> defaultCache;
};
