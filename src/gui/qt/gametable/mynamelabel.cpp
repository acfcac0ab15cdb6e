/*
 * Shows a seat's name as plain text or as a link. setText applies the style first and then decides
 * by session, game type and kind of player; a link combines shortenedName for the visible part
 * with profileLinkTarget for the address.
 */
#include "gui/qt/gametable/mynamelabel.h"

#include <QColor>
#include <QUrl>

#include "engine/game.h"
#include "engine/playerinterface.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/gametable/seatlabelstyle.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"
#include "net/gameinfo.h"

const char *const MyNameLabel::ProfilePageAddress = "https://www.tavolex.net/redirect_user_profile.php";

MyNameLabel::MyNameLabel(QWidget *parent)
    : QLabel(parent)
{
}

QString MyNameLabel::shortenedName(const QString &name)
{
    // Lengths count UTF-16 units: 13 stay whole, while 14 become 10 and three dots, 13 again.
    if (name.size() <= MaxShownLength)
        return name;
    int cut = 10;
    // Never split a character that takes two UTF-16 units.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QStringLiteral("...");
}

QString MyNameLabel::profileLinkTarget(const QString &name) const
{
    QString query;
    std::shared_ptr<Session> session = myW ? myW->getSession() : nullptr;
    const GameInfo info = session ? session->getClientGameInfo(session->getClientCurrentGameId()) : GameInfo();
    if (session && info.data.gameType == 4) {
        // A ranking game links to the whole table.
        query = QStringLiteral("?tableview=1");
        if (std::shared_ptr<Game> game = session->getCurrentGame()) {
            // Numbers the active seats without gaps: if seats 0, 2 and 5 are active, the keys are
            // nick1, nick2 and nick3.
            int n = 1;
            for (const auto &seat : *game->getSeatsList()) {
                if (!seat->getMyActiveStatus())
                    continue;
                query += QStringLiteral("&nick%1=").arg(n++)
                         + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(seat->getMyName())));
            }
        }
        query += QStringLiteral("&table=")
                 + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(info.name)));
    } else {
        // Encoding keeps a name such as "A&B" in one parameter, as "A%26B", and leaves no quote
        // that could end the href attribute.
        query = QStringLiteral("?nick=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    }
    return QString::fromLatin1(ProfilePageAddress) + query;
}

void MyNameLabel::setText(const QString &text, bool dimmed, bool guest, bool computerPlayer)
{
    GameTableStyleReader *style = myW ? myW->getGameTableStyle() : nullptr;
    QString colourValue;
    if (style) {
        colourValue = style->getPlayerNickTextColor();
        setStyleSheet(seatLabelStyleSheet(style->font1String, style->playerNameLabelFontSize, colourValue, dimmed));
    }

    std::shared_ptr<Session> session = myW ? myW->getSession() : nullptr;
    if (!session) {
        QLabel::setText(text);
        return;
    }
    if (session->getGameType() != Session::GAME_TYPE_INTERNET || guest || computerPlayer || text.isEmpty()) {
        // Keeps Qt from reading markup in the name; it must be set on each such call, since an
        // earlier one may have left rich text.
        setTextFormat(Qt::PlainText);
        QLabel::setText(text);
        return;
    }

    // The name is shortened before it is escaped, so the cut can't fall inside an entity such as
    // "&amp;".
    setTextFormat(Qt::RichText);
    // Names come from other players: escape them before they go into markup.
    const QString shown = shortenedName(text).toHtmlEscaped();
    // Takes the full name, as the shortened one wouldn't identify the player.
    const QString target = profileLinkTarget(text);
    const QString colour = dimmed ? seatLabelDimmedColour(colourValue) : QLatin1Char('#') + colourValue;
    // One arg() call fills all three places in a single pass, so a "%26" in the target isn't
    // mistaken for a place marker.
    QLabel::setText(QStringLiteral("<a style='color: %1;' href='%2'>%3</a>").arg(colour, target, shown));
}
