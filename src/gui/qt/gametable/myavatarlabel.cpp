/*
 * Draws a seat's avatar and runs the actions a user can take on the player sitting there. The
 * window myW is the hub: session, configuration, style and the labels of the other seats are
 * reached through it, and many methods return early while it is unset. The context menu finds its
 * player by seat index through mySeat, while notes, ratings and the ignore list are keyed by nick
 * in the configuration and read again on each lookup. A change is written to the configuration
 * first; after that the seat markers, the stars or the chat are refreshed.
 */
#include "gui/qt/gametable/myavatarlabel.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <iterator>
#include <list>
#include <string>

#include "core/configfile.h"
#include "engine/game.h"
#include "engine/playerinterface.h"
#include "gui/qt/chat/chattools.h"
#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"

namespace {

const QString TipSeparator = QStringLiteral("(!#$%)");

QString fromUtf8(const std::string &s)
{
    return QString::fromUtf8(s.c_str());
}

// One entry of "PlayerTooltips", split into its fields.
struct TipEntry
{
    QString nick;
    QString note;
    QString rating;
    bool wellFormed = false;
};

// Splits first and decodes afterwards, so a separator that belongs to a note cannot be taken for a
// field border. "ann(!#$%)nice(!#$%)3(!#$%)" gives four fields: "ann", "nice", "3" and an empty
// one after the last separator. Fields past the third are ignored.
TipEntry parseTipEntry(const std::string &stored)
{
    TipEntry entry;
    const QStringList fields = fromUtf8(stored).split(TipSeparator, Qt::KeepEmptyParts);
    // A hand-edited entry without a rating field belongs to nobody.
    if (fields.size() < 3)
        return entry;
    entry.nick = MyAvatarLabel::decodeTipField(fields[0]);
    entry.note = MyAvatarLabel::decodeTipField(fields[1]);
    entry.rating = fields[2];
    entry.wellFormed = true;
    return entry;
}

// The rating goes in unencoded: it is either a number or a field that came out of the split, so it
// cannot contain the separator.
std::string formatTipEntry(const QString &nick, const QString &note, const QString &rating)
{
    return (MyAvatarLabel::encodeTipField(nick) + TipSeparator + MyAvatarLabel::encodeTipField(note) + TipSeparator
            + rating + TipSeparator)
        .toUtf8()
        .toStdString();
}

// A note is the user's own plain text: shown as typed, line breaks kept, never as markup.
QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return QString();
    // The paragraph tag makes Qt treat the tooltip as rich text, which is why the note has to be
    // escaped: "<b>" typed by the user shows as those three characters. The pre-wrap style keeps
    // the line breaks that rich text would otherwise fold into spaces.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

MyAvatarLabel::MyAvatarLabel(QWidget *parent)
    : QLabel(parent)
{
    // The menu has no parent, so the destructor must delete it. The actions are its children and
    // go with it.
    contextMenu = new QMenu;
    struct Entry
    {
        const char *text;
        const char *icon;
        void (MyAvatarLabel::*slot)();
    };
    // The rows must stand in the order of the MenuEntry enum, because the loop index becomes the
    // index in menuActions that prepareContextMenu uses. The texts are only marked for translation
    // here; tr() looks them up in the loop.
    const Entry entries[MenuEntryCount] = {
        {QT_TR_NOOP("Add/Edit/Remove tooltip"), ":/gfx/user_properties.png", &MyAvatarLabel::startEditTip},
        {QT_TR_NOOP("Start vote to kick this player"), ":/gfx/list_remove_user.png",
         &MyAvatarLabel::sendTriggerVoteOnKickSignal},
        {QT_TR_NOOP("Ignore Player"), ":/gfx/im-ban-user.png", &MyAvatarLabel::putPlayerOnIgnoreList},
        {QT_TR_NOOP("Unignore Player"), ":/gfx/dialog_ok_apply.png", &MyAvatarLabel::removePlayerFromIgnoreList},
        {QT_TR_NOOP("Report inappropriate avatar"), ":/gfx/emblem-important.png", &MyAvatarLabel::reportBadAvatar},
    };
    for (int i = 0; i < MenuEntryCount; ++i) {
        menuActions[i] = new QAction(QIcon(QString::fromLatin1(entries[i].icon)), tr(entries[i].text), contextMenu);
        contextMenu->addAction(menuActions[i]);
        connect(menuActions[i], &QAction::triggered, this, entries[i].slot);
    }
}

MyAvatarLabel::~MyAvatarLabel()
{
    delete contextMenu;
}

// Adds one '%' to each run: "(!#$%)" becomes "(!#$%%)" and "(!#$%%)" becomes "(!#$%%%)". An
// encoded run therefore has at least two '%' and differs from the separator, which has exactly
// one.
QString MyAvatarLabel::encodeTipField(const QString &text)
{
    static const QRegularExpression run(QStringLiteral("\\(!#\\$(%+)\\)"));
    QString encoded = text;
    return encoded.replace(run, QStringLiteral("(!#$\\1%)"));
}

// The inverse of encodeTipField: "(!#$%%)" turns back into "(!#$%)". The pattern asks for at least
// two '%', so a run with a single one is left alone.
QString MyAvatarLabel::decodeTipField(const QString &text)
{
    static const QRegularExpression run(QStringLiteral("\\(!#\\$%(%+)\\)"));
    QString decoded = text;
    return decoded.replace(run, QStringLiteral("(!#$\\1)"));
}

// Treats myId as a position in the current game's seat list. The result is null without a window,
// session, game or list, or when the index is out of range, so callers have to test it. The bounds
// check comes before the iterator moves, as advancing past the end would be undefined.
std::shared_ptr<PlayerInterface> MyAvatarLabel::mySeat() const
{
    if (!myW)
        return nullptr;
    std::shared_ptr<Session> session = myW->getSession();
    std::shared_ptr<Game> game = session ? session->getCurrentGame() : nullptr;
    PlayerList seats = game ? game->getSeatsList() : nullptr;
    if (!seats || myId < 0 || myId >= static_cast<int>(seats->size()))
        return nullptr;
    auto seat = seats->begin();
    std::advance(seat, myId);
    return *seat;
}

// ---------------------------------------------------------------------------------------
// Pictures and painting.

void MyAvatarLabel::setPixmap(const QPixmap &picture, bool newTransparent)
{
    // The picture stays in avatarPicture and is not passed to QLabel; paintEvent draws it from
    // there. Scaling ignores the aspect ratio, so a picture that isn't null always fills 50 by 50
    // pixels.
    avatarPicture = picture.isNull() ? QPixmap()
                                     : picture.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    transparent = newTransparent;
    update();
}

void MyAvatarLabel::setPixmapAndCountry(const QPixmap &picture, QString country, int seatPlace, bool newTransparent)
{
    avatarPicture = picture.isNull() ? QPixmap()
                                     : picture.scaled(50, 50, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The flag is painted into the stored picture itself, so a change of this setting shows only
    // after the next call. The null check on the picture matters because a QPainter cannot open a
    // null pixmap.
    const bool showFlag = myW && myW->getConfig()->readConfigInt("ShowCountryFlagInAvatar");
    if (showFlag && !country.isEmpty() && !avatarPicture.isNull()) {
        const QPixmap flag(country);
        if (!flag.isNull()) {
            // The seats of the top row carry the flag in the lower right corner, the others in
            // the upper right.
            const bool topRow = seatPlace >= 3 && seatPlace <= 7;
            QPainter painter(&avatarPicture);
            // The offsets rest on the fixed size of 50. A flag of 16 by 11 pixels lands at (34,
            // 39) for seat 5 and at (34, 0) for seat 1.
            painter.drawPixmap(50 - flag.width(), topRow ? 50 - flag.height() : 0, flag);
        }
    }
    transparent = newTransparent;
    update();
}

// Replaces QLabel's painting completely. The opacity is set before anything is drawn, so on a
// transparent label the response-time dot is faded along with the picture.
void MyAvatarLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(transparent ? 0.4 : 1.0);
    if (!myW)
        return;
    ConfigFile *config = myW->getConfig();
    std::shared_ptr<Session> session = myW->getSession();
    const QString nick = session ? fromUtf8(session->getClientPlayerInfo(myUniqueId).playerName) : QString();
    // The nick is looked up through myUniqueId, not through the seat list. An empty nick is never
    // treated as ignored, so the picture is drawn when there is no session.
    const bool ignored = !nick.isEmpty() && playerIsOnIgnoreList(nick);
    if (!ignored || config->readConfigInt("DontHideAvatarsOfIgnored"))
        painter.drawPixmap(0, 0, avatarPicture);

    if (config->readConfigInt("ShowPingStateInAvatar") && session && session->isNetworkClientRunning()
        && myId == 0) {
        // White remains while avgPing still has its initial -1, before the first refreshPing. The
        // limits are inclusive: 1000 is green, 1001 yellow, 2000 yellow and 2001 red.
        QColor colour(QStringLiteral("white"));
        if (avgPing >= 0 && avgPing <= 1000)
            colour = QColor(QStringLiteral("green"));
        else if (avgPing >= 1001 && avgPing <= 2000)
            colour = QColor(QStringLiteral("yellow"));
        else if (avgPing >= 2001)
            colour = QColor(QStringLiteral("red"));
        painter.setBrush(colour);
        painter.setPen(colour.darker(200));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRect(1, 39, 10, 10));
    }
}

