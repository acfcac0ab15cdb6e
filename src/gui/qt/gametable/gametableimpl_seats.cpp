/*
 * Copies the state of the running game into the widgets of the table window: names, avatars,
 * pucks, bets, cash, actions, seat frames, and the round and pot texts. The refresh methods ask
 * for the current game or hand on every call instead of keeping a copy. The widgets of the seats
 * lie in arrays indexed by seat, and seat 0 is the user's own, with extra handling for controls
 * and cards. Names, avatars and cash share getCurrentSeatState() to choose how a seat is drawn; it
 * can also reactivate a player, so it is no pure query. refreshAll() and refreshChangePlayer()
 * chain the single refreshes.
 */
#include "gui/qt/gametable/gametableimpl.h"

#include <QFile>

#include "core/configfile.h"
#include "engine/boardinterface.h"
#include "engine/game.h"
#include "engine/handinterface.h"
#include "engine/playerinterface.h"
#include "gui/qt/gametable/gametableimpl_p.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"

namespace {

// The sound of each PlayerAction, none first.
const char *const ActionSoundNames[7] = {"", "fold", "check", "call", "bet", "raise", "allin"};

} // namespace

// ---------------------------------------------------------------------------------------
// Seats.

gameTableImpl::SeatState gameTableImpl::getCurrentSeatState(std::shared_ptr<PlayerInterface> player)
{
    // Shared by both paths below that treat the player as active. Someone whose session is gone
    // still counts as active while his action is anything but none or fold: after a call or an
    // all-in he still has a stake in the hand. With none or fold the seat becomes disconnected.
    auto activeState = [&player] {
        if (player->isSessionActive())
            return seatStateActive;
        const int action = player->getMyAction();
        return (action == playerActionNone || action == playerActionFold) ? seatStateDisconnected : seatStateActive;
    };
    if (player->getMyActiveStatus())
        return activeState();
    // An inactive player with cash and a non-zero unique ID is switched back to active here, so
    // asking for the state writes to the player. With cash 500 and ID 7 the flag is set and the
    // seat reports active or disconnected; with cash 0 the checks below decide. Code that reads
    // the active status afterwards works with the changed flag.
    if (player->getMyCash() >= 1 && player->getMyUniqueID() != 0) {
        player->setMyActiveStatus(true);
        return activeState();
    }
    if (!player->getMyStayOnTableStatus())
        return seatStateEmpty;
    // Staying on the table without taking part exists only in internet and network games. In a
    // local game, or with no session at all, the seat counts as empty.
    std::shared_ptr<Session> session = getSession();
    const int type = session ? session->getGameType() : Session::GAME_TYPE_NONE;
    return (type == Session::GAME_TYPE_INTERNET || type == Session::GAME_TYPE_NETWORK) ? seatStateStayOnTable
                                                                                       : seatStateEmpty;
}

// Writes each seat's name according to its state. Disconnected and staying players keep their name
// but pass true as the second argument, which sets them apart from active ones; an empty seat
// loses its text and all marks, so nothing remains of a player who left.
void gameTableImpl::refreshPlayerName()
{
    std::shared_ptr<Game> game = currentGame();
    std::shared_ptr<Session> session = getSession();
    if (game) {
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            const bool guest = session->getClientPlayerInfo(seat->getMyUniqueID()).isGuest;
            const bool computer = seat->getMyType() == playerTypeComputer;
            const QString name = fromUtf8(seat->getMyName());
            switch (getCurrentSeatState(seat)) {
            case seatStateActive:
                seatNameLabels[n]->setText(name, false, guest, computer);
                break;
            case seatStateDisconnected:
            case seatStateStayOnTable:
                seatNameLabels[n]->setText(name, true, guest, computer);
                break;
            case seatStateEmpty:
                seatNameLabels[n]->setText(QString(), false, false, false);
                break;
            }
        }
    }
    // Outside the game check on purpose of the flow: the tooltips are refreshed even when no game
    // is running.
    ui->label_Avatar0->refreshTooltips();
}

