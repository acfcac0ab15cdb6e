#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

// A row of the settings dialog's style lists; rows sort by their first column, ignoring case,
// whatever column the tree sorts by.
class MyStyleListItem : public QTreeWidgetItem
{
public:
    MyStyleListItem(const QStringList &columns, QTreeWidget *parent);

    bool operator<(const QTreeWidgetItem &other) const override;
};