void MyAvatarLabel::refreshPing(unsigned minimum, unsigned average, unsigned maximum)
{
    // The client reports milliseconds; a value beyond int's range is no answer at all.
    const auto toInt = [](unsigned v) { return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v); };
    minPing = toInt(minimum);
    avgPing = toInt(average);
    maxPing = toInt(maximum);
    update();
    // The tooltip is set on both paths, so old times disappear once the setting is switched off.
    if (myW && myW->getConfig()->readConfigInt("ShowPingStateInAvatar")) {
        setToolTip(QStringLiteral("<b>") + tr("Server response times") + QStringLiteral("</b>")
                   + QStringLiteral("<br>") + tr("Average: ") + QString::number(avgPing) + tr("ms")
                   + QStringLiteral("<br>") + tr("Minimum: ") + QString::number(minPing) + tr("ms")
                   + QStringLiteral("<br>") + tr("Maximum: ") + QString::number(maxPing) + tr("ms"));
    } else {
        setToolTip(QString());
    }
}

// ---------------------------------------------------------------------------------------
// Context menu.

bool MyAvatarLabel::prepareContextMenu()
{
    if (!myW)
        return false;
    std::shared_ptr<Session> session = myW->getSession();
    if (!session || !session->isNetworkClientRunning())
        return false;
    std::shared_ptr<Game> game = session->getCurrentGame();
    PlayerList seats = game ? game->getSeatsList() : nullptr;
    // The front seat is the user's own; once it is no longer active, no menu is offered for the
    // other seats either.
    if (!seats || seats->empty() || !seats->front()->getMyActiveStatus())
        return false;

    const int activeSeats = static_cast<int>(
        std::count_if(seats->begin(), seats->end(), [](const auto &seat) { return seat->getMyActiveStatus(); }));
    const GameInfo info = session->getClientGameInfo(session->getClientCurrentGameId());
    // All four conditions must hold. With two active seats the entry is disabled, with three it
    // can be enabled, provided that no vote is running, the game is not a ranking game and the
    // user is not a guest.
    menuActions[menuVoteKick]->setEnabled(activeSeats >= 3 && !voteRunning
                                          && info.data.gameType != gameTypeRanking && !myW->isGuestMode());

    // The actions live as long as the label and keep their state between openings. They are reset
    // here, and the checks below then change only what differs from this starting point.
    menuActions[menuIgnore]->setEnabled(true);
    menuActions[menuUnignore]->setEnabled(false);
    menuActions[menuEditTip]->setEnabled(true);

    std::shared_ptr<PlayerInterface> seat = mySeat();
    if (!seat)
        return false;
    if (myId == 0)
        menuActions[menuEditTip]->setEnabled(false);
    if (session->getGameType() == Session::GAME_TYPE_NETWORK)
        menuActions[menuEditTip]->setEnabled(false);
    if (session->getClientPlayerInfo(seat->getMyUniqueID()).isGuest) {
        menuActions[menuIgnore]->setEnabled(false);
        menuActions[menuEditTip]->setEnabled(false);
    }
    // This entry is hidden, not greyed out, when it does not apply: outside internet games, or
    // when the player has no avatar.
    menuActions[menuReportAvatar]->setVisible(session->getGameType() == Session::GAME_TYPE_INTERNET
                                              && !seat->getMyAvatar().empty());
    // Comes after the guest check on purpose of order: a guest who is already on the list can
    // still be taken off it, while "Ignore Player" stays disabled.
    if (playerIsOnIgnoreList(fromUtf8(seat->getMyName()))) {
        menuActions[menuUnignore]->setEnabled(true);
        menuActions[menuIgnore]->setEnabled(false);
    }

    // The last word lies with the seat: no menu for the user's own seat, for a computer player, or
    // for someone who is neither active nor staying at the table. The switch set by
    // setEnabledContextMenu overrides all of that when it is off.
    return contextMenuEnabled && myId != 0 && seat->getMyType() != playerTypeComputer
           && (seat->getMyActiveStatus() || seat->getMyStayOnTableStatus());
}

void MyAvatarLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (prepareContextMenu())
        contextMenu->popup(event->globalPos());
}

// Opens the menu with the entry states it has at the moment. A caller that wants current ones must
// run prepareContextMenu before.
void MyAvatarLabel::showContextMenu(const QPoint &pos)
{
    contextMenu->popup(pos);
}

// Holds only until the next prepareContextMenu, which works out this entry's state anew.
void MyAvatarLabel::setVoteOnKickContextMenuEnabled(bool enabled)
{
    menuActions[menuVoteKick]->setEnabled(enabled);
}

void MyAvatarLabel::sendTriggerVoteOnKickSignal()
{
    if (myW)
        myW->triggerVoteOnKick(myId);
}

// ---------------------------------------------------------------------------------------
// Notes and ratings.

QString MyAvatarLabel::getPlayerTip(const QString &nick) const
{
    if (!myW)
        return QString();
    for (const std::string &stored : myW->getConfig()->readConfigStringList("PlayerTooltips")) {
        const TipEntry entry = parseTipEntry(stored);
        if (entry.wellFormed && entry.nick == nick)
            return entry.note;
    }
    return QString();
}

int MyAvatarLabel::getPlayerRating(const QString &nick) const
{
    if (!myW)
        return 0;
    for (const std::string &stored : myW->getConfig()->readConfigStringList("PlayerTooltips")) {
        const TipEntry entry = parseTipEntry(stored);
        if (entry.wellFormed && entry.nick == nick) {
            bool ok = false;
            const int rating = entry.rating.toInt(&ok, 10);
            // Text that is not a number counts as no rating. A number is returned as stored,
            // without a range check; refreshStars does the capping.
            return ok ? rating : 0;
        }
    }
    return 0;
}

