/*
 * Checks how the nick list proxy orders and hides players, using six fixed items that carry a
 * name, a country code and an activity. The fixture fills the source model anew for each test;
 * shown() then sets a state and a search text and reads the visible names back in display order,
 * so the tests compare plain name lists. States 0 and 1 pick the order for everybody, state 2
 * leaves only idle players.
 */
#include <QRegularExpression>
#include <QStandardItemModel>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/lobby/lobbyroles.h"
#include "gui/qt/lobby/mynicklistsortfilterproxymodel.h"

namespace {

class NickListProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        const struct { const char *name; const char *country; const char *activity; } players[] = {
            {"bob", "de", "idle"}, {"Alice", "de", "active"}, {"carl", "", "idle"},
            {"Kalina", "at", "idle"}, {"zoe", "at", "active"}, {"a.b*", "", "idle"},
        };
        for (const auto &p : players) {
            auto *item = new QStandardItem(QString::fromLatin1(p.name));
            item->setData(QString::fromLatin1(p.country), LobbyRole::CountryCode);
            item->setData(QString::fromLatin1(p.activity), LobbyRole::Activity);
            model.appendRow(item);
        }
        proxy.setSourceModel(&model);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy.setDynamicSortFilter(true);
    }

    // The search text is escaped, so "." finds a dot and not any character. The proxy is
    // invalidated and sorted before the rows are read, so they reflect the state just set.
    QStringList shown(int state, const QString &search = QString())
    {
        proxy.setFilterState(state);
        proxy.setFilterRegularExpression(
            QRegularExpression(QRegularExpression::escape(search), QRegularExpression::CaseInsensitiveOption));
        proxy.invalidate();
        proxy.sort(0, Qt::AscendingOrder);
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        return names;
    }

    QStandardItemModel model;
    MyNickListSortFilterProxyModel proxy;
};

TEST_F(NickListProxy, SortsAlphabeticallyOrByCountryThenName)
{
    EXPECT_EQ(shown(0), QStringList({"a.b*", "Alice", "bob", "carl", "Kalina", "zoe"}));
    // No country first, then AT, then DE; names compared in lower case within a country.
    EXPECT_EQ(shown(1), QStringList({"a.b*", "carl", "Kalina", "zoe", "Alice", "bob"}));
}

TEST_F(NickListProxy, IdleViewKeepsTheOrderChosenBeforeIt)
{
    const struct { bool byCountry; bool alphabetically; QStringList order; } cases[] = {
        {false, true, {"a.b*", "bob", "carl", "Kalina"}},
        {true, false, {"a.b*", "carl", "Kalina", "bob"}},
    };
    // Alice and zoe are active and so missing from both results. By country, "carl" (none) comes
    // before "Kalina" (at) and "bob" (de).
    for (const auto &c : cases) {
        proxy.setSortIdleByCountry(c.byCountry);
        proxy.setSortIdleAlphabetically(c.alphabetically);
        EXPECT_EQ(shown(2), c.order);
    }
    EXPECT_EQ(shown(2, "KA"), QStringList({"Kalina"}));
}

TEST_F(NickListProxy, SearchMatchesAnywhereIgnoringCaseAndTakesSymbolsLiterally)
{
    // "ALI" also finds "Kalina", which has the letters in its middle.
    const struct { const char *search; QStringList names; } cases[] = {
        {"ALI", {"Alice", "Kalina"}},
        {".", {"a.b*"}},
        {"*", {"a.b*"}},
        {"", {"a.b*", "Alice", "bob", "carl", "Kalina", "zoe"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(0, QString::fromLatin1(c.search)), c.names) << c.search;
}

TEST_F(NickListProxy, AnUnknownStateShowsNobody)
{
    EXPECT_TRUE(shown(3).isEmpty());
}

} // namespace
