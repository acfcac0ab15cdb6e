/*
 * Collects the address and the connection options of a game server and manages named profiles of
 * them. exec() sets the profile file's path and repairs the file before the list is filled,
 * because the other profile methods need that path. Filling the list, choosing, saving and
 * deleting each load the file afresh, so the file and not the tree holds the truth. After a save
 * or a deletion the tree is rebuilt from the file. accept() lets the dialog close once the address
 * has passed its check.
 */
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"

#include "core/configfile.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/setupdialogflags.h"
#include "net/sockethelper.h"
#include "ui_joinNetworkGameDialog.h"

#include <QFile>
#include <QHostAddress>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <cstdio>

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

} // namespace

joinNetworkGameDialogImpl::joinNetworkGameDialogImpl(QWidget *parent, ConfigFile *c)
    : QDialog(parent)
    , ui(std::make_unique<Ui::joinNetworkGameDialog>())
    , config(c)
    , hasIpv6(&socket_has_ipv6)
    , hasSctp(&socket_has_sctp)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(setupDialogWindowFlags());
    ui->setupUi(this);
    // A profile name is also the tag of its element in the file.
    ui->lineEdit_profileName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9]*")), this));

    // Without write access exec() does not set up the profile file either, so everything that
    // would load or change profiles is disabled.
    if (config->readConfigInt("CLA_NoWriteAccess")) {
        ui->pushButton_save->setEnabled(false);
        ui->pushButton_delete->setEnabled(false);
        ui->treeWidget->setEnabled(false);
    }

    connect(ui->pushButton_connect, &QPushButton::clicked, this, &joinNetworkGameDialogImpl::accept);
    connect(ui->pushButton_connect, &QPushButton::clicked, this, &joinNetworkGameDialogImpl::startClient);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &joinNetworkGameDialogImpl::reject);
    // Goes through the button, so a double click has no effect while the button is disabled. The
    // first click of the pair has already filled the form through itemClicked.
    connect(ui->treeWidget, &QTreeWidget::itemDoubleClicked, ui->pushButton_connect, &QPushButton::click);
    connect(ui->lineEdit_ipAddress, &QLineEdit::editingFinished, this, &joinNetworkGameDialogImpl::checkIp);
    // textChanged also reports setText(), so an address filled in from a profile updates the
    // button as typing does.
    connect(ui->lineEdit_ipAddress, &QLineEdit::textChanged, this, &joinNetworkGameDialogImpl::connectButtonTest);
    connect(ui->pushButton_save, &QPushButton::clicked, this, &joinNetworkGameDialogImpl::saveServerProfile);
    connect(ui->pushButton_delete, &QPushButton::clicked, this, &joinNetworkGameDialogImpl::deleteServerProfile);
    connect(ui->treeWidget, &QTreeWidget::itemClicked, this, &joinNetworkGameDialogImpl::itemFillForm);
}

joinNetworkGameDialogImpl::~joinNetworkGameDialogImpl() = default;

// Call this before exec(), which runs the probes. An empty function counts as "not supported".
void joinNetworkGameDialogImpl::setSocketTests(std::function<bool()> ipv6, std::function<bool()> sctp)
{
    hasIpv6 = std::move(ipv6);
    hasSctp = std::move(sctp);
}

// itemFillForm() can tick a box that exec() has disabled, so the tick alone is not enough.
bool joinNetworkGameDialogImpl::useIpv6() const
{
    return ui->checkBox_ipv6->isChecked() && ui->checkBox_ipv6->isEnabled();
}

bool joinNetworkGameDialogImpl::useSctp() const
{
    return ui->checkBox_sctp->isChecked() && ui->checkBox_sctp->isEnabled();
}

bool joinNetworkGameDialogImpl::isValidServerAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    // Digits and dots only: an IPv4 address in full, never a short form such as "1.2.3".
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    QHostAddress ip;
    if (digitsAndDots.match(address).hasMatch())
        return address.count(QLatin1Char('.')) == 3 && ip.setAddress(address);
    // With plain IPv4 settled above, this accepts IPv6 addresses such as "::1", whose colons no
    // host name may have.
    if (ip.setAddress(address))
        return true;
    // A host name: dot-separated labels of letters, digits and inner hyphens (RFC 1123).
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // The label pattern allows 1 + 61 + 1 = 63 characters, and a single letter or digit is enough.
    // A closing dot marks a fully qualified name and is not part of a label: "host.lan." is tested
    // as "host.lan".
    QString name = address;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // An address of "." is empty after the chop and ends here.
    if (name.isEmpty() || name.size() > 253)
        return false;
    // split() keeps empty parts, so "a..b" yields an empty label, which the pattern refuses.
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