// Only two lower-case letters name an embedded flag; anything else a peer sends names none.
static QString flagPathFor(const std::string &countryCode)
{
    // Lowering the code first lets "DE" pass as "de".
    const QString code = QString::fromStdString(countryCode).toLower();
    // isLower() also accepts letters beyond ASCII, such as an accented e, so the bound at 'z' is
    // needed to leave just a to z. This keeps dots and slashes out of the resource path: "de"
    // gives :/cflags/cflags/de.png, while "d1" or ".." gives an empty string.
    if (code.size() != 2 || !code.at(0).isLower() || !code.at(1).isLower() || code.at(0).unicode() > 'z'
        || code.at(1).unicode() > 'z')
        return QString();
    return QStringLiteral(":/cflags/cflags/%1.png").arg(code);
}

// Sets picture, flag and unique ID of each seat's avatar label. The ID is set before the picture
// and for empty seats too, so a label does not keep the ID of an earlier player.
void gameTableImpl::refreshPlayerAvatar()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    std::shared_ptr<Session> session = getSession();
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    int seatCount = 0;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        const int n = seatCount++;
        MyAvatarLabel *label = seatAvatarLabels[n];
        label->setMyUniqueId(seat->getMyUniqueID());
        const QString flag = flagPathFor(session->getClientPlayerInfo(seat->getMyUniqueID()).countryCode);
        const QString avatarFile = fromUtf8(seat->getMyAvatar());
        // The avatar path may be empty or name a file that is gone by now; either way the default
        // picture of the current table style takes its place.
        const QPixmap picture = (!avatarFile.isEmpty() && QFile::exists(avatarFile))
                                    ? loadPixmap(avatarFile)
                                    : loadPixmap(myGameTableStyle->getDefaultAvatar());
        switch (getCurrentSeatState(seat)) {
        case seatStateActive:
            label->setPixmapAndCountry(picture, flag, n, false);
            break;
        case seatStateDisconnected:
        case seatStateStayOnTable:
            label->setPixmapAndCountry(picture, flag, n, true);
            break;
        case seatStateEmpty:
            label->setPixmap(blank, false);
            break;
        }
    }
}

// Changes the picture of one player during a game. The label is updated at once, and the path is
// stored in the player so that a later refreshPlayerAvatar() arrives at the same picture. An ID
// that belongs to no player in the game changes nothing.
void gameTableImpl::setPlayerAvatar(int myUniqueID, QString myAvatar)
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    std::shared_ptr<PlayerInterface> player = game->getPlayerByUniqueId(static_cast<unsigned>(myUniqueID));
    if (!player)
        return;
    MyAvatarLabel *label = seatAvatarLabels[player->getMyID()];
    if (QFile::exists(myAvatar)) {
        label->setPixmap(loadPixmap(myAvatar), false);
        player->setMyAvatar(myAvatar.toStdString());
    } else {
        label->setPixmap(loadPixmap(myGameTableStyle->getDefaultAvatar()), false);
        // An empty path makes refreshPlayerAvatar() choose the default picture as well.
        player->setMyAvatar(std::string());
    }
}

// Places the dealer and blind pucks. Every seat's label gets a pixmap on each call, blank if need
// be, which removes the puck from the seat that held it in the previous hand.
void gameTableImpl::refreshButton()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    const QPixmap dealer = loadPixmap(myGameTableStyle->getDealerPuck());
    const QPixmap smallBlind = loadPixmap(myGameTableStyle->getSmallBlindPuck());
    const QPixmap bigBlind = loadPixmap(myGameTableStyle->getBigBlindPuck());
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));
    // Counts active players, not seats: a table that started with ten switches to the two-player
    // display once fewer than three are active.
    const bool headsUp = game->getActivePlayerList()->size() < 3;
    const bool showBlinds = myConfig->readConfigInt("ShowBlindButtons") != 0;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        QLabel *label = seatButtonLabels[seat->getMyID()];
        const int button = seat->getMyButton();
        if (!seat->getMyActiveStatus())
            label->setPixmap(blank);
        else if (headsUp) {
            // With two players the small blind is also the dealer, so the dealer puck goes to the
            // small blind's seat. It is shown even when ShowBlindButtons is off, since that
            // setting covers only the blind pucks.
            if (button == buttonBigBlind)
                label->setPixmap(showBlinds ? bigBlind : blank);
            else if (button == buttonSmallBlind)
                label->setPixmap(dealer);
            else
                label->setPixmap(blank);
        } else {
            if (button == buttonDealer)
                label->setPixmap(dealer);
            else if (button == buttonSmallBlind)
                label->setPixmap(showBlinds ? smallBlind : blank);
            else if (button == buttonBigBlind)
                label->setPixmap(showBlinds ? bigBlind : blank);
            else
                label->setPixmap(blank);
        }
    }
}

