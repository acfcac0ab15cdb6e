#pragma once

#include <QCoreApplication>

// The one Qt application object of a test program without widgets, made on first use and
// kept until the process ends; Qt's event loops and network objects on worker threads need it.
inline QCoreApplication *coreApplication()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        return app;
    static int argc = 1;
    static char name[] = "tavolex_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return app;
}