// Needs myW to be set, which its callers check. Null and empty differ here: a null QString keeps
// the stored value, while an empty note that is not null replaces it. If the nick occurs more than
// once, each of its entries is rewritten and none is dropped.
void MyAvatarLabel::storeTip(const QString &nick, const QString &note, const QString &rating)
{
    ConfigFile *config = myW->getConfig();
    std::list<std::string> updated;
    bool found = false;
    for (const std::string &stored : config->readConfigStringList("PlayerTooltips")) {
        const TipEntry entry = parseTipEntry(stored);
        if (entry.wellFormed && entry.nick == nick) {
            found = true;
            updated.push_back(formatTipEntry(nick, note.isNull() ? entry.note : note,
                                             rating.isNull() ? entry.rating : rating));
        } else {
            // Other entries stay exactly as stored, also those this program cannot read.
            updated.push_back(stored);
        }
    }
    // A new nick starts with an empty note or a rating of "0" for whichever part was not given, so
    // the entry always has its three fields.
    if (!found)
        updated.push_back(formatTipEntry(nick, note.isNull() ? QString() : note,
                                         rating.isNull() ? QStringLiteral("0") : rating));
    config->writeConfigStringList("PlayerTooltips", updated);
    config->writeBuffer();
}

// Takes the link that refreshStars builds: percent-encoded nick, a double quote, then the number
// of the star. The nick's own quotes are encoded as %22, so the first quote in the link is the
// border: a%22b"4 means the nick a"b with rating 4.
void MyAvatarLabel::setPlayerRating(QString link)
{
    if (!myW)
        return;
    const QStringList parts = link.split(QLatin1Char('"'), Qt::KeepEmptyParts);
    if (parts.size() < 2)
        return;
    const QString nick = QUrl::fromPercentEncoding(parts[0].toUtf8());
    bool ok = false;
    const int rating = parts[1].toInt(&ok, 10);
    // The stars themselves send 1 to 5; 0 is accepted as well and leaves all five stars empty.
    if (!ok || rating < 0 || rating > 5)
        return;
    // The null note tells storeTip to keep the one already stored.
    storeTip(nick, QString(), QString::number(rating));
    refreshStars();
}