// Shows or hides the user's action controls as a group; refreshGroupbox() calls it for seat 0.
void gameTableImpl::showOwnControls(bool show)
{
    if (show) {
        // The order of actionControls matters: entries 0 to 5 are shown without condition, 6 to 8
        // depend on the ShowPotPercentButtons setting. A control inserted in the middle would
        // shift that border.
        for (int i = 0; i < 6; ++i)
            actionControls[i]->show();
        const bool showPot = myConfig->readConfigInt("ShowPotPercentButtons") != 0;
        for (int i = 6; i < 9; ++i)
            actionControls[i]->setVisible(showPot);
    } else {
        for (QWidget *control : actionControls)
            control->hide();
        emit ui->pixmapLabel_card0a->signalFastFlipCards(false);
        emit ui->pixmapLabel_card0b->signalFastFlipCards(false);
    }
}

// Works in two ways. With -1 for either argument, all seats are redrawn from the game; otherwise
// one seat is set to the given status without asking the game, so this also works when none is
// running.
void gameTableImpl::refreshGroupbox(int playerID, int status)
{
    if (playerID == -1 || status == -1) {
        std::shared_ptr<Game> game = currentGame();
        if (!game)
            return;
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            if (seat->getMyTurn()) {
                myGameTableStyle->setPlayerSeatActiveStyle(seatGroupBoxes[n]);
            } else {
                // Own controls follow the active status only while it is not the user's turn;
                // during his turn they are left as they are.
                if (n == 0)
                    showOwnControls(seat->getMyActiveStatus());
                myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[n]);
            }
        }
        return;
    }
    if (playerID < 0 || playerID >= SeatCount)
        return;
    // 0 hides and 1 shows the user's controls, both with the inactive frame. 2 sets the active
    // frame and 3 the inactive one, neither touching the controls. Other values are ignored.
    switch (status) {
    case 0:
        if (playerID == 0)
            showOwnControls(false);
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    case 1:
        if (playerID == 0)
            showOwnControls(true);
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    case 2:
        myGameTableStyle->setPlayerSeatActiveStyle(seatGroupBoxes[playerID]);
        break;
    case 3:
        myGameTableStyle->setPlayerSeatInactiveStyle(seatGroupBoxes[playerID]);
        break;
    default:
        break;
    }
}

void gameTableImpl::refreshSet()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        // A bet of 0 is shown as an empty label, and so is any bet of an inactive player.
        const int set = seat->getMySet();
        seatBetLabels[seat->getMyID()]->setText((!seat->getMyActiveStatus() || set == 0) ? QString() : moneyText(set));
    }
}

void gameTableImpl::refreshCash()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
        MyCashLabel *label = seatCashLabels[seat->getMyID()];
        switch (getCurrentSeatState(seat)) {
        case seatStateActive:
            label->setText(moneyText(seat->getMyCash()), false);
            break;
        case seatStateDisconnected:
            label->setText(moneyText(seat->getMyCash()), true);
            break;
        // Covers staying as well as empty seats: without an active part in the game no amount is
        // shown.
        default:
            label->setText(QString(), false);
            break;
        }
    }
}

