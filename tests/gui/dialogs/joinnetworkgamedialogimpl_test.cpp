/*
 * Checks the join dialog together with the profile file behind it: creating, saving, overwriting
 * and deleting profiles, damaged or unwritable files, and the tests on address, port and
 * transports. Most tests go through open, which runs the dialog, lets a callback use the form and
 * then closes it. The outcome is read from three places: the dialog's widgets, the message boxes
 * collected by the runner, and the file itself, which is parsed anew for its order of profiles.
 */
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/joinnetworkgamedialogimpl.h"
#include "support/tempconfighome.h"
#include "ui_joinNetworkGameDialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

class JoinNetworkGameDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        // The file name is appended to this folder as it stands, so the configured path has to end
        // with a separator.
        userData = QString::fromStdString(config->readConfigString("UserDataDir"));
        QDir().mkpath(userData);
        make();
    }

    // Replaces the dialog while config and files stay, which lets a test see what a newly built
    // dialog makes of them.
    void make()
    {
        dialog = std::make_unique<joinNetworkGameDialogImpl>(nullptr, config.get());
        // The lambdas read the fixture's flags when they are called, so a test can change ipv6 or
        // sctp after SetUp without building the dialog again.
        dialog->setSocketTests([this] { return ipv6; }, [this] { return sctp; });
    }

    Ui::joinNetworkGameDialog &ui() { return dialog->form(); }
    QString profilePath() const { return userData + "serverprofiles.xml"; }
    QByteArray fileBytes(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Opens the dialog, lets `user` act in it and closes it with Close unless `user` did.
    int open(std::function<void()> user = {})
    {
        // The runner needs the dialog closed or exec would not return. Close is clicked only while
        // the dialog is still visible, so a callback that has already connected keeps its own
        // result.
        return runner.run(dialog.get(), [this, user] {
            if (user)
                user();
            if (dialog->isVisible())
                ui().pushButton_close->click();
        });
    }
    // Sets all five fields before saving, so nothing is left over from the profile before. If the
    // save raises a message box, the runner answers it with its current answer.
    void saveProfile(const QString &name, const QString &address, int port, bool v6, bool sctpOn)
    {
        ui().lineEdit_profileName->setText(name);
        ui().lineEdit_ipAddress->setText(address);
        ui().spinBox_port->setValue(port);
        ui().checkBox_ipv6->setChecked(v6);
        ui().checkBox_sctp->setChecked(sctpOn);
        ui().pushButton_save->click();
    }
    QStringList rows(int column) const
    {
        QStringList result;
        for (int i = 0; i < dialog->form().treeWidget->topLevelItemCount(); ++i)
            result << dialog->form().treeWidget->topLevelItem(i)->text(column);
        return result;
    }
    // Reads the profiles in the order of their elements in the file, each as Name=Address,
    // independent of how the dialog's list is sorted. A file that does not load fails the test
    // here.
    QStringList fileOrder()
    {
        QDomDocument doc;
        EXPECT_EQ(ServerProfileFile(profilePath()).load(doc), ServerProfileFile::Loaded);
        QStringList names;
        for (QDomElement e = ServerProfileFile::profileList(doc).firstChildElement(); !e.isNull();
             e = e.nextSiblingElement())
            names << e.attribute("Name") + "=" + e.attribute("Address");
        return names;
    }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::unique_ptr<joinNetworkGameDialogImpl> dialog;
    DialogRunner runner;
    QString userData;
    // Both transports count as present unless a test says otherwise.
    bool ipv6 = true;
    bool sctp = true;
};

TEST_F(JoinNetworkGameDialogTest, FirstOpeningCreatesAnEmptyProfileFile)
{
    open();
    EXPECT_EQ(dialog->profileFilePath(), profilePath());
    // The bytes are compared exactly, so a change in the XML declaration, the indentation or the
    // final line break fails here. An empty list is still written as an element.
    EXPECT_EQ(fileBytes(profilePath()), "<?xml version=\"1.0\" encoding='utf-8'?>\n<Tavolex>\n <ServerProfiles/>\n"
                                        "</Tavolex>\n");
    EXPECT_EQ(ui().treeWidget->topLevelItemCount(), 0);
    EXPECT_TRUE(runner.boxes.empty());
}

