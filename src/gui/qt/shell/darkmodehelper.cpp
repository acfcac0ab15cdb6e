/*
 * Decides whether the application looks dark or light and pushes the matching palette into the
 * application, the tooltips and the widgets that already exist. The decision comes from the
 * configuration or, failing that, from the lightness of the system's window colour. The sampled
 * system palette and its flag are static state shared by the query and build methods.
 * applyPalette() runs the steps in the order they need: sample, decide, build, then install.
 */
#include "gui/qt/shell/darkmodehelper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include "core/configfile.h"

// Holds a real sample only while the flag below is true, so readers test the flag first.
QPalette DarkModeHelper::storedSystemPalette;
bool DarkModeHelper::systemPaletteStored = false;

void DarkModeHelper::storeSystemPalette()
{
    // Later calls must not sample again: after applyPalette() has run, the application palette is
    // one installed here, and "system" would then mean our own last choice.
    if (systemPaletteStored)
        return;
    storedSystemPalette = QGuiApplication::palette();
    systemPaletteStored = true;
}

void DarkModeHelper::forgetSystemPalette()
{
    storedSystemPalette = QPalette();
    systemPaletteStored = false;
}

bool DarkModeHelper::isDarkPalette(const QPalette &palette)
{
    // The limit itself counts as light. The built dark window (45, 45, 45) has lightness 45 and is
    // dark; the built light one (240, 240, 240) has 240 and is not.
    return palette.brush(QPalette::Current, QPalette::Window).color().lightness() < 128;
}

bool DarkModeHelper::isSystemDarkMode()
{
    return isDarkPalette(systemPaletteStored ? storedSystemPalette : QGuiApplication::palette());
}

bool DarkModeHelper::isDarkMode(ConfigFile *config)
{
    // Without a configuration the system decides, just as for an unrecognised setting.
    if (!config)
        return isSystemDarkMode();
    switch (config->readConfigInt("DarkMode")) {
    case 0:
        return false;
    case 1:
        return true;
    default:
        return isSystemDarkMode();
    }
}

QString DarkModeHelper::getBackgroundColor(ConfigFile *config)
{
    // These colours are kept apart from the palettes: #2b2b2b is (43, 43, 43), while the dark
    // palette has 45 for Window and 30 for Base. Changing one does not change the other.
    return isDarkMode(config) ? QStringLiteral("#2b2b2b") : QStringLiteral("white");
}

QString DarkModeHelper::getTextColor(ConfigFile *config)
{
    return isDarkMode(config) ? QStringLiteral("#ffffff") : QStringLiteral("rgb(0, 0, 0)");
}

QPalette DarkModeHelper::createDarkPalette()
{
    const QColor window(45, 45, 45);
    const QColor text(212, 212, 212);
    const QColor disabledText(128, 128, 128);
    const QColor disabledArea(50, 50, 50);

    QPalette p;
    p.setBrush(QPalette::All, QPalette::Window, window);
    p.setBrush(QPalette::All, QPalette::WindowText, text);
    p.setBrush(QPalette::All, QPalette::Base, QColor(30, 30, 30));
    p.setBrush(QPalette::All, QPalette::AlternateBase, window);
    p.setBrush(QPalette::All, QPalette::ToolTipBase, window);
    p.setBrush(QPalette::All, QPalette::ToolTipText, text);
    p.setBrush(QPalette::All, QPalette::Text, text);
    p.setBrush(QPalette::All, QPalette::Button, QColor(60, 60, 60));
    p.setBrush(QPalette::All, QPalette::ButtonText, text);
    p.setBrush(QPalette::All, QPalette::BrightText, QColor(255, 255, 255));
    p.setBrush(QPalette::All, QPalette::Link, QColor(86, 156, 214));
    p.setBrush(QPalette::All, QPalette::Highlight, QColor(42, 130, 218));
    p.setBrush(QPalette::All, QPalette::HighlightedText, QColor(255, 255, 255));
    // The Disabled entries have to follow the All entries. All writes the disabled group too, so
    // in the reverse order these greys would be overwritten.
    p.setBrush(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::Text, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::Base, disabledArea);
    p.setBrush(QPalette::Disabled, QPalette::Window, disabledArea);
    p.setBrush(QPalette::Disabled, QPalette::Button, disabledArea);
    p.setBrush(QPalette::All, QPalette::PlaceholderText, disabledText);
    return p;
}

QPalette DarkModeHelper::createLightPalette()
{
    // A light system palette is the user's own light look; a dark one cannot stand in for
    // "light", so the built palette is used then.
    if (systemPaletteStored && !isDarkPalette(storedSystemPalette))
        return storedSystemPalette;

    // Reached when nothing has been sampled yet or when the sampled system palette is itself dark.
    const QColor window(240, 240, 240);
    const QColor disabledText(120, 120, 120);

    QPalette p;
    p.setBrush(QPalette::All, QPalette::Window, window);
    p.setBrush(QPalette::All, QPalette::WindowText, QColor(Qt::black));
    p.setBrush(QPalette::All, QPalette::Base, QColor(Qt::white));
    p.setBrush(QPalette::All, QPalette::AlternateBase, QColor(245, 245, 245));
    p.setBrush(QPalette::All, QPalette::ToolTipBase, QColor(255, 255, 220));
    p.setBrush(QPalette::All, QPalette::ToolTipText, QColor(Qt::black));
    p.setBrush(QPalette::All, QPalette::Text, QColor(Qt::black));
    p.setBrush(QPalette::All, QPalette::Button, window);
    p.setBrush(QPalette::All, QPalette::ButtonText, QColor(Qt::black));
    p.setBrush(QPalette::All, QPalette::BrightText, QColor(Qt::red));
    p.setBrush(QPalette::All, QPalette::Link, QColor(0, 0, 255));
    p.setBrush(QPalette::All, QPalette::Highlight, QColor(42, 130, 218));
    p.setBrush(QPalette::All, QPalette::HighlightedText, QColor(Qt::white));
    // Only the text roles get a disabled shade here; unlike in the dark palette, disabled areas
    // and highlighted text keep the colours set for all groups.
    p.setBrush(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::Text, disabledText);
    p.setBrush(QPalette::Disabled, QPalette::ButtonText, disabledText);
    p.setBrush(QPalette::All, QPalette::PlaceholderText, disabledText);
    return p;
}

void DarkModeHelper::applyPalette(ConfigFile *config)
{
    // Has to come before setPalette() below, which replaces the palette this call reads.
    storeSystemPalette();
    const QPalette palette = isDarkMode(config) ? createDarkPalette() : createLightPalette();
    QApplication::setPalette(palette);
    // Tooltips keep a palette of their own, so it is set separately.
    QToolTip::setPalette(palette);
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        QStyle *style = widget->style();
        // Removing and reapplying the style lets it redo its per-widget setup under the new
        // palette. The widget's palette is set after polish(), because a style may change the
        // palette while polishing.
        style->unpolish(widget);
        style->polish(widget);
        widget->setPalette(palette);
        widget->update();
    }
}
