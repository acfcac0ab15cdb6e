/*
 * Covers three small helpers that need no table: style rows that sort by their first column, a tab
 * widget whose tabs can be disabled, and the wrapping of stacked pages in scroll areas. The tests
 * are independent and share just the application object.
 */
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/gametable/mobileinputhelper.h"
#include "gui/qt/gametable/mylefttabwidget.h"
#include "gui/qt/gametable/mystylelistitem.h"

namespace {

class SmallWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGuiApplication(); }
};

TEST_F(SmallWidgetsTest, StyleRowsSortByTheirFirstColumnIgnoringCase)
{
    // The tree owns the rows given to it as parent, so they are not deleted here.
    QTreeWidget tree;
    tree.setColumnCount(2);
    auto *abc = new MyStyleListItem({QStringLiteral("abc"), QStringLiteral("z")}, &tree);
    auto *abd = new MyStyleListItem({QStringLiteral("ABD"), QStringLiteral("a")}, &tree);
    auto *abcUpper = new MyStyleListItem({QStringLiteral("ABC"), QStringLiteral("m")}, &tree);
    EXPECT_EQ(abc->type(), QTreeWidgetItem::UserType);
    // By character code "ABD" would come before "abc", since capitals have the smaller codes;
    // ignoring case turns that round.
    EXPECT_TRUE(*abc < *abd);
    EXPECT_FALSE(*abd < *abc);
    // Rows that differ in case alone are equal, so neither is less than the other, as a sort
    // requires.
    EXPECT_FALSE(*abc < *abcUpper);
    EXPECT_FALSE(*abcUpper < *abc);

    // Sorting by the second column still orders by the first.
    tree.sortItems(1, Qt::AscendingOrder);
    // By the second column this row, with its "a", would be first instead of last.
    EXPECT_EQ(tree.topLevelItem(2), abd);
}

TEST_F(SmallWidgetsTest, LeftTabsCanBeDisabledAndEnabledAgain)
{
    MyLeftTabWidget tabs;
    tabs.addTab(new QLabel, QStringLiteral("Hands"));
    tabs.addTab(new QLabel, QStringLiteral("Chat"));
    EXPECT_EQ(tabs.getMyTabBar(), tabs.tabBar());
    // The flag says whether to disable, so true switches the tab off and false switches it on.
    tabs.disableTab(1, true);
    EXPECT_FALSE(tabs.isTabEnabled(1));
    tabs.disableTab(1, false);
    EXPECT_TRUE(tabs.isTabEnabled(1));
}

TEST_F(SmallWidgetsTest, StackedPagesAreWrappedOnceInScrollAreas)
{
    QStackedWidget stack;
    QLabel *first = new QLabel;
    QLabel *second = new QLabel;
    stack.addWidget(first);
    stack.addWidget(second);
    MobileInputHelper::instance()->wrapStackedWidgetPagesInScrollAreas(&stack);
    // The second call must recognise pages that are already wrapped; otherwise the inner widget
    // checked below would be another scroll area and not the label.
    MobileInputHelper::instance()->wrapStackedWidgetPagesInScrollAreas(&stack);
    ASSERT_EQ(stack.count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto *area = qobject_cast<QScrollArea *>(stack.widget(i));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->widget(), i == 0 ? first : second);
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

} // namespace
