/*
 * Starts its own closing timer, which needs a running event loop to fire.
 */
#include "gui/qt/gametable/startsplash.h"

#include <QTimer>

StartSplash::StartSplash(const QPixmap &picture)
    : QSplashScreen(picture)
{
    QTimer::singleShot(CloseAfterMs, Qt::CoarseTimer, this, &StartSplash::closeThis);
}

void StartSplash::closeThis()
{
    close();
}
