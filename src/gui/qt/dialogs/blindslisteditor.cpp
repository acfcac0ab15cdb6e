/*
 * Treats a list widget as a sorted list of integers whose only storage is the text of its rows.
 * Each operation parses that text back into numbers, and adding, removing and filling all end in
 * the same sort, which rebuilds the rows.
 */
#include "gui/qt/dialogs/blindslisteditor.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QString>
#include <algorithm>
#include <vector>

#include "gui/qt/dialogs/mymessagebox.h"

int BlindsListEditor::rowValue(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

std::list<int> BlindsListEditor::values(const QListWidget *list)
{
    std::list<int> result;
    for (int row = 0; row < list->count(); ++row)
        result.push_back(rowValue(list->item(row)->text()));
    return result;
}

void BlindsListEditor::sort(QListWidget *list)
{
    // The numbers are compared, not the texts: as text "100" would come before "20". The values
    // are copied out first because clear() destroys the rows.
    const std::list<int> current = values(list);
    std::vector<int> sorted(current.begin(), current.end());
    std::stable_sort(sorted.begin(), sorted.end());
    list->clear();
    for (int value : sorted)
        list->addItem(QString::number(value));
}

void BlindsListEditor::fill(QListWidget *list, const std::list<int> &values)
{
    list->clear();
    for (int value : values)
        list->addItem(QString::number(value));
    sort(list);
}

bool BlindsListEditor::addValue(QListWidget *list, int value, QWidget *warningParent)
{
    // With 29 rows the value becomes the 30th; with 30 it is refused. Duplicates are accepted.
    if (list->count() >= MaxRows) {
        MyMessageBox::warning(warningParent,
                              QCoreApplication::translate("BlindsListEditor", "Manual Blinds Order"),
                              QCoreApplication::translate("BlindsListEditor",
                                                          "You cannot set more than 30 manual blinds."),
                              QMessageBox::Close);
        return false;
    }
    list->addItem(QString::number(value));
    sort(list);
    return true;
}

void BlindsListEditor::removeCurrent(QListWidget *list)
{
    const int row = list->currentRow();
    // takeItem() passes ownership to the caller, hence the delete; the row is -1 when nothing is
    // current.
    if (row >= 0)
        delete list->takeItem(row);
    sort(list);
}
