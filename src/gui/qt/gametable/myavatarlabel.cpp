#include "gui/qt/gametable/myavatarlabel.h"

#include <QFile>
#include <QPainter>

#include "core/configfile.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"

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

void MyAvatarLabel::refreshTooltips()
{
    if (!myW)
        return;
    // Notes and ratings of other players are kept by the player notes; until a note exists no
    // marker shows, and stars belong to internet games only.
    std::shared_ptr<Session> session = myW->getSession();
    const bool internet = session && session->getGameType() == Session::GAME_TYPE_INTERNET;
    for (int seat = 0; seat < gameTableImpl::SeatCount; ++seat) {
        myW->seatTipLabels[seat]->hide();
        for (int k = 0; k < 5; ++k)
            myW->seatStarLabels[k][seat]->setVisible(internet && seat != 0);
    }
}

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
        // Top seats carry the flag in the lower right corner, the others in the upper right.
        const bool topSeat = flagSeat >= 3 && flagSeat <= 7;
        const int x = 50 - flag.width();
        const int y = topSeat ? 50 - flag.height() : 0;
        painter.drawPixmap(x, y, flag);
    }
}
