// The connection progress and the server list, which the client drives while it connects.
#include "core/configfile.h"
#include "gui/dialogs/dialogrunner.h"
#include "gui/qt/dialogs/connecttoserverdialogimpl.h"
#include "gui/qt/dialogs/serverlistdialogimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/shell/fakesessionclient.h"
#include "support/tempconfighome.h"
#include "ui_ServerListDialog.h"
#include "ui_connectToServerDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

TEST(ConnectToServerDialog, StepsShowTextAndProgressAndTheLastAcceptsOnce)
{
    guiApplication();
    connectToServerDialogImpl dialog(nullptr);
    DialogRunner runner;
    struct Step {
        int id;
        const char *text;
        int progress;
    };
    // Each step adds 20 to the bar, so step 3 shows 60 and the last one fills it.
    const Step steps[] = {{1, "Resolving address...", 20},
                          {2, "Reading server list...", 40},
                          {3, "Connecting to server...", 60},
                          {4, "Starting session...", 80},
                          {5, "Connection established!", 100}};
    // The checks run while the dialog is open. The call returns only when the dialog closes, which
    // nothing here does by hand: the timer started by step 5 must do it.
    const int result = runner.run(&dialog, [&] {
        EXPECT_TRUE(dialog.form().label_actionMessage->text().isEmpty());
        EXPECT_EQ(dialog.form().progressBar->value(), 0);
        for (const Step &s : steps) {
            dialog.refresh(s.id);
            EXPECT_EQ(dialog.form().label_actionMessage->text(), s.text);
            EXPECT_EQ(dialog.form().progressBar->value(), s.progress);
        }
        // Other numbers change nothing.
        dialog.refresh(0);
        // Numbers just outside 1 to 5 leave both text and bar as step 5 set them, and don't
        // withdraw the pending acceptance.
        dialog.refresh(6);
        EXPECT_EQ(dialog.form().label_actionMessage->text(), "Connection established!");
        EXPECT_TRUE(dialog.isAcceptPending());
        EXPECT_TRUE(dialog.isVisible()); // it stays up until its timer accepts it
    });
    EXPECT_EQ(result, QDialog::Accepted);

    // A connection cancelled within that second withdraws the acceptance: the next run is
    // not accepted by the earlier connection's timer.
    const int cancelled = runner.run(&dialog, [&] {
        // The same dialog is used again, and Cancel follows at once, while the acceptance is still
        // pending. A timer left running could otherwise accept a later run.
        dialog.refresh(5);
        dialog.form().pushButton_cancel->click();
    });
    EXPECT_EQ(cancelled, QDialog::Rejected);
    EXPECT_FALSE(dialog.isAcceptPending());
}

// The server list with its look-up and choice answered by the test.
class TestServerList : public serverListDialogImpl
{
public:
    using serverListDialogImpl::serverListDialogImpl;
    std::map<unsigned, ServerInfo> servers;
    // The ids passed to selectServer in order, so a test also notices a server chosen twice.
    std::vector<unsigned> selected;

protected:
    // An id that isn't in the map gives a default ServerInfo rather than an error.
    ServerInfo serverInfo(unsigned id) const override
    {
        auto it = servers.find(id);
        return it == servers.end() ? ServerInfo() : it->second;
    }
    // Only records the choice and doesn't call the base class, so no choice goes further than this
    // list.
    void selectServer(unsigned id) override { selected.push_back(id); }
};

class ServerListDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
        session = std::make_shared<Session>(nullptr, config.get(), nullptr);
        client = std::make_shared<FakeSessionClient>();
        // Gives the session a client, so the cancel test can count its stop calls and see that it
        // no longer runs.
        session->attachNetworkClient(client, Session::GAME_TYPE_INTERNET);
        dialog = std::make_unique<TestServerList>(nullptr, nullptr, config.get());
        dialog->setSession(session);
        // The list needs the progress dialog because cancelling the list must close that one too.
        dialog->setConnectToServerDialog(&progress);
        dialog->servers[11] = server("Alpha", "Germany");
        dialog->servers[12] = server("Beta", "Brazil");
        dialog->servers[13] = server("Gamma", "Japan");
    }
    static ServerInfo server(const char *name, const char *country)
    {
        ServerInfo s;
        s.name = name;
        s.country = country;
        return s;
    }
    // Clears first, as a second filling would otherwise add to the old rows. The servers keep the
    // order 11, 12, 13.
    void fill()
    {
        dialog->clearList();
        for (unsigned id : {11u, 12u, 13u})
            dialog->addServerItem(id);
    }
    QTreeWidget *list() { return dialog->form().treeWidget_serverList; }

    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
    std::shared_ptr<Session> session;
    std::shared_ptr<FakeSessionClient> client;
    connectToServerDialogImpl progress{nullptr};
    // Declared after the progress dialog and the session it was given, so it is destroyed before
    // them.
    std::unique_ptr<TestServerList> dialog;
    DialogRunner runner;
};

TEST_F(ServerListDialogTest, RowsShowNameAndCountryAndTheFirstIsPreselected)
{
    fill();
    fill(); // the list is cleared before each fill
    // Two fillings leave three rows, not six.
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(list()->topLevelItem(1)->text(0), "Beta");
    EXPECT_EQ(list()->topLevelItem(1)->text(1), "Brazil");
    // The server id is stored in the first column's user data. It links a row to its server, as
    // the visible texts don't contain it.
    EXPECT_EQ(list()->topLevelItem(1)->data(0, Qt::UserRole).toUInt(), 12u);
    EXPECT_EQ(list()->currentItem(), list()->topLevelItem(0));

    // Nobody selects a row here, so Ok takes the preselected first one, id 11.
    runner.run(dialog.get(), [&] { dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_EQ(dialog->selected, std::vector<unsigned>{11});
    EXPECT_EQ(client->count("stop"), 0);
}

TEST_F(ServerListDialogTest, DoubleClickChoosesThatServerAndEmptyListChoosesNone)
{
    fill();
    runner.run(dialog.get(), [&] {
        QTreeWidgetItem *second = list()->topLevelItem(1);
        list()->setCurrentItem(second);
        // The signal is sent directly, after making the row current as a real double click would.
        // One choice must result, and the dialog closes by itself.
        emit list()->itemDoubleClicked(second, 0);
    });
    EXPECT_EQ(dialog->selected, std::vector<unsigned>{12});
    EXPECT_FALSE(dialog->isVisible());

    dialog->clearList();
    // Forgets the 12 chosen above, so an empty result shows that Ok on an empty list chose
    // nothing.
    dialog->selected.clear();
    runner.run(dialog.get(), [&] { dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click(); });
    EXPECT_TRUE(dialog->selected.empty());
}

TEST_F(ServerListDialogTest, CancelStopsTheClientAndTheConnectionDialogOnce)
{
    fill();
    // Neither Rejected nor Accepted, so the check below fails if exec() never returned.
    int progressResult = -2;
    // The list opens over the progress dialog, as it does between steps 1 and 2.
    runner.around(
        &progress, [&] { progressResult = progress.exec(); }, [&] { dialog->exec(); },
        [&](QWidget *w) {
            // The progress dialog is left alone when it comes up. It can close only through the
            // Cancel of the list.
            if (w == dialog.get())
                dialog->form().buttonBox->button(QDialogButtonBox::Cancel)->click();
        });
    EXPECT_EQ(progressResult, QDialog::Rejected);
    // Both dialogs end as rejected, yet the client is stopped a single time.
    EXPECT_EQ(client->count("stop"), 1);
    EXPECT_FALSE(session->isNetworkClientRunning());
    EXPECT_TRUE(dialog->selected.empty());
}

} // namespace