void MyAvatarLabel::startEditTip()
{
    if (std::shared_ptr<PlayerInterface> seat = mySeat())
        openTipEditor(fromUtf8(seat->getMyName()));
}

void MyAvatarLabel::startChangePlayerTip(QString link)
{
    // The note markers link to the percent-encoded nick, so that any nick survives the link.
    openTipEditor(QUrl::fromPercentEncoding(link.toUtf8()));
}

void MyAvatarLabel::openTipEditor(const QString &nick)
{
    if (!myW)
        return;
    Ui::gameTable *ui = myW->ui.get();
    QTabWidget *tabs = ui->tabWidget_Left;
    // The editor goes to index 2, or to 3 when the kick page already holds index 2. If there are
    // fewer tabs, insertTab appends the page.
    const int index = tabs->widget(2) == ui->tab_Kick ? 3 : 2;
    // The title shows the nick; the nick itself is kept apart, since a style may add
    // accelerator marks to tab titles.
    tabs->insertTab(index, ui->tab_editTip, nick);
    tabs->setCurrentWidget(ui->tab_editTip);
    // The nick is kept in the window, not in this label, so setPlayerTip finds it whichever label
    // it is called on. It must be set before saving, because the tab title is not read back.
    myW->tipEditorNick = nick;
    ui->textEdit_tipInput->setPlainText(getPlayerTip(nick));
}

void MyAvatarLabel::setPlayerTip()
{
    if (!myW)
        return;
    Ui::gameTable *ui = myW->ui.get();
    QTabWidget *tabs = ui->tabWidget_Left;
    const int index = tabs->indexOf(ui->tab_editTip);
    // Nothing to save while the editor page is closed.
    if (index < 0)
        return;
    const QString nick = myW->tipEditorNick;
    // Without a nick there is no entry to write to; the page is still closed below. The null
    // rating keeps the stored stars.
    if (!nick.isEmpty())
        storeTip(nick, ui->textEdit_tipInput->toPlainText(), QString());
    // removeTab takes the page out of the tabs but does not delete it, so openTipEditor can insert
    // the same page again.
    tabs->removeTab(index);
    myW->tipEditorNick.clear();
    refreshTooltips();
}

