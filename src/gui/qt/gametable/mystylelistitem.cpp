/*
 * Compares lower-cased names, so "Blue" and "blue" are equal and neither sorts before the other.
 */
#include "gui/qt/gametable/mystylelistitem.h"

MyStyleListItem::MyStyleListItem(const QStringList &columns, QTreeWidget *parent)
    : QTreeWidgetItem(parent, columns, QTreeWidgetItem::UserType)
{
}

bool MyStyleListItem::operator<(const QTreeWidgetItem &other) const
{
    return text(0).toLower() < other.text(0).toLower();
}
