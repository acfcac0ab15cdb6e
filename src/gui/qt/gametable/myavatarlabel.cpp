#include "gui/qt/gametable/myavatarlabel.h"

#include <QFile>
#include <QPainter>

#include "core/configfile.h"
#include "gui/qt/gametable/gametableimpl.h"

MyAvatarLabel::MyAvatarLabel(QWidget *parent)
    : QLabel(parent)
{
}

void MyAvatarLabel::setPixmap(const QPixmap &newPicture, bool newInactive)
{
    picture = newPicture.isNull() ? QPixmap()
                                  : newPicture.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    inactive = newInactive;
    flagPath.clear();
    update();
}

void MyAvatarLabel::setPixmapAndCountry(const QPixmap &newPicture, const QString &newFlagPath, int seat,
                                        bool newInactive)
{
    setPixmap(newPicture, newInactive);
    flagSeat = seat;
    if (myW && myW->getConfig()->readConfigInt("ShowCountryFlagInAvatar") && !newFlagPath.isEmpty())
        flagPath = newFlagPath;
    update();
}

void MyAvatarLabel::setPingState(unsigned, unsigned, unsigned)
{
    // The ping dot of the own avatar belongs to the network game display.
}

void MyAvatarLabel::refreshTooltips() {}

void MyAvatarLabel::setPlayerRating(QString) {}

void MyAvatarLabel::setPlayerTip() {}

void MyAvatarLabel::startChangePlayerTip(QString) {}

void MyAvatarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(inactive ? 0.4 : 1.0);
    if (!picture.isNull())
        painter.drawPixmap(0, 0, picture);
    if (!flagPath.isEmpty() && QFile::exists(flagPath)) {
        const QPixmap flag(flagPath);
        const bool topSeat = flagSeat >= 3 && flagSeat <= 7;
        const int x = width() - flag.width();
        const int y = topSeat ? 0 : height() - flag.height();
        painter.drawPixmap(x, y, flag);
    }
}
