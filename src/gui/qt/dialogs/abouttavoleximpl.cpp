/*
 * Fills a modal About dialog once, in its constructor, from translated strings, built-in tables
 * and two text files under the configured data directory. Rich text is assembled as HTML strings
 * and handed to the widgets created by setupUi; nothing is refreshed afterwards.
 */
#include "gui/qt/dialogs/abouttavoleximpl.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringList>

#include "core/configfile.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "ui_aboutTavolex.h"

// Must contain "//", because homeLink shows only what follows it; without it the link text would
// be empty.
const char *const aboutTavolexImpl::HomePage = "https://www.tavolex.net";

namespace {

// Used for both the version label and the window title, so the two can't differ.
const char *const kVersion = "2.1.3";

// The whole text of a data file, or nothing when it is missing or unreadable.
QString readDataFile(const QString &dataDir, const char *relativePath)
{
    // The parts are joined without a separator, so dataDir has to end with one.
    QFile file(QDir::toNativeSeparators(dataDir + QLatin1String(relativePath)));
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The link target is the full address, while the visible text leaves out the scheme.
QString homeLink()
{
    const QString address = QString::fromLatin1(aboutTavolexImpl::HomePage);
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(address, address.section(QLatin1String("//"), 1));
}

} // namespace

// The configuration is read right here, so c must not be null.
aboutTavolexImpl::aboutTavolexImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::aboutTavolex>())
    , config(c)
{
    setWindowFlags(setupDialogWindowFlags());
    setWindowModality(Qt::ApplicationModal);
    // Creates the widgets; no ui member may be used before this call.
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);

    const QString dataDir = QString::fromUtf8(config->readConfigString("AppDataDir").c_str());

    // A missing file gives an empty string and so an empty page, not an error.
    ui->textBrowser_licence->setHtml(readDataFile(dataDir, "misc/agpl.html"));

    ui->label_logo->setPixmap(QPixmap(QStringLiteral(":/gfx/logoChip3D.png")));
    ui->label_tavolexVersion->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: bold;}"));
    ui->label_tavolexVersion->setText(tr("Tavolex %1").arg(QLatin1String(kVersion)));
    setWindowTitle(tr("About Tavolex %1").arg(QLatin1String(kVersion)));

    const QStringList thanks = {
        tr("- The Oxygen and Breeze icon artists: for the icons of the windows"),
        tr("- The authors of the Debian card artwork: for the card faces and backs"),
        tr("- The DejaVu font authors: for the fonts of the table"),
        tr("- The Noto Emoji designers: for the emoji of the chat"),
        tr("- URW++: for the Nimbus fonts"),
        tr("- Mark James: for the country flags"),
        tr("- The Qt project: for the toolkit and its patches"),
        tr("- The operators of the internet game server: for the hosting of the internet game server"),
        tr("- The forum moderators: for forum and tracker moderation"),
        tr("- Every tester of the early versions: for sounds, graphics and patches"),
    };
    // Joined with <br>, since HTML treats a newline as a space.
    ui->textBrowser_3->setHtml(thanks.join(QStringLiteral("<br>")) + QStringLiteral("<br>"));

    const QStringList features = {
        tr("- Poker engine for the popular Texas Hold'em Poker"),
        tr("- Singleplayer games with up to 9 computer-opponents"),
        tr("- Multiplayer network games"),
        tr("- Internet online games"),
        tr("- Changeable gui with online style gallery"),
        tr("- Online ranking website with result tables"),
    };
    // These lines carry no tags, so plain newlines separate them.
    QString info;
    for (const QString &line : features)
        info += line + QLatin1Char('\n');
    info += QLatin1Char('\n');
    // The end year comes from the system clock at the time the dialog is created.
    info += tr("Tavolex is free software made by the Tavolex developers, 2006-%1.")
                .arg(QDate::currentDate().toString(QStringLiteral("yyyy")));
    ui->label_infotext->setText(info);
    ui->label_3->setText(homeLink());

    // Only the roles are translated, so they are QString; names and addresses stay plain literals.
    struct Author {
        const char *name;
        const char *mail;
        QString roles;
    };
    const Author authors[] = {
        {"Core team", "core@tavolex.net", tr("project lead, poker engine")},
        {"Network team", "network@tavolex.net", tr("network client and game server")},
        {"Interface team", "gui@tavolex.net", tr("windows, table styles and sounds")},
        {"Artwork team", "artwork@tavolex.net", tr("card decks, table backgrounds and icons")},
        {"Web team", "web@tavolex.net", tr("web site, online ranking and the internet server")},
    };
    // HTML collapses ordinary spaces, so the indent uses non-breaking ones; roles are indented
    // twice to sit below their author.
    const QString indent4 = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    QString project = QStringLiteral("<b>") + tr("Project page:") + QStringLiteral("</b><br>") + indent4 +
                      homeLink() + QStringLiteral("<br><b>") + tr("Authors:") + QStringLiteral("</b><br>");
    for (const Author &author : authors) {
        // One arg call replaces both %1, the link target and its text.
        project += indent4 + QString::fromLatin1(author.name) +
                   QStringLiteral(" (<a href=\"mailto:%1\">%1</a>)<br>").arg(QString::fromLatin1(author.mail));
        project += indent4 + indent4 + QStringLiteral("- ") + author.roles + QStringLiteral("<br>");
    }
    ui->textBrowser_2->setHtml(project);

    // Set as plain text, so that angle brackets in the licences are shown and not read as tags.
    ui->textBrowser_thirdPartyLicenceText->setPlainText(readDataFile(dataDir, "misc/third_party_libs.txt"));

    resize(560, 415);
}

// Deleting the ui object needs the complete Ui::aboutTavolex type, which the generated header
// included above provides.
aboutTavolexImpl::~aboutTavolexImpl() = default;