TEST_F(JoinNetworkGameDialogTest, ProfilesAreSavedReadBackAndOverwrittenAtTheEnd)
{
    open([&] {
        saveProfile("home", "192.168.1.5", 7234, false, false);
        saveProfile("office", "poker.example.org", 8000, true, true);
        saveProfile("Home", "10.0.0.1", 9000, false, false); // another name: letter case counts
    });
    EXPECT_EQ(fileOrder(), (QStringList{"home=192.168.1.5", "office=poker.example.org", "Home=10.0.0.1"}));

    // A new dialog reads the same file; clicking a row fills the form.
    make();
    open([&] {
        // Sorts only the rows on screen. The file order checked at the end must still follow the
        // order of saving.
        ui().treeWidget->sortItems(0, Qt::AscendingOrder);
        QTreeWidgetItem *office = ui().treeWidget->findItems("office", Qt::MatchExactly).value(0);
        // A failed ASSERT leaves only this callback; open still closes the dialog afterwards.
        ASSERT_NE(office, nullptr);
        EXPECT_EQ(office->text(2), "8000");
        EXPECT_EQ(office->text(3), "yes");
        EXPECT_EQ(office->text(4), "yes");
        ui().lineEdit_ipAddress->clear();
        // The handler is called directly in place of a click. The address was cleared just before,
        // so the text found below must come from the row.
        dialog->itemFillForm(office, 0);
        EXPECT_EQ(ui().lineEdit_profileName->text(), "office");
        EXPECT_EQ(ui().lineEdit_ipAddress->text(), "poker.example.org");
        EXPECT_EQ(ui().spinBox_port->value(), 8000);
        EXPECT_TRUE(ui().checkBox_ipv6->isChecked());
        EXPECT_TRUE(ui().pushButton_delete->isEnabled());

        // Overwriting asks; No keeps everything, Yes moves the profile to the end.
        runner.answer = QMessageBox::No;
        saveProfile("home", "1.2.3.4", 7234, false, false);
        runner.answer = QMessageBox::Yes;
        saveProfile("office", "5.6.7.8", 7234, false, false);
    });
    // The count is asserted first because the lines below index into the list.
    ASSERT_EQ(runner.boxes.size(), 2u);
    EXPECT_EQ(runner.boxes[0], "Save Server Profile Error|A profile with the name: home already exists.\n"
                               "Would you like to overwrite ?");
    EXPECT_TRUE(runner.boxes[1].contains("office"));
    EXPECT_EQ(fileOrder(), (QStringList{"home=192.168.1.5", "Home=10.0.0.1", "office=5.6.7.8"}));
}

TEST_F(JoinNetworkGameDialogTest, DeleteRemovesTheCurrentRowWithoutAsking)
{
    open([&] {
        saveProfile("a", "1.1.1.1", 7234, false, false);
        saveProfile("b", "2.2.2.2", 7234, false, false);
        // Without a current row nothing is removed.
        ui().treeWidget->setCurrentItem(nullptr);
        // The handler is called directly, so it has to cope with a null current item on its own.
        dialog->deleteServerProfile();
        EXPECT_EQ(ui().treeWidget->topLevelItemCount(), 2);
        QTreeWidgetItem *a = ui().treeWidget->findItems("a", Qt::MatchExactly).value(0);
        ui().treeWidget->setCurrentItem(a);
        dialog->itemFillForm(a, 0);
        ui().pushButton_delete->click();
        // Row b is still there, but after a deletion the button stays off until a profile is
        // chosen again.
        EXPECT_FALSE(ui().pushButton_delete->isEnabled());
    });
    EXPECT_TRUE(runner.boxes.empty());
    EXPECT_EQ(fileOrder(), QStringList{"b=2.2.2.2"});
}

