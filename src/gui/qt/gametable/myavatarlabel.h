#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

class gameTableImpl;

// A seat's avatar: the picture (faded for inactive seats) with the player's country flag in a
// corner.
class MyAvatarLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MyAvatarLabel(QWidget *parent = nullptr);

    void setMyW(gameTableImpl *w) { myW = w; }
    void setMyId(int id) { myId = id; }
    int getMyId() const { return myId; }
    void setMyUniqueId(unsigned id) { myUniqueId = id; }
    unsigned getMyUniqueId() const { return myUniqueId; }

    void setPixmap(const QPixmap &picture, bool inactive);
    void setPixmapAndCountry(const QPixmap &picture, const QString &flagPath, int seat, bool inactive);
    void setPingState(unsigned minPing, unsigned avgPing, unsigned maxPing);

    bool isInactive() const { return inactive; }
    const QString &getFlagPath() const { return flagPath; }

public slots:
    void refreshTooltips();
    void setPlayerRating(QString link);
    void setPlayerTip();
    void startChangePlayerTip(QString link);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    gameTableImpl *myW = nullptr;
    int myId = 0;
    unsigned myUniqueId = 0;
    QPixmap picture;
    QString flagPath;
    int flagSeat = 0;
    bool inactive = false;
};