// With -1 for either argument, all seats are redrawn silently from the game. Otherwise the given
// action is shown for one seat, with its sound if enabled, and a fold also removes the cards.
void gameTableImpl::refreshAction(int playerID, int playerAction)
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    const QPixmap blank = loadPixmap(appDataDir + QStringLiteral("gfx/gui/misc/1px.png"));

    if (playerID == -1 || playerAction == -1) {
        for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList()) {
            const int n = seat->getMyID();
            const int action = seat->getMyAction();
            if (action == playerActionNone || !seat->getMyActiveStatus())
                seatActionLabels[n]->setPixmap(blank);
            else
                seatActionLabels[n]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(action)));
            // Folded opponents lose their cards from view. The user's own cards are left alone
            // here; they fade out in the single-seat path below.
            if (action == playerActionFold && n != 0) {
                seatCardLabels[n][0]->setPixmap(blank, false);
                seatCardLabels[n][1]->setPixmap(blank, false);
            }
        }
        return;
    }
    if (playerID < 0 || playerID >= SeatCount)
        return;

    // Stays false when no seat has this ID, so the action is then shown as for an active player.
    bool inactive = false;
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        if (seat->getMyID() == playerID)
            inactive = !seat->getMyActiveStatus();

    // An action code outside the known ones shows nothing and plays nothing.
    const bool known = playerAction >= playerActionNone && playerAction <= playerActionAllIn;
    // This test also guards the lookup in ActionSoundNames below, which has one entry per known
    // action.
    if (!known || playerAction == playerActionNone || inactive) {
        seatActionLabels[playerID]->setPixmap(blank);
    } else {
        seatActionLabels[playerID]->setPixmap(loadPixmap(myGameTableStyle->getActionPic(playerAction)));
        if (myConfig->readConfigInt("PlayGameActions"))
            playSound(ActionSoundNames[playerAction], playerID);
    }
    if (playerAction == playerActionFold) {
        // The user's cards fade out, while those of an opponent vanish at once. This runs apart
        // from the picture above, so it also applies to an inactive player.
        if (playerID == 0) {
            seatCardLabels[0][0]->startFadeOut(10);
            seatCardLabels[0][1]->startFadeOut(10);
        } else {
            seatCardLabels[playerID][0]->setPixmap(blank, false);
            seatCardLabels[playerID][1]->setPixmap(blank, false);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Board and round.

void gameTableImpl::refreshGameLabels(int round)
{
    // The round text is set before the game is looked up, so it changes even without a running
    // game. The time after the river has no name and clears the label.
    switch (round) {
    case gameStatePreflop:
        ui->textLabel_handLabel->setText(pokerWords[wordPreflop]);
        break;
    case gameStateFlop:
        ui->textLabel_handLabel->setText(pokerWords[wordFlop]);
        break;
    case gameStateTurn:
        ui->textLabel_handLabel->setText(pokerWords[wordTurn]);
        break;
    case gameStateRiver:
        ui->textLabel_handLabel->setText(pokerWords[wordRiver]);
        break;
    case gameStatePostRiver:
        ui->textLabel_handLabel->setText(QString());
        break;
    default:
        ui->textLabel_handLabel->setText(QStringLiteral("!!! ERROR !!!"));
    }
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    // Between games and hands there may be no current hand; the hand number then keeps its last
    // value while the game number is still updated.
    if (std::shared_ptr<HandInterface> hand = game->getCurrentHand())
        ui->label_handNumberValue->setText(QString::number(hand->getMyID()));
    ui->label_gameNumberValue->setText(QString::number(game->getMyGameID()));
}

void gameTableImpl::refreshPot()
{
    std::shared_ptr<HandInterface> hand = currentHand();
    if (!hand)
        return;
    std::shared_ptr<BoardInterface> board = hand->getBoard();
    ui->textLabel_Sets->setText(moneyText(board->getSets()));
    ui->textLabel_Pot->setText(moneyText(board->getPot()));
}

// Brings bets, actions and cash up to date in one go. The actions pass through the single-seat
// path of refreshAction(), with each seat's own ID and action.
void gameTableImpl::refreshChangePlayer()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    refreshSet();
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        refreshAction(seat->getMyID(), seat->getMyAction());
    refreshCash();
}

void gameTableImpl::refreshAll()
{
    std::shared_ptr<Game> game = currentGame();
    if (!game)
        return;
    refreshSet();
    refreshButton();
    for (const std::shared_ptr<PlayerInterface> &seat : *game->getSeatsList())
        refreshAction(seat->getMyID(), seat->getMyAction());
    refreshCash();
    // Comes after refreshCash(), whose state query may have reactivated a player, so frames and
    // own controls are drawn from the updated active status.
    refreshGroupbox(-1, -1);
    refreshPlayerName();
    refreshPlayerAvatar();
}
