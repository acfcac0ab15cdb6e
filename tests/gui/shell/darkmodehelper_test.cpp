/*
 * Checks which palette the dark mode helper picks and applies: the dark and light colours, the
 * DarkMode key, the test for a dark system and the way back from dark to light. The helper keeps
 * one sampled system palette for the whole process, which the fixture forgets before and after
 * each test. A system theme is imitated by changing the application palette, which works until a
 * palette has been sampled, by storeSystemPalette() or by applyPalette(). From then on the sample
 * answers for the system.
 */
#include "core/configfile.h"
#include "gui/qt/shell/darkmodehelper.h"
#include "support/guiapplication.h"
#include "support/tempconfighome.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts as the program does, with no sampled system palette, whatever ran before
// it in the same process (other windows apply the palette too), and leaves the application
// palette as it found it.
class DarkModeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        guiApplication();
        applicationPalette = QApplication::palette();
        DarkModeHelper::forgetSystemPalette();
        config = std::make_unique<ConfigFile>("tavolex_gui_tests", false);
    }

    void TearDown() override
    {
        DarkModeHelper::forgetSystemPalette();
        QApplication::setPalette(applicationPalette);
    }

    // With hue and saturation 0 the colour is a grey whose lightness is the given number, 0 to
    // 255. It stands for the system's own window colour only while no system palette has been
    // sampled.
    static void setSystemWindowLightness(int lightness)
    {
        QPalette p = QApplication::palette();
        p.setBrush(QPalette::All, QPalette::Window, QColor::fromHsl(0, 0, lightness));
        QApplication::setPalette(p);
    }

    // rgba() includes alpha and qRgb() sets it to 255, so comparing the two also fails for a
    // colour that is not opaque.
    static QRgb windowOf(const QPalette &p) { return p.color(QPalette::Active, QPalette::Window).rgba(); }

    QPalette applicationPalette;
    TempConfigHome home;
    std::unique_ptr<ConfigFile> config;
};

TEST_F(DarkModeTest, DarkPaletteHoldsItsColoursOpaque)
{
    const QPalette p = DarkModeHelper::createDarkPalette();
    struct Row {
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
        QRgb colour;
    };
    // Window, Base and Button are 45, 30 and 60 when active but all 50 when disabled, so the group
    // has to be looked up together with the role.
    const Row rows[] = {
        {QPalette::Active, QPalette::Window, qRgb(45, 45, 45)},
        {QPalette::Inactive, QPalette::WindowText, qRgb(212, 212, 212)},
        {QPalette::Active, QPalette::Base, qRgb(30, 30, 30)},
        {QPalette::Active, QPalette::AlternateBase, qRgb(45, 45, 45)},
        {QPalette::Active, QPalette::ToolTipBase, qRgb(45, 45, 45)},
        {QPalette::Active, QPalette::Button, qRgb(60, 60, 60)},
        {QPalette::Active, QPalette::BrightText, qRgb(255, 255, 255)},
        {QPalette::Active, QPalette::Link, qRgb(86, 156, 214)},
        {QPalette::Active, QPalette::Highlight, qRgb(42, 130, 218)},
        {QPalette::Disabled, QPalette::WindowText, qRgb(128, 128, 128)},
        {QPalette::Disabled, QPalette::HighlightedText, qRgb(128, 128, 128)},
        {QPalette::Disabled, QPalette::Base, qRgb(50, 50, 50)},
        {QPalette::Disabled, QPalette::Window, qRgb(50, 50, 50)},
        {QPalette::Disabled, QPalette::Button, qRgb(50, 50, 50)},
        {QPalette::Active, QPalette::PlaceholderText, qRgb(128, 128, 128)},
        {QPalette::Active, QPalette::Text, qRgb(212, 212, 212)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(p.color(row.group, row.role).rgba(), row.colour) << "group " << row.group << " role " << row.role;
}

TEST_F(DarkModeTest, BuiltLightPaletteWhenNoSystemPaletteIsStored)
{
    // SetUp() has dropped the sample and nothing stores one here, so the helper falls back on its
    // own colours.
    const QPalette p = DarkModeHelper::createLightPalette();
    EXPECT_EQ(windowOf(p), qRgb(240, 240, 240));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Base).rgba(), qRgb(255, 255, 255));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::AlternateBase).rgba(), qRgb(245, 245, 245));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::ToolTipBase).rgba(), qRgb(255, 255, 220));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::BrightText).rgba(), qRgb(255, 0, 0));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text).rgba(), qRgb(120, 120, 120));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::PlaceholderText).rgba(), qRgb(120, 120, 120));
}