void MyAvatarLabel::refreshTooltips()
{
    if (!myW)
        return;
    // All seats are cleared before any is filled, so a marker does not outlive a player who left
    // or a note that was emptied.
    for (int n = 0; n < gameTableImpl::SeatCount; ++n) {
        myW->seatTipLabels[n]->clear();
        myW->seatTipLabels[n]->setToolTip(QString());
        myW->seatAvatarLabels[n]->setToolTip(QString());
    }
    std::shared_ptr<Session> session = myW->getSession();
    std::shared_ptr<Game> game = session ? session->getCurrentGame() : nullptr;
    PlayerList seats = game ? game->getSeatsList() : nullptr;
    if (seats) {
        const QString colour = myW->getGameTableStyle()->getPlayerInfoHintTextColor();
        int position = 0;
        for (const std::shared_ptr<PlayerInterface> &seat : *seats) {
            const int i = position++;
            const int n = seat->getMyID();
            // Two numbers are in play: i is the place in the list and only serves to skip the
            // user's own seat, while n is the player's id and picks the labels. The range check on
            // n protects the label arrays.
            if (n < 0 || n >= gameTableImpl::SeatCount || i == 0)
                continue;
            if (!(seat->getMyActiveStatus() || seat->getMyStayOnTableStatus()) || seat->getMyType() == playerTypeComputer)
                continue;
            const QString nick = fromUtf8(seat->getMyName());
            const QString tip = getPlayerTip(nick);
            if (tip.isEmpty())
                continue;
            // The nick travels in the link percent-encoded. That also turns a single quote into
            // %27, so no nick can end the href attribute early.
            myW->seatTipLabels[n]->setText(
                QStringLiteral("<a style='text-decoration: none; color: #") + colour
                + QStringLiteral("; font-size: 14px; font-weight: bold; font-family:serif;' href='")
                + QString::fromLatin1(QUrl::toPercentEncoding(nick)) + QStringLiteral("'>i</a>"));
            myW->seatTipLabels[n]->show();
            myW->seatTipLabels[n]->setToolTip(plainToolTip(tip));
            myW->seatAvatarLabels[n]->setToolTip(plainToolTip(tip));
        }
    }
    // Stars depend on the same seats, so callers of this method need not refresh them separately.
    refreshStars();
}

