/*
 * Checks what a game list row contains and how the proxy model filters and sorts such rows. A
 * GameRow becomes a GameInfo through makeGame, addRow appends blank items and has writeGameListRow
 * fill them, and visibleNames reads the names back through the proxy in the order shown. The
 * preset tests share the fixture's rows, while the cell and sorting tests build their own models.
 * After a preset is chosen, invalidate() is called before the rows are read.
 */
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/lobby/gamelistrow.h"
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"
#include "net/gameinfo.h"

namespace {

// With mine set, the own player is one of the players counted, not an extra one; it therefore has
// no effect when players is 0.
struct GameRow
{
    const char *name;
    int players;
    int seats;
    bool running;
    int type;
    bool password;
    int timeout;
    bool mine;
};

// One row per kind of game that the presets tell apart.
const GameRow fixtureGames[] = {
    {"open", 2, 10, false, 1, false, 20, false},
    {"full", 10, 10, false, 1, false, 20, false},
    {"running", 3, 10, true, 1, false, 20, false},
    {"private", 2, 10, false, 1, true, 20, false},
    {"ranking", 2, 10, false, 4, false, 20, false},
    {"oddtype", 2, 10, false, 9, false, 20, false},
    {"mine-full-running-private", 10, 10, true, 2, true, 20, true},
};

// The other players' ids start at 1000, so they cannot collide with this one.
constexpr unsigned myId = 500;

GameInfo makeGame(const GameRow &row)
{
    GameInfo game;
    game.name = row.name;
    game.data.numberOfPlayers = row.seats;
    game.data.gameType = row.type;
    game.data.timeOutPlayerAction = row.timeout;
    // A fixed delay, which is why the time cells expected below end in "/7s".
    game.data.delayBetweenHands = 7;
    game.mode = row.running ? 2 : 1;
    game.isPasswordProtected = row.password;
    // Three players give the ids 1000, 1001, 1002, or 500, 1001, 1002 when the game is the own
    // one.
    for (int i = 0; i < row.players; ++i)
        game.players.push_back(row.mine && i == 0 ? myId : 1000u + static_cast<unsigned>(i));
    return game;
}

void addRow(QStandardItemModel &model, unsigned id, const GameInfo &game)
{
    QList<QStandardItem *> items;
    // The items join the model empty and are filled afterwards, so writing a new row takes the
    // same path as rewriting an existing one.
    for (int c = 0; c < 6; ++c)
        items << new QStandardItem;
    model.appendRow(items);
    writeGameListRow(items, id, game, myId);
}

QStringList visibleNames(const MyGameListSortFilterProxyModel &proxy)
{
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row)
        names << proxy.index(row, 0).data().toString();
    return names;
}

class GameListProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before rows are written, because a private game's row carries
        // an icon.
        ensureGuiApplication();
        // Ids run from 1 in table order, so fixtureGames[6] has id 7 and sits in source row 6.
        unsigned id = 1;
        for (const GameRow &row : fixtureGames)
            addRow(model, id++, makeGame(row));
        proxy.setSourceModel(&model);
        proxy.setDynamicSortFilter(true);
    }

    QStandardItemModel model;
    MyGameListSortFilterProxyModel proxy;
};