TEST_F(JoinNetworkGameDialogTest, DamagedFileIsKeptAsideAndReplaced)
{
    QFile f(profilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text breaks off inside a start tag, so it is not well-formed XML. It has to be in place
    // before the dialog opens, since opening is what loads it.
    f.write("<Tavolex><ServerProfiles><home Name=\"home\"");
    f.close();

    open([&] { saveProfile("fresh", "1.2.3.4", 7234, false, false); });
    ASSERT_EQ(runner.boxes.size(), 1u);
    EXPECT_TRUE(runner.boxes[0].startsWith("Load Server-Profile-File Error|Could not load server-profiles-file:\n" +
                                           profilePath()));
    EXPECT_TRUE(runner.boxes[0].contains(profilePath() + ".bad"));
    // The copy must hold the damaged bytes unchanged, so that a user could still rescue profiles
    // from it.
    EXPECT_EQ(fileBytes(profilePath() + ".bad"), "<Tavolex><ServerProfiles><home Name=\"home\"");
    EXPECT_EQ(fileOrder(), QStringList{"fresh=1.2.3.4"});
}

TEST_F(JoinNetworkGameDialogTest, FileThatCannotBeWrittenIsReportedAndLeftAlone)
{
    open([&] { saveProfile("keep", "1.2.3.4", 7234, false, false); });
    const QByteArray before = fileBytes(profilePath());
    // The folder loses its write permission, not the file. An existing file in such a folder could
    // still be written in place, so the failure expected here depends on the save creating another
    // file beside it.
    QFile::setPermissions(userData, QFile::ReadOwner | QFile::ExeOwner);
    open([&] { saveProfile("lost", "5.6.7.8", 7234, false, false); });
    // Restored before any check can leave the test, because files in a folder without write
    // permission cannot be removed.
    QFile::setPermissions(userData, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Permission bits do not hold root back, so the save would succeed and there would be no box
    // to check.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(runner.boxes.size(), 1u);
    EXPECT_EQ(runner.boxes[0], "Save Server-Profile-File Error|Could not save server-profiles-file:\n" + profilePath());
    EXPECT_EQ(fileBytes(profilePath()), before);
}

TEST_F(JoinNetworkGameDialogTest, ProfileNamesAreRefusedUnlessALetterComesFirst)
{
    struct Case {
        const char *typed, *kept;
    };
    // A digit is refused in first place but kept later on, as 1abc and Srv9 show. A blank is
    // dropped in the middle of a name, an underscore at its start.
    const Case cases[] = {{"1abc", "abc"}, {"my server", "myserver"}, {"Srv9", "Srv9"}, {"_x", "x"}};
    for (const Case &c : cases) {
        ui().lineEdit_profileName->clear();
        // Typed key by key, because a line edit's validator or input filter acts on keystrokes,
        // while setText passes a validator by.
        QTest::keyClicks(ui().lineEdit_profileName, c.typed);
        EXPECT_EQ(ui().lineEdit_profileName->text(), c.kept) << c.typed;
    }
    // An empty name cannot become an element: saving it is refused and writes nothing.
    open([&] { saveProfile("", "1.2.3.4", 7234, false, false); });
    EXPECT_EQ(runner.boxes, std::vector<QString>{"Save Server Profile Error|Please enter a name for the profile."});
    // The file itself exists, since opening the dialog creates it; only its list is empty.
    EXPECT_TRUE(fileOrder().isEmpty());
}

TEST_F(JoinNetworkGameDialogTest, WithoutWriteAccessNoFileIsTouched)
{
    config->writeConfigInt("CLA_NoWriteAccess", 1);
    // Built again so that the dialog sees the key from its construction on.
    make();
    // Connecting must still work, as it needs no file; only the profile list and saving are
    // switched off.
    EXPECT_EQ(open([&] { ui().lineEdit_ipAddress->setText("10.1.2.3"); ui().pushButton_connect->click(); }),
              QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(profilePath()));
    EXPECT_FALSE(ui().treeWidget->isEnabled());
    EXPECT_FALSE(ui().pushButton_save->isEnabled());
    EXPECT_TRUE(runner.boxes.empty());
}

TEST_F(JoinNetworkGameDialogTest, AddressAndPortAreCheckedBeforeConnecting)
{
    struct Case {
        const char *address;
        bool valid;
    };
    const Case cases[] = {{"192.168.0.10", true}, {"::1", true},          {"fe80::1%eth0", true},
                          {"poker.example.org", true}, {"host-1", true}, {"localhost.", true},
                          {"", false},            {"300.1.1.1", false},   {"1.2.3", false},
                          {"-bad.example", false}, {"a..b", false},      {"white space", false},
                          {"under_score.org", false}, {"http://x.org", false}};
    for (const Case &c : cases)
        EXPECT_EQ(joinNetworkGameDialogImpl::isValidServerAddress(c.address), c.valid) << c.address;

    // Blanks are dropped when the editing ends; a bad address keeps the dialog open.
    int result = open([&] {
        ui().lineEdit_ipAddress->setText("poker .example .org");
        // Emitted by hand because setText does not end an edit; the dropping of blanks hangs on
        // this signal.
        emit ui().lineEdit_ipAddress->editingFinished();
        EXPECT_EQ(ui().lineEdit_ipAddress->text(), "poker.example.org");
        ui().lineEdit_ipAddress->setText("bad_host!");
        ui().pushButton_connect->click();
        EXPECT_TRUE(dialog->isVisible());
        ui().lineEdit_ipAddress->clear();
        // An empty address turns the button off instead of raising a message, so bad_host!
        // accounts for the single box counted below.
        EXPECT_FALSE(ui().pushButton_connect->isEnabled());
        QTest::keyClick(dialog.get(), Qt::Key_Escape); // Escape does not close it
        EXPECT_TRUE(dialog->isVisible());
        ui().lineEdit_ipAddress->setText("10.0.0.2");
        QTest::keyClick(dialog.get(), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(runner.boxes.size(), 1u);
    EXPECT_TRUE(runner.boxes[0].startsWith("Join Network Game|The address you entered is neither"));

    // The port comes from ServerPort at every opening, held to 80..65535.
    for (auto [stored, shown] : {std::pair{"7777", 7777}, {"22", 80}, {"99999", 65535}, {"x", 80}}) {
        // A port of 22 is raised to 80 and 99999 lowered to 65535, while text that is no number
        // ends at the lower bound. The key is text, so such values can be stored.
        config->writeConfigString("ServerPort", stored);
        open();
        EXPECT_EQ(ui().spinBox_port->value(), shown) << stored;
    }
}

TEST_F(JoinNetworkGameDialogTest, TickedTransportsCountOnlyWhereTheSystemHasThem)
{
    sctp = false;
    open([&] {
        ui().checkBox_ipv6->setChecked(true);
        // setChecked works on a disabled box too, so the tick alone proves nothing: useSctp must
        // also take the system test into account.
        ui().checkBox_sctp->setChecked(true);
    });
    // IPv6 is the counterpart: ticked and present, so it stays enabled and counts.
    EXPECT_TRUE(ui().checkBox_ipv6->isEnabled());
    EXPECT_FALSE(ui().checkBox_sctp->isEnabled());
    EXPECT_TRUE(dialog->useIpv6());
    EXPECT_FALSE(dialog->useSctp());
}

} // namespace
