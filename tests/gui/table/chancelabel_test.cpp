/*
 * Feeds hand-chance vectors to the chance label and reads back the text colour and bar width of
 * its rows, then checks the style sheet of a seat's cash label. Expected colours come from the
 * table's own style reader, so the tests hold for whichever style is loaded.
 */
#include "gui/qt/styles/gametablestylereader.h"
#include "tablefixture.h"

namespace {

using ChanceLabelTest = TableFixture;

// The vectors run from the weakest class up and the rows from the strongest down, so row r shows
// class 9 - r: row 9 takes chance[0] = 50, row 2 takes class 7.
TEST_F(ChanceLabelTest, RowsRunFromRoyalFlushDownAndShowPossibleClassesWithBars)
{
    MyChanceLabel *label = table->ui->label_chance;
    GameTableStyleReader *style = table->getGameTableStyle();
    // Indexed by hand class: 0 highest card .. 9 royal flush.
    std::vector<int> chance = {50, 30, 10, 5, 3, 1, 1, 0, 0, 0};
    std::vector<int> possible = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    label->refreshChance({chance, possible}, false);

    EXPECT_STREQ(MyChanceLabel::rowName(0), "Royal Flush");
    EXPECT_STREQ(MyChanceLabel::rowName(9), "Highest Card");
    EXPECT_EQ(label->getRow(9).chance, 50);
    EXPECT_EQ(label->getRow(8).chance, 30);
    EXPECT_EQ(label->getRow(0).possible, 0);

    EXPECT_EQ(label->rowTextColour(9), style->getChanceLabelPossibleColor());
    EXPECT_EQ(label->rowTextColour(0), style->getChanceLabelImpossibleColor());
    // The widths fit 1.08 per point of chance, cut to a whole number: 50 gives 54, 30 gives 32
    // (from 32.4), and 20 in the next test gives 21 (from 21.6).
    EXPECT_EQ(label->rowBarWidth(9), 54);
    EXPECT_EQ(label->rowBarWidth(8), 32);
    // Possible with a chance that rounds to 0: possible colour and a bar of width 0.
    EXPECT_EQ(label->rowBarWidth(2), 0);
    EXPECT_EQ(label->rowTextColour(2), style->getChanceLabelPossibleColor());
    // No longer reachable: no bar.
    EXPECT_EQ(label->rowBarWidth(0), -1);
    EXPECT_FALSE(label->grab().isNull());
}

TEST_F(ChanceLabelTest, FoldedShowsEveryRowImpossibleAndResetClearsAll)
{
    MyChanceLabel *label = table->ui->label_chance;
    GameTableStyleReader *style = table->getGameTableStyle();
    // Every class is possible here, so the impossible colour can only come from the folded flag.
    // The bars keep their width.
    label->refreshChance({std::vector<int>(10, 20), std::vector<int>(10, 1)}, true);
    for (int r = 0; r < MyChanceLabel::Rows; ++r) {
        EXPECT_EQ(label->rowTextColour(r), style->getChanceLabelImpossibleColor()) << r;
        EXPECT_EQ(label->rowBarWidth(r), 21) << r;
    }
    EXPECT_TRUE(label->isFolded());

    label->resetChance();
    EXPECT_FALSE(label->isFolded());
    for (int r = 0; r < MyChanceLabel::Rows; ++r) {
        EXPECT_EQ(label->getRow(r).chance, 0);
        // A width of -1 means no bar at all, unlike 0, which belongs to a possible class with no
        // measurable chance.
        EXPECT_EQ(label->rowBarWidth(r), -1);
        EXPECT_EQ(label->rowTextColour(r), style->getChanceLabelImpossibleColor());
    }
    // Short or missing vectors never read out of range.
    label->refreshChance({}, false);
    EXPECT_EQ(label->getRow(0).chance, 0);
}

TEST_F(ChanceLabelTest, CashLabelTakesTheStyleColourOrItsDimmedForm)
{
    MyCashLabel *label = table->seatCashLabels[2];
    // The style stores the colour without its leading '#', which QColor needs to read it as hex.
    const QColor colour(QLatin1Char('#') + table->getGameTableStyle()->getPlayerCashTextColor());
    label->setText(QStringLiteral("$1,500"), false);
    EXPECT_EQ(label->text(), QStringLiteral("$1,500"));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("font-size: 10px; font-weight: bold; color: #")));
    // The second argument dims the text: red, green and blue stay the same and the alpha becomes
    // 80.
    label->setText(QStringLiteral("$1,500"), true);
    EXPECT_TRUE(label->styleSheet().contains(
        QStringLiteral("rgba(%1, %2, %3, 80)").arg(colour.red()).arg(colour.green()).arg(colour.blue())));
}

} // namespace