TEST_F(GameListProxy, EachPresetShowsItsGamesAndAlwaysTheOwnGame)
{
    // Preset 1 drops running games, 2 also full ones and 3 also private ones; 4 keeps private
    // games and 5 those of type 4. The own game is full, running, private and of type 2, so under
    // 1, 2, 3 and 5 it shows only because it is the own game.
    const struct { int preset; QStringList shown; } cases[] = {
        {0, {"open", "full", "running", "private", "ranking", "oddtype", "mine-full-running-private"}},
        {1, {"open", "full", "private", "ranking", "oddtype", "mine-full-running-private"}},
        {2, {"open", "private", "ranking", "oddtype", "mine-full-running-private"}},
        {3, {"open", "ranking", "oddtype", "mine-full-running-private"}},
        {4, {"private", "mine-full-running-private"}},
        {5, {"ranking", "mine-full-running-private"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(proxy.applyPreset(c.preset));
        proxy.invalidate();
        EXPECT_EQ(visibleNames(proxy), c.shown) << "preset " << c.preset;
    }
}

TEST_F(GameListProxy, AnIndexOutsideThePresetsKeepsTheExpressions)
{
    // Preset 5 leaves just two rows, so a rejected index that reset or changed the filter would
    // show up as a different list.
    proxy.applyPreset(5);
    EXPECT_FALSE(proxy.applyPreset(6));
    EXPECT_FALSE(proxy.applyPreset(-1));
    proxy.invalidate();
    EXPECT_EQ(visibleNames(proxy), QStringList({"ranking", "mine-full-running-private"}));
}

TEST_F(GameListProxy, OwnGameIsUnmarkedWhenRewrittenWithoutTheOwnPlayer)
{
    GameInfo game = makeGame(fixtureGames[6]);
    // The game stays running but loses id 500, the one thing that kept it visible under preset 1.
    game.players = {1000, 1001};
    QList<QStandardItem *> row;
    // The existing items are reused, so the write has to remove the old mark and background, not
    // merely leave them unset.
    for (int c = 0; c < 6; ++c)
        row << model.item(6, c);
    writeGameListRow(row, 7, game, myId);
    EXPECT_EQ(model.item(6, 0)->data(16).toString(), QString());
    EXPECT_FALSE(model.item(6, 3)->data(Qt::BackgroundRole).isValid());
    proxy.applyPreset(1);
    proxy.invalidate();
    EXPECT_FALSE(visibleNames(proxy).contains("mine-full-running-private"));

    // An empty player list leaves the row as it was.
    game.players = {myId};
    // This puts the mark back first; otherwise the write with no players would have nothing to
    // preserve.
    writeGameListRow(row, 7, game, myId);
    game.players.clear();
    writeGameListRow(row, 7, game, myId);
    EXPECT_EQ(model.item(6, 0)->data(16).toString(), QString("MeInThisGame"));
}

TEST(GameListRow, CellsAndFilterTexts)
{
    ensureGuiApplication();
    // Types 1 to 4 show as zero to three spaces, so the cells look blank yet differ as text, while
    // an unknown type such as 7 gets empty texts. Seconds are padded to two digits in the filter
    // text only: 5 is shown as "5s/7s" but stored as "05".
    const struct { GameRow row; QString players, playersFilter, state, typeFilter, typeText, privacy, time, timeFilter; } cases[] = {
        {{"a", 10, 10, false, 1, false, 5, false}, "10/10", "totalfull", "open", "standard", "", "nonpriv", "5s/7s", "05"},
        {{"b", 2, 7, true, 2, true, 0, false}, "2/7", "nonfull", "running", "registered", " ", "private", "0s/7s", "00"},
        {{"c", 0, 3, false, 3, false, 60, false}, "0/3", "nonfull", "open", "invited", "  ", "nonpriv", "60s/7s", "60"},
        {{"d", 1, 3, false, 4, false, 9, false}, "1/3", "nonfull", "open", "ranking", "   ", "nonpriv", "9s/7s", "09"},
        {{"e", 1, 3, false, 7, false, 10, false}, "1/3", "nonfull", "open", "", "", "nonpriv", "10s/7s", "10"},
    };
    for (const auto &c : cases) {
        QStandardItemModel model;
        addRow(model, 42, makeGame(c.row));
        SCOPED_TRACE(c.row.name);
        EXPECT_EQ(model.item(0, 0)->text(), QString(c.row.name));
        EXPECT_EQ(model.item(0, 0)->data(Qt::UserRole).toUInt(), 42u);
        EXPECT_EQ(model.item(0, 1)->text(), c.players);
        EXPECT_EQ(model.item(0, 1)->data(16).toString(), c.playersFilter);
        EXPECT_EQ(model.item(0, 2)->data(16).toString(), c.state);
        EXPECT_EQ(model.item(0, 2)->text(), c.state);
        EXPECT_EQ(model.item(0, 3)->data(16).toString(), c.typeFilter);
        EXPECT_EQ(model.item(0, 3)->text(), c.typeText);
        EXPECT_EQ(model.item(0, 4)->data(16).toString(), c.privacy);
        EXPECT_EQ(model.item(0, 4)->icon().isNull(), c.privacy == "nonpriv");
        EXPECT_EQ(model.item(0, 5)->text(), c.time);
        EXPECT_EQ(model.item(0, 5)->data(16).toString(), c.timeFilter);
    }
}

TEST_F(GameListProxy, TimeColumnSortsByItsPaddedSecondsOtherColumnsByText)
{
    // The shown texts would sort as 0s, 10s, 5s, 60s, 9s; the padded 00, 05, 09, 10, 60 give the
    // order of the numbers.
    QStandardItemModel timed;
    const struct { const char *name; int timeout; int players; } rows[] = {
        {"t60", 60, 2}, {"t5", 5, 10}, {"t0", 0, 3}, {"t10", 10, 1}, {"t9", 9, 4}};
    unsigned id = 1;
    for (const auto &r : rows) {
        GameRow row{r.name, r.players, 10, false, 1, false, r.timeout, false};
        addRow(timed, id++, makeGame(row));
    }
    MyGameListSortFilterProxyModel sorter;
    sorter.setSourceModel(&timed);
    sorter.sort(5, Qt::AscendingOrder);
    EXPECT_EQ(visibleNames(sorter), QStringList({"t0", "t5", "t9", "t10", "t60"}));
    sorter.sort(5, Qt::DescendingOrder);
    EXPECT_EQ(visibleNames(sorter), QStringList({"t60", "t10", "t9", "t5", "t0"}));
    // "Players" compares the shown text: 10/10 comes before 2/10.
    sorter.sort(1, Qt::AscendingOrder);
    // The texts in order are 1/10, 10/10, 2/10, 3/10, 4/10; by number, t5 with its ten players
    // would come last.
    EXPECT_EQ(visibleNames(sorter), QStringList({"t10", "t5", "t60", "t0", "t9"}));
}

} // namespace
