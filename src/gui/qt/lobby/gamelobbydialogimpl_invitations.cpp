// Invitations to invite-only games, game-name reports and the administrators' actions.
#include "gui/qt/lobby/gamelobbydialogimpl.h"

#include <QItemSelectionModel>
#include <QTextBrowser>

#include "gui/qt/dialogs/mymessagebox.h"
#include "gui/qt/dialogs/mymessagedialogimpl.h"
#include "gui/qt/lobby/lobbyrequests.h"
#include "gui/qt/lobby/lobbyroles.h"
#include "gui/qt/shell/session.h"
#include "ui_gameLobbyDialog.h"

namespace {

// Turns invitation reports into a question box or a coloured chat line, and sends the user's
// answers and the administrators' actions through the requests object. Texts shown as rich text
// take names from the escaped helpers, while askQuestion shows plain text and takes them from the
// plain ones; mixing the two would show escape codes or interpret a name as markup. Boxes run
// their own event loop, so reports can arrive while one is open. For that reason the invitation
// box is guarded by a flag, and the other actions fix their target id before they ask.
QString plainPlayerName(const std::shared_ptr<Session> &session, unsigned playerId)
{
    return session ? QString::fromStdString(session->getClientPlayerInfo(playerId).playerName) : QString();
}

QString plainGameName(const std::shared_ptr<Session> &session, unsigned gameId)
{
    return session ? QString::fromStdString(session->getClientGameInfo(gameId).name) : QString();
}

// Names and game names are chosen by other users: they reach rich text only escaped.
QString escapedPlayerName(const std::shared_ptr<Session> &session, unsigned playerId)
{
    return plainPlayerName(session, playerId).toHtmlEscaped();
}

QString escapedGameName(const std::shared_ptr<Session> &session, unsigned gameId)
{
    return plainGameName(session, gameId).toHtmlEscaped();
}

} // namespace

// playerId is filled in only when the nick list has a current row; otherwise nothing is sent.
void gameLobbyDialogImpl::invitePlayerToCurrentGame()
{
    unsigned playerId = 0;
    if (nickListCurrentPlayer(playerId))
        requests->invitePlayerToCurrentGame(playerId);
}

void gameLobbyDialogImpl::showInvitationDialog(unsigned gameId, unsigned playerIdFrom)
{
    // One box at a time. While it is up, another table's invitation is answered busy once:
    // a flood of invitations is not answered with a flood of refusals.
    if (inviteDialogIsCurrentlyShown) {
        // insert().second is true only the first time an id goes in. Two invitations to game 7
        // while the box is up therefore lead to one refusal.
        if (invitationsAnsweredBusy.insert(gameId).second)
            requests->rejectGameInvitation(gameId, denyGameInvitationBusy);
        return;
    }
    // A player on the ignore list gets the same busy answer as in the case above, and no box
    // opens.
    if (playerIsOnIgnoreList(playerIdFrom)) {
        requests->rejectGameInvitation(gameId, denyGameInvitationBusy);
        return;
    }
    // Must be set before exec(), whose event loop can deliver the next invitation and enter this
    // method again.
    inviteDialogIsCurrentlyShown = true;
    myMessageDialogImpl dialog(myConfig, this);
    const int result = dialog.exec(
        3,
        tr("You have been invited to the game <b>%1</b> by <b>%2</b>.<br>Would you like to join this game?")
            .arg(escapedGameName(mySession, gameId), escapedPlayerName(mySession, playerIdFrom)),
        tr("Tavolex - Info Message"), QPixmap(QStringLiteral(":/gfx/list_add_user_64.png")),
        QDialogButtonBox::Yes | QDialogButtonBox::No, false);
    // Any result other than 0 accepts the invitation.
    if (result != 0)
        requests->acceptGameInvitation(gameId);
    else
        requests->rejectGameInvitation(gameId, denyGameInvitationNo);
    inviteDialogIsCurrentlyShown = false;
    // Forgets the tables answered busy, so that each can get one busy answer again during the next
    // box.
    invitationsAnsweredBusy.clear();
}

void gameLobbyDialogImpl::chatInfoPlayerInvitation(unsigned gameId, unsigned playerIdWho, unsigned playerIdFrom)
{
    const QString colour = palette().color(QPalette::Current, QPalette::Link).name();
    // append() reads the text as HTML, so all three names come in escaped. The arg() call with
    // several arguments replaces them in one pass, so a "%2" inside a player's name is not taken
    // for a placeholder.
    ui->textBrowser_ChatDisplay->append(
        QStringLiteral("<span style='color:") + colour + QStringLiteral(";'>")
        + tr("%1 has been invited to %2 by %3.")
              .arg(escapedPlayerName(mySession, playerIdWho), escapedGameName(mySession, gameId),
                   escapedPlayerName(mySession, playerIdFrom))
        + QStringLiteral("</span>"));
}

// Only the busy and the no reason produce a line; any other reason adds nothing to the chat.
void gameLobbyDialogImpl::chatInfoPlayerRejectedInvitation(unsigned gameId, unsigned playerIdWho,
                                                           DenyGameInvitationReason reason)
{
    const QString who = escapedPlayerName(mySession, playerIdWho);
    const QString game = escapedGameName(mySession, gameId);
    if (reason == denyGameInvitationBusy)
        ui->textBrowser_ChatDisplay->append(QStringLiteral("<span style='color:red;'>")
                                            + tr("%1 cannot join %2 because he is busy.").arg(who, game)
                                            + QStringLiteral("</span>"));
    else if (reason == denyGameInvitationNo)
        ui->textBrowser_ChatDisplay->append(QStringLiteral("<span style='color:red;'>")
                                            + tr("%1 has rejected the invitation to %2.").arg(who, game)
                                            + QStringLiteral("</span>"));
}

// The questions quote a game or player name as it was given, so they show plain text.
bool gameLobbyDialogImpl::askQuestion(const QString &text)
{
    MyMessageBox box(QMessageBox::Question, tr("Tavolex - Question"), text, QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::NoButton);
    // Only Yes confirms; closing the box in another way counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

void gameLobbyDialogImpl::reportBadGameName()
{
    if (!gameListSelectionModel->hasSelection())
        return;
    // Read before the question, as the selection can change while the box is open. The request
    // then still names the game that the user was asked about.
    const unsigned gameId = selectedGameId();
    if (askQuestion(tr("Are you sure you want to report the game name:\n\"%1\" as inappropriate?")
                        .arg(plainGameName(mySession, gameId))))
        requests->reportBadGameName(gameId);
}

void gameLobbyDialogImpl::adminActionCloseGame()
{
    if (!gameListSelectionModel->hasSelection())
        return;
    // Fixed before the question, so a list update during the box cannot switch the game that gets
    // closed.
    const unsigned gameId = selectedGameId();
    if (askQuestion(tr("Are you sure you want to close the game:\n\"%1\"?").arg(plainGameName(mySession, gameId))))
        requests->adminActionCloseGame(gameId);
}

void gameLobbyDialogImpl::adminActionTotalKickBan()
{
    // Uses the selected row, unlike the nick list's menu, which goes by the current index.
    const QModelIndexList rows = nickListSelectionModel->selectedRows(0);
    if (rows.isEmpty())
        return;
    const unsigned playerId = rows.first().data(LobbyRole::Id).toUInt();
    if (askQuestion(tr("Are you sure you want to total kickban the player: \"%1\"?")
                        .arg(plainPlayerName(mySession, playerId))))
        requests->adminActionBanPlayer(playerId);
}
