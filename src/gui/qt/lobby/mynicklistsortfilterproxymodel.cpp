/*
 * Filters and orders the lobby's players by one state number and two flags. The flags matter in
 * state 2 alone, where they carry over the order to use for the idle players.
 */
#include "gui/qt/lobby/mynicklistsortfilterproxymodel.h"

#include "gui/qt/lobby/lobbyroles.h"

namespace {

// Country code in upper case, then the name in lower case ("Bob" from "de" sorts as DE, bob).
// The code is compared on its own, so players without a country come first.
bool countryLess(const QModelIndex &left, const QModelIndex &right)
{
    const QString leftCountry = left.data(LobbyRole::CountryCode).toString().toUpper();
    const QString rightCountry = right.data(LobbyRole::CountryCode).toString().toUpper();
    if (leftCountry != rightCountry)
        return leftCountry < rightCountry;
    // Reached only for equal countries. The order goes by character code, not by locale, so
    // "émile" comes after "zoe".
    return left.data(Qt::DisplayRole).toString().toLower() < right.data(Qt::DisplayRole).toString().toLower();
}

} // namespace

MyNickListSortFilterProxyModel::MyNickListSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

bool MyNickListSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    switch (filterState) {
    case 0:
    case 1:
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    case 2: {
        const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
        // The idle test comes on top of the search expression: a row must pass both.
        if (!index.data(LobbyRole::Activity).toString().contains(QLatin1String("idle")))
            return false;
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    }
    default:
        // An unknown state hides every row.
        return false;
    }
}

bool MyNickListSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Country wins if both flags are set: state 2 with both true sorts by country, since byName
    // requires sortIdleByCountry to be false.
    const bool byCountry = filterState == 1 || (filterState == 2 && sortIdleByCountry);
    const bool byName = filterState == 0 || (filterState == 2 && !sortIdleByCountry && sortIdleAlphabetically);
    if (byCountry)
        return countryLess(left, right);
    if (byName)
        return QSortFilterProxyModel::lessThan(left, right);
    // With both flags off in state 2, no row counts as less than another, so all rank equal.
    return false;
}
