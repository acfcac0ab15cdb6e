#pragma once

#include <QSortFilterProxyModel>

// Filter and sort proxy of the lobby's nick list. State 0 sorts by name, state 1 by country
// code and then name, state 2 shows only idle players, sorted the way chosen before it.
// The search expression (the base class's filter) narrows every state.
class MyNickListSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit MyNickListSortFilterProxyModel(QObject *parent = nullptr);

    // The owner makes the proxy filter and sort anew afterwards.
    void setFilterState(int state) { filterState = state; }
    int getFilterState() const { return filterState; }
    void setSortIdleByCountry(bool value) { sortIdleByCountry = value; }
    void setSortIdleAlphabetically(bool value) { sortIdleAlphabetically = value; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int filterState = 0;
    bool sortIdleByCountry = false;
    bool sortIdleAlphabetically = true;
};