void joinNetworkGameDialogImpl::prepareProfileFile()
{
    // No separator is added, so "UserDataDir" has to end with one.
    profiles = ServerProfileFile(fromUtf8(config->readConfigString("UserDataDir")) + QStringLiteral("serverprofiles.xml"));
    if (!QFile::exists(profiles.path())) {
        profiles.createIfMissing();
        return;
    }
    QDomDocument doc;
    // Other load failures are not reported here; fillServerProfileList() meets them next in exec()
    // and shows the message.
    if (profiles.load(doc) != ServerProfileFile::Damaged)
        return;
    // A file damaged by hand or by a crash of another program is kept for the user and
    // replaced, so that profiles can be saved again.
    QString keptAs;
    const bool kept = profiles.keepDamagedAndStartAnew(&keptAs);
    QString text = tr("Could not load server-profiles-file:\n%1").arg(profiles.path());
    // The sentence about the kept file is added only if keeping it succeeded, as keptAs has no use
    // otherwise.
    if (kept)
        text += QLatin1Char('\n') + tr("The damaged file was kept as %1 and an empty profile list was started.").arg(keptAs);
    MyMessageBox::warning(this, tr("Load Server-Profile-File Error"), text, QMessageBox::Close);
}

int joinNetworkGameDialogImpl::exec()
{
    ui->spinBox_port->setValue(ServerProfileFile::readInt(fromUtf8(config->readConfigString("ServerPort"))));
    // Stays disabled until a click on a profile reaches itemFillForm().
    ui->pushButton_delete->setEnabled(false);
    ui->lineEdit_ipAddress->setFocus();

    if (!config->readConfigInt("CLA_NoWriteAccess")) {
        // The order matters: loadProfiles() refuses an empty path, and prepareProfileFile() is
        // what sets it.
        prepareProfileFile();
        fillServerProfileList();
    }

    // Probed on every run. A tick in a disabled box stays but is ignored by useIpv6() and
    // useSctp().
    ui->checkBox_ipv6->setEnabled(hasIpv6 && hasIpv6());
    ui->checkBox_sctp->setEnabled(hasSctp && hasSctp());
    // The address may be unchanged since the last run, in which case no textChanged signal sets
    // the button.
    connectButtonTest();
    return QDialog::exec();
}

void joinNetworkGameDialogImpl::accept()
{
    checkIp();
    if (!isValidServerAddress(ui->lineEdit_ipAddress->text())) {
        MyMessageBox::warning(this, tr("Join Network Game"),
                              tr("The address you entered is neither an IP address nor a host name.\n"
                                 "Please enter the address of the computer that hosts the game."),
                              QMessageBox::Close);
        ui->lineEdit_ipAddress->setFocus();
        return;
    }
    QDialog::accept();
}

// On false the user has already been told, so callers just stop.
bool joinNetworkGameDialogImpl::loadProfiles(QDomDocument &doc)
{
    if (profiles.path().isEmpty() || profiles.load(doc) != ServerProfileFile::Loaded) {
        showLoadError();
        return false;
    }
    return true;
}

void joinNetworkGameDialogImpl::showLoadError()
{
    MyMessageBox::warning(this, tr("Load Server-Profile-File Error"),
                          tr("Could not load server-profiles-file:\n%1").arg(profiles.path()), QMessageBox::Close);
}

// save() returns 0 on success. A failure is reported but not returned: the callers refill the tree
// from the file, which then shows what is really stored.
void joinNetworkGameDialogImpl::writeProfiles(const QDomDocument &doc)
{
    if (profiles.save(doc) != 0)
        MyMessageBox::warning(this, tr("Save Server-Profile-File Error"),
                              tr("Could not save server-profiles-file:\n%1").arg(profiles.path()), QMessageBox::Close);
}

void joinNetworkGameDialogImpl::fillServerProfileList()
{
    // Cleared before loading, so after a failed load the tree is empty and shows no outdated
    // profiles.
    ui->treeWidget->clear();
    QDomDocument doc;
    if (loadProfiles(doc)) {
        QDomElement profile = ServerProfileFile::profileList(doc).firstChildElement();
        if (profile.isNull())
            std::fputs("No Profiles Found \n", stdout);
        for (; !profile.isNull(); profile = profile.nextSiblingElement()) {
            const ServerProfile p = ServerProfileFile::read(profile);
            auto *item = new QTreeWidgetItem(ui->treeWidget);
            item->setText(0, p.name);
            item->setText(1, p.address);
            // The port is shown as it stands in the file, while itemFillForm() uses the number
            // that read() made of it.
            item->setText(2, profile.attribute(QStringLiteral("Port")));
            item->setText(3, p.ipv6 == 1 ? QStringLiteral("yes") : QStringLiteral("no"));
            item->setText(4, p.sctp == 1 ? QStringLiteral("yes") : QStringLiteral("no"));
        }
    }
    for (int column = 0; column < ui->treeWidget->columnCount(); ++column)
        ui->treeWidget->resizeColumnToContents(column);
}

