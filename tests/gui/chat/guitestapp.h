#ifndef GUITESTAPP_H
#define GUITESTAPP_H

#include <QApplication>

// Widget tests need one QApplication for the whole test program; made on first use.
inline void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tavolex_gui_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

#endif
