#pragma once

#include <QSplashScreen>

// The picture shown while the program starts; it closes itself three seconds after it was
// made.
class StartSplash : public QSplashScreen
{
    Q_OBJECT
public:
    static constexpr int CloseAfterMs = 3000;

    explicit StartSplash(const QPixmap &picture);

public slots:
    void closeThis();
};