void joinNetworkGameDialogImpl::itemFillForm(QTreeWidgetItem *item, int)
{
    QDomDocument doc;
    if (item && loadProfiles(doc)) {
        // The tree holds just texts, so the name in column 0 is the key that leads back to the
        // element in the file.
        const QDomElement found = ServerProfileFile::findProfile(doc, item->text(0));
        if (!found.isNull()) {
            const ServerProfile p = ServerProfileFile::read(found);
            ui->lineEdit_profileName->setText(p.name);
            ui->lineEdit_ipAddress->setText(p.address);
            ui->spinBox_port->setValue(p.port);
            ui->checkBox_ipv6->setChecked(p.ipv6 != 0);
            ui->checkBox_sctp->setChecked(p.sctp != 0);
        }
    }
    // Enabled even if the profile was not found, since deleteServerProfile() looks it up again
    // before removing anything.
    ui->pushButton_delete->setEnabled(true);
}

void joinNetworkGameDialogImpl::saveServerProfile()
{
    const QString name = ui->lineEdit_profileName->text();
    if (name.isEmpty()) {
        // An element needs a tag, and the tag is the name.
        MyMessageBox::warning(this, tr("Save Server Profile Error"), tr("Please enter a name for the profile."),
                              QMessageBox::Close);
        return;
    }
    QDomDocument doc;
    if (!loadProfiles(doc))
        return;
    if (ServerProfileFile::profileList(doc).isNull()) {
        MyMessageBox::warning(this, tr("Read Server-Profile List Error"), tr("Could not read server-profiles list"),
                              QMessageBox::Close);
    } else {
        ServerProfile p;
        p.name = name;
        p.address = ui->lineEdit_ipAddress->text();
        p.port = ui->spinBox_port->value();
        // The tick is stored even when the box is disabled, so a profile keeps its setting on a
        // system without support.
        p.ipv6 = ui->checkBox_ipv6->isChecked();
        p.sctp = ui->checkBox_sctp->isChecked();
        QDomElement existing = ServerProfileFile::findProfile(doc, name);
        if (existing.isNull()) {
            ServerProfileFile::append(doc, p);
        } else {
            MyMessageBox box(QMessageBox::Warning, tr("Save Server Profile Error"),
                             tr("A profile with the name: %1 already exists.\nWould you like to overwrite ?").arg(name),
                             QMessageBox::Yes | QMessageBox::No, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
            if (box.exec() == QMessageBox::Yes) {
                // Overwriting removes the old element and adds a new one in its place of editing
                // attributes. After "No" the document stays as it was loaded.
                existing.parentNode().removeChild(existing);
                ServerProfileFile::append(doc, p);
            }
        }
    }
    writeProfiles(doc);
    fillServerProfileList();
}

void joinNetworkGameDialogImpl::deleteServerProfile()
{
    QDomDocument doc;
    if (!loadProfiles(doc)) {
        ui->pushButton_delete->setEnabled(false);
        return;
    }
    // There may be no current item, and its profile may be gone from the file; in both cases
    // nothing is written.
    if (QTreeWidgetItem *current = ui->treeWidget->currentItem()) {
        QDomElement found = ServerProfileFile::findProfile(doc, current->text(0));
        if (!found.isNull()) {
            found.parentNode().removeChild(found);
            writeProfiles(doc);
            fillServerProfileList();
        }
    }
    // Rebuilding the tree drops the selection, so the user must click a profile before deleting
    // again.
    ui->pushButton_delete->setEnabled(false);
}

// Blanks inside the text go too, not just those at its ends. The field is set only if it had one.
void joinNetworkGameDialogImpl::checkIp()
{
    QString text = ui->lineEdit_ipAddress->text();
    if (text.contains(QLatin1Char(' '))) {
        text.remove(QLatin1Char(' '));
        ui->lineEdit_ipAddress->setText(text);
    }
}

void joinNetworkGameDialogImpl::connectButtonTest()
{
    ui->pushButton_connect->setEnabled(!ui->lineEdit_ipAddress->text().isEmpty());
}

// Return acts through the button and so does nothing while the address is empty. The event is not
// passed on to QDialog, whose own handling would press the default button.
void joinNetworkGameDialogImpl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return)
        ui->pushButton_connect->click();
}
