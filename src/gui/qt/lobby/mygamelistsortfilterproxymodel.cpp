/*
 * Decides which games the lobby list shows and how they are ordered. A preset or the setters fill
 * five expressions, which filterAcceptsRow then tests against columns 1 to 5 of the source model.
 */
#include "gui/qt/lobby/mygamelistsortfilterproxymodel.h"

#include "gui/qt/lobby/lobbyroles.h"

MyGameListSortFilterProxyModel::MyGameListSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

// Overwrites all five expressions, so anything set singly before, the timeout expression included,
// is lost.
bool MyGameListSortFilterProxyModel::applyPreset(int index)
{
    struct Preset { const char *players, *state, *type, *privacy; };
    static const Preset presets[] = {
        {"", "", "", ""},
        {"", "open", "", ""},
        {"nonfull", "open", "", ""},
        {"nonfull", "open", "", "nonpriv"},
        {"nonfull", "open", "", "private"},
        {"nonfull", "open", "ranking", ""},
    };
    // Valid indexes are 0 to 5; -1, which a combo box gives for no selection, ends here before any
    // expression changes.
    if (index < 0 || index >= static_cast<int>(std::size(presets)))
        return false;
    const Preset &p = presets[index];
    playerFilterExpression = QRegularExpression(QString::fromLatin1(p.players));
    stateFilterExpression = QRegularExpression(QString::fromLatin1(p.state));
    typeFilterExpression = QRegularExpression(QString::fromLatin1(p.type));
    privacyFilterExpression = QRegularExpression(QString::fromLatin1(p.privacy));
    timeoutFilterExpression = QRegularExpression();
    return true;
}

bool MyGameListSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *model = sourceModel();
    auto text = [&](int column) {
        return model->data(model->index(sourceRow, column, sourceParent), LobbyRole::GameFilterText).toString();
    };
    const QRegularExpression *expressions[] = {&playerFilterExpression, &stateFilterExpression,
                                               &typeFilterExpression, &privacyFilterExpression,
                                               &timeoutFilterExpression};
    bool passes = true;
    // Column n pairs with expression n - 1, and the first mismatch ends the loop. Matching is by
    // substring: under preset 3 column 4 must contain "nonpriv", which a text of "private" does
    // not.
    for (int column = 1; column <= 5 && passes; ++column)
        passes = text(column).contains(*expressions[column - 1]);
    return passes || text(0) == QLatin1String("MeInThisGame");
}

bool MyGameListSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Texts compare character by character, so "09" goes before "10" but "9" after it.
    if (sortColumn() == 5)
        return left.data(LobbyRole::GameFilterText).toString() < right.data(LobbyRole::GameFilterText).toString();
    return QSortFilterProxyModel::lessThan(left, right);
}