TEST_F(DarkModeTest, SystemIsDarkBelowLightness128)
{
    setSystemWindowLightness(127);
    EXPECT_TRUE(DarkModeHelper::isSystemDarkMode());
    setSystemWindowLightness(128);
    EXPECT_FALSE(DarkModeHelper::isSystemDarkMode());
}

TEST_F(DarkModeTest, KeyChoosesLightDarkOrTheSystem)
{
    struct Case {
        int key;
        bool darkSystem;
        bool expected;
    };
    // 0 is light and 1 dark against a system of the opposite kind; 2 follows the system, and so do
    // 5 and -1.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {2, false, false},
                          {5, true, true},  {5, false, false}, {-1, true, true}};
    for (const Case &c : cases) {
        setSystemWindowLightness(c.darkSystem ? 40 : 220);
        config->writeConfigInt("DarkMode", c.key);
        EXPECT_EQ(DarkModeHelper::isDarkMode(config.get()), c.expected) << "DarkMode " << c.key;
    }
    setSystemWindowLightness(40);
    // Without a config the system decides, as with key 2.
    EXPECT_TRUE(DarkModeHelper::isDarkMode(nullptr));
    setSystemWindowLightness(220);
    EXPECT_FALSE(DarkModeHelper::isDarkMode(nullptr));
}

TEST_F(DarkModeTest, ColoursForStyleSheetsFollowTheMode)
{
    config->writeConfigInt("DarkMode", 1);
    EXPECT_EQ(DarkModeHelper::getBackgroundColor(config.get()), "#2b2b2b");
    EXPECT_EQ(DarkModeHelper::getTextColor(config.get()), "#ffffff");
    config->writeConfigInt("DarkMode", 0);
    EXPECT_EQ(DarkModeHelper::getBackgroundColor(config.get()), "white");
    EXPECT_EQ(DarkModeHelper::getTextColor(config.get()), "rgb(0, 0, 0)");
}

TEST_F(DarkModeTest, ApplyingDarkThenLightRestoresTheSystemPalette)
{
    setSystemWindowLightness(200);
    const QRgb systemWindow = windowOf(QApplication::palette());
    // Created before the palette is applied, to show that a widget which already exists takes on
    // each change.
    QLabel label("shown");

    config->writeConfigInt("DarkMode", 1);
    // The first apply has to sample the system palette before it overwrites it; otherwise the
    // switch to light below could not bring back grey 200.
    DarkModeHelper::applyPalette(config.get());
    EXPECT_EQ(windowOf(QApplication::palette()), qRgb(45, 45, 45));
    EXPECT_EQ(windowOf(label.palette()), qRgb(45, 45, 45));

    config->writeConfigInt("DarkMode", 0);
    DarkModeHelper::applyPalette(config.get());
    EXPECT_EQ(windowOf(QApplication::palette()), systemWindow);
    EXPECT_EQ(windowOf(label.palette()), systemWindow);
}

TEST_F(DarkModeTest, LightOnADarkSystemIsTheBuiltLightPalette)
{
    // 30 is below 128, so the sampled palette is itself dark and restoring it would leave light
    // mode dark.
    setSystemWindowLightness(30);
    config->writeConfigInt("DarkMode", 0);
    DarkModeHelper::applyPalette(config.get());
    EXPECT_EQ(windowOf(QApplication::palette()), qRgb(240, 240, 240));
    // "Follow the system" still knows the system was dark.
    EXPECT_TRUE(DarkModeHelper::isSystemDarkMode());
}

TEST_F(DarkModeTest, SystemPaletteIsSampledOnce)
{
    setSystemWindowLightness(220);
    DarkModeHelper::storeSystemPalette();
    setSystemWindowLightness(20);
    // This second call must keep the first sample: with 20 in its place the system would count as
    // dark.
    DarkModeHelper::storeSystemPalette();
    EXPECT_FALSE(DarkModeHelper::isSystemDarkMode());
    config->writeConfigInt("DarkMode", 2);
    DarkModeHelper::applyPalette(config.get());
    // Key 2 finds the sample of 220 light and so puts it back over the 20 set in between.
    EXPECT_EQ(QApplication::palette().color(QPalette::Active, QPalette::Window).lightness(), 220);
}

} // namespace
