#pragma once

#include <list>

class QListWidget;
class QString;
class QWidget;

// The editing of a manual blinds list, shared by both blinds dialogs: one decimal value per
// row, kept in ascending order, at most MaxRows rows.
class BlindsListEditor
{
public:
    static constexpr int MaxRows = 30;

    BlindsListEditor() = delete;

    // Appends the value and sorts; with MaxRows rows already, warns (parent of the box:
    // warningParent) and changes nothing. False when the value was refused.
    static bool addValue(QListWidget *list, int value, QWidget *warningParent);
    // Removes the current row, if any, and sorts.
    static void removeCurrent(QListWidget *list);
    // Rewrites the rows in ascending order of their values (a row that is no number is 0).
    static void sort(QListWidget *list);
    // Replaces the rows by the values, then sorts.
    static void fill(QListWidget *list, const std::list<int> &values);
    // The rows' values from first to last; a row that is no decimal int reads as 0.
    static std::list<int> values(const QListWidget *list);
    static int rowValue(const QString &text);
};
