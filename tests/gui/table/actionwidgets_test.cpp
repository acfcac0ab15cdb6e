/*
 * Drives the action button and the slider of the game table with simulated mouse and keyboard
 * input and checks the signals, values and hint geometry that result. The widgets are built on
 * their own, without a table or a game, so the object name and size a test sets are all they have
 * to go by.
 */
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

#include "gui/chat/guitestapp.h"
#include "gui/qt/gametable/myactionbutton.h"
#include "gui/qt/gametable/slider.h"

namespace {

class ActionWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGuiApplication(); }
};

TEST_F(ActionWidgetsTest, BlockedButtonIgnoresPressesKeysAndClick)
{
    MyActionButton button;
    button.resize(168, 43);
    button.show();
    QSignalSpy clicked(&button, &QPushButton::clicked);

    button.setInputBlocked(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    // click() does not pass through the mouse or key events, so blocking has to cover this third
    // way as well.
    button.click();
    button.setFocus();
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);

    button.setInputBlocked(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.click();
    // One signal from the mouse and one from click(); the attempts made while blocked were
    // dropped, not kept for later.
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(ActionWidgetsTest, HintSitsInTheCornerOfItsButton)
{
    struct Case
    {
        const char *name;
        QRect rect;
    };
    // The button gets no size here, so the expected place of the hint depends on the object name
    // alone.
    const Case cases[] = {{"pushButton_AllIn", QRect(6, 6, 15, 15)},
                          {"pushButton_showMyCards", QRect(6, 6, 15, 15)},
                          {"pushButton_Fold", QRect(8, 15, 15, 15)},
                          {"pushButton_CallCheck", QRect(8, 15, 15, 15)},
                          {"pushButton_BetRaise", QRect(8, 15, 15, 15)}};
    for (const Case &c : cases) {
        MyActionButton button;
        button.setObjectName(QString::fromLatin1(c.name));
        button.setFKeyText(QStringLiteral("F2"));
        EXPECT_EQ(button.hintRect(), c.rect) << c.name;
        // The show-cards button keeps its own F5 whatever text it is given.
        EXPECT_EQ(button.hintText(), QString::fromLatin1(c.name) == QLatin1String("pushButton_showMyCards")
                                         ? QStringLiteral("F5")
                                         : QStringLiteral("F2"));
    }
}

TEST_F(ActionWidgetsTest, SliderPressPutsTheHandleUnderThePointer)
{
    Slider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(220, 20);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));

    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(165, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(165, 10));
    // 165 of 220 pixels is 75 percent of the range; the tolerance leaves room for the width of the
    // handle, which depends on the style.
    EXPECT_NEAR(slider.value(), 75, 4);

    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    // A plain proportion would give about 2 (5 of 220 pixels), but a press this close to the end
    // has to reach the minimum exactly.
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(ActionWidgetsTest, SliderWithAnEmptyRangeIgnoresPresses)
{
    Slider slider(Qt::Horizontal);
    // Minimum and maximum are equal, so a position cannot be turned into a value by dividing by
    // the range; the press must not even emit sliderPressed.
    slider.setRange(50, 50);
    slider.resize(220, 20);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QSignalSpy pressed(&slider, &QSlider::sliderPressed);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(165, 10));
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(slider.value(), 50);
}

} // namespace
