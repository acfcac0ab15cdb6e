#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QStyle>

#include "gui/qt/gametable/gametableimpl.h"

// Places on the table's board, in the board's coordinates.
inline QRect onBoard(gameTableImpl &table, QWidget *widget)
{
    return QRect(widget->mapTo(table.ui->groupBox_Board, QPoint(0, 0)), widget->size());
}

// Where the label paints the winning hand's name: what lies outside the label is cut off.
inline QRect paintedWinningCombination(gameTableImpl &table)
{
    QLabel *label = table.ui->label_WinningCombination;
    return QStyle::alignedRect(label->layoutDirection(), label->alignment(), label->pixmap().size(), label->contentsRect())
        .translated(label->mapTo(table.ui->groupBox_Board, QPoint(0, 0)));
}

// The pot, the round and the counters beside the board's cards.
inline QList<QLabel *> boardCounters(gameTableImpl &table)
{
    return {table.ui->label_Pot,          table.ui->label_Total,           table.ui->textLabel_Pot,
            table.ui->label_Sets,         table.ui->textLabel_Sets,        table.ui->textLabel_handLabel,
            table.ui->label_gameNumber,   table.ui->label_gameNumberValue, table.ui->label_handNumber,
            table.ui->label_handNumberValue};
}
