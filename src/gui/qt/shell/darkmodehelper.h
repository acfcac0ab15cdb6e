#pragma once

#include <QPalette>
#include <QString>

class ConfigFile;

// Chooses between the dark and the light look ("DarkMode": 0 light, 1 dark, anything else
// follows the system) and applies the matching palette to the whole application. The
// system's own palette is sampled once, before the first palette of ours replaces it, so
// "follow the system" keeps answering from what the desktop gave us.
class DarkModeHelper
{
public:
    DarkModeHelper() = delete;

    static void storeSystemPalette();
    // Drops the sampled palette, so that the next sample is taken as at program start. The
    // program never needs it; tests that share one process do.
    static void forgetSystemPalette();
    static bool isSystemDarkMode();
    static bool isDarkMode(ConfigFile *config);
    static QString getBackgroundColor(ConfigFile *config);
    static QString getTextColor(ConfigFile *config);
    static QPalette createDarkPalette();
    static QPalette createLightPalette();
    static void applyPalette(ConfigFile *config);

    // True when a palette's window colour is dark (HSL lightness below 128).
    static bool isDarkPalette(const QPalette &palette);

private:
    static QPalette storedSystemPalette;
    static bool systemPaletteStored;
};