void MyAvatarLabel::refreshStars()
{
    if (!myW)
        return;
    for (int i = 0; i < gameTableImpl::SeatCount; ++i)
        for (int k = 0; k < 5; ++k)
            myW->seatStarLabels[k][i]->clear();
    std::shared_ptr<Session> session = myW->getSession();
    std::shared_ptr<Game> game = session ? session->getCurrentGame() : nullptr;
    PlayerList seats = game ? game->getSeatsList() : nullptr;
    // A list can only come from a session, so session is not null once seats has passed the test.
    // In other game types the method ends here with the stars cleared.
    if (!seats || session->getGameType() != Session::GAME_TYPE_INTERNET)
        return;
    GameTableStyleReader *style = myW->getGameTableStyle();
    // This opening part is the same for all stars. It ends inside the href attribute, which the
    // loop below completes with the nick, a double quote and the star's number.
    const QString head = QStringLiteral("<a style='color: #") + style->getRatingStarsColor() + QStringLiteral("; ")
                         + style->font2String + QStringLiteral(" font-size: 7px; text-decoration: none;' href='");
    int position = 0;
    for (const std::shared_ptr<PlayerInterface> &seat : *seats) {
        const int i = position++;
        if (i == 0 || i >= gameTableImpl::SeatCount)
            continue;
        const QString nick = fromUtf8(seat->getMyName());
        if (session->getClientPlayerInfo(seat->getMyUniqueID()).isGuest || seat->getMyType() == playerTypeComputer
            || !seat->getMyStayOnTableStatus() || nick.isEmpty())
            continue;
        // Stored ratings above five (edited by hand) fill the five stars there are.
        const int rating = std::min(getPlayerRating(nick), 5);
        const QString linkName = QString::fromLatin1(QUrl::toPercentEncoding(nick));
        for (int k = 1; k <= 5; ++k) {
            // With a rating of 3, stars 1 to 3 are filled and 4 and 5 are outlines. Clicking star
            // k asks for rating k, whatever the present one is.
            const QString star = k <= rating ? QStringLiteral("&#9733;") : QStringLiteral("&#9734;");
            // The first index is the star, from 0, and the second the seat; the link carries k
            // from 1, as setPlayerRating expects it.
            myW->seatStarLabels[k - 1][i]->setText(head + linkName + QLatin1Char('"') + QString::number(k)
                                                   + QStringLiteral("'>") + star + QStringLiteral("</a>"));
            myW->seatStarLabels[k - 1][i]->show();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Ignore list and avatar report.

bool MyAvatarLabel::playerIsOnIgnoreList(QString playerName) const
{
    if (!myW)
        return false;
    for (const std::string &nick : myW->getConfig()->readConfigStringList("PlayerIgnoreList"))
        if (fromUtf8(nick) == playerName)
            return true;
    return false;
}

// Only a result of 1 from the dialog counts as consent; with anything else the callers leave the
// list untouched.
bool MyAvatarLabel::askAboutIgnore(int messageId, const QString &text, const QString &picture)
{
    myMessageDialogImpl dialog(myW->getConfig(), this);
    return dialog.exec(messageId, text, tr("Tavolex - Question"), QPixmap(picture),
                       QDialogButtonBox::Yes | QDialogButtonBox::No, false)
           == 1;
}

void MyAvatarLabel::putPlayerOnIgnoreList()
{
    std::shared_ptr<PlayerInterface> seat = mySeat();
    if (!seat || !myW)
        return;
    const QString nick = fromUtf8(seat->getMyName());
    // Keeps a nick from being listed twice.
    if (playerIsOnIgnoreList(nick))
        return;
    if (!askAboutIgnore(4,
                        tr("You will no longer receive chat messages or game invitations from this user.<br>Do you "
                           "really want to put player <b>%1</b> on ignore list?")
                            .arg(nick.toHtmlEscaped()),
                        QStringLiteral(":/gfx/im-ban-user_64.png")))
        return;
    ConfigFile *config = myW->getConfig();
    // The list is read after the dialog has closed, so the new nick is added to the list as it
    // stands then, not as it was when the question came up.
    std::list<std::string> list = config->readConfigStringList("PlayerIgnoreList");
    list.push_back(nick.toUtf8().toStdString());
    config->writeConfigStringList("PlayerIgnoreList", list);
    config->writeBuffer();
    // The chat can be missing; when there is one, it is told after the list has been written.
    if (myW->getChat())
        myW->getChat()->refreshIgnoreList();
}

void MyAvatarLabel::removePlayerFromIgnoreList()
{
    std::shared_ptr<PlayerInterface> seat = mySeat();
    if (!seat || !myW)
        return;
    const QString nick = fromUtf8(seat->getMyName());
    if (!playerIsOnIgnoreList(nick))
        return;
    if (!askAboutIgnore(12,
                        tr("You will receive chat messages and game invitations from this user again!<br>Do you "
                           "really want to remove player <b>%1</b> from your ignore list?")
                            .arg(nick.toHtmlEscaped()),
                        QStringLiteral(":/gfx/dialog_ok_apply.png")))
        return;
    ConfigFile *config = myW->getConfig();
    std::list<std::string> list = config->readConfigStringList("PlayerIgnoreList");
    // Removes every entry equal to the nick, so duplicates in the stored list go as well.
    list.remove_if([&nick](const std::string &entry) { return fromUtf8(entry) == nick; });
    config->writeConfigStringList("PlayerIgnoreList", list);
    config->writeBuffer();
    if (myW->getChat())
        myW->getChat()->refreshIgnoreList();
}

void MyAvatarLabel::reportBadAvatar()
{
    // The shared pointer keeps the player object alive while the question is open, even if the
    // game drops the seat meanwhile.
    std::shared_ptr<PlayerInterface> seat = mySeat();
    if (!seat || !myW)
        return;
    const QString avatar = fromUtf8(seat->getMyAvatar());
    if (avatar.isEmpty())
        return;
    const QString nick = fromUtf8(seat->getMyName());
    MyMessageBox question(QMessageBox::Question, tr("Tavolex - Question"),
                          tr("Are you sure you want to report the avatar of \"%1\" as inappropriate?").arg(nick),
                          QMessageBox::Yes | QMessageBox::No, this);
    // The nick is another person's text: shown as typed, never as markup.
    question.setTextFormat(Qt::PlainText);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The session is fetched only after the answer, since it may have ended by then. The avatar is
    // named by its file name up to the first dot: "/avatars/ab12.png" is reported as "ab12".
    if (std::shared_ptr<Session> session = myW->getSession())
        session->reportBadAvatar(seat->getMyUniqueID(), QFileInfo(avatar).baseName().toUtf8().toStdString());
}
