#pragma once

#include <QLabel>
#include <array>
#include <vector>

class GameTableStyleReader;

// The chance monitor: for each hand class from royal flush down to highest card, the
// chance that the human's cards reach it, as a percentage and a bar.
class MyChanceLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int Rows = 10;
    static constexpr int RowHeight = 13;

    struct Row
    {
        int chance = 0;
        int possible = 0;
    };

    explicit MyChanceLabel(QWidget *parent = nullptr);
    void setMyStyle(GameTableStyleReader *style) { myStyle = style; }

    // chances[0] holds ten percentages, chances[1] ten possible flags, both indexed by hand
    // class (0 highest card .. 9 royal flush); row r shows class 9 - r.
    void refreshChance(std::vector<std::vector<int>> chances, bool folded);
    void resetChance();

    static const char *rowName(int row);
    const Row &getRow(int row) const { return rows.at(row); }
    bool isFolded() const { return folded; }
    // The colour value of a row's text and its bar width (-1: no bar), as painted.
    QString rowTextColour(int row) const;
    int rowBarWidth(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GameTableStyleReader *myStyle = nullptr;
    std::array<Row, Rows> rows{};
    bool folded = false;
};
