#pragma once

#include <QPixmap>
#include <QTreeWidget>

class QDialog;

// A tree widget for a game list with a background picture; the picture is repainted while the
// list scrolls. The lobby's form uses a plain tree view, so the lobby itself does not use it.
class MyGameListTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit MyGameListTreeWidget(QDialog *parent = nullptr);

    const QPixmap &getBackgroundPicture() const { return backgroundPicture; }

public slots:
    void setGameListBackgroundImage(QString pmString);

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    QPixmap backgroundPicture;
};
