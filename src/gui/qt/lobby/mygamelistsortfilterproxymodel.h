#pragma once

#include <QRegularExpression>
#include <QSortFilterProxyModel>

// Filter and sort proxy of the lobby's game list. Each of the five expressions is tested
// against the filter text (role 16) of one column; an empty expression lets every row pass.
// The own game ("MeInThisGame" in column 0) is never filtered away. The "Time" column sorts
// by its filter text, every other column by its display text.
class MyGameListSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit MyGameListSortFilterProxyModel(QObject *parent = nullptr);

    void setPlayerFilterExpression(const QRegularExpression &e) { playerFilterExpression = e; }
    void setStateFilterExpression(const QRegularExpression &e) { stateFilterExpression = e; }
    void setTypeFilterExpression(const QRegularExpression &e) { typeFilterExpression = e; }
    void setPrivacyFilterExpression(const QRegularExpression &e) { privacyFilterExpression = e; }
    void setTimeoutFilterExpression(const QRegularExpression &e) { timeoutFilterExpression = e; }

    // Sets the five expressions of one of the six presets of the filter box (0 no filter, 1 open
    // games, 2 open and not full, 3 ... not private, 4 ... private, 5 ... ranking games).
    // Another index leaves the expressions alone and returns false. The caller re-filters.
    bool applyPreset(int index);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QRegularExpression playerFilterExpression;
    QRegularExpression stateFilterExpression;
    QRegularExpression typeFilterExpression;
    QRegularExpression privacyFilterExpression;
    QRegularExpression timeoutFilterExpression;
};
