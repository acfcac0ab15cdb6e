#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ProgramCopy;

// One copy's table at one moment: the hand number and the stack of every player who still
// has money.
struct TableView
{
    int hand = 0;
    QMap<QString, int> stacks;
    int total = 0;
};

// Reads the hand number and the ten seats' names and cash from the copy's table window.
std::optional<TableView> readTable(ProgramCopy &copy);

// The names at the ten seats of the copy's table, in seat order ("" for a free seat).
QStringList seatNames(ProgramCopy &copy);

// Plays for the copy when it is its turn (its buttons are actions, not pre-selections):
// all in when it can, else call or check.
void actIfOnTurn(ProgramCopy &copy);

// Checks or calls for the copy when it is its turn: every hand is shown down and money
// changes hands a little at a time, so a game outlasts the test.
void checkOrCallIfOnTurn(ProgramCopy &copy);

// Plays at the copies' tables (check or call on each one's turn, then `afterTurn` for that
// copy when given) until `done` holds; false once `timeoutMs` has passed or a copy has ended.
bool playOn(const QList<ProgramCopy *> &copies, const std::function<bool()> &done, int timeoutMs = 60000,
            const std::function<void(ProgramCopy &)> &afterTurn = {});

// The own action buttons of a table that has just dealt the flop and on which nobody has bet
// yet ("Flop", bets $0), once they carry texts: a pre-selection or the own turn.
struct FlopButtons
{
    int hand = 0;
    QString callCheck;
    QString betRaise;
    // Nothing to call in that moment: the buttons offer a check and a bet, never the call or
    // raise of the pre-flop bet.
    bool offerCheckAndBet() const;
    QString describe() const;
};

// The copy's buttons when its table is in that moment, else nothing.
std::optional<FlopButtons> readFlopButtons(ProgramCopy &copy);

// Plays for the copy when it is its turn: check or call before and on the flop, so that every
// hand sees a flop on which nobody bets, and all in from the turn on, so that the game ends
// soon.
void checkToTheTurnThenAllIn(ProgramCopy &copy);

// Plays on at the copies' tables (check to the turn, then all in) until each copy's log pane
// shows something, or the time is up; the first text each pane showed, by copy.
QMap<ProgramCopy *, QString> firstLogPanes(const QList<ProgramCopy *> &copies, int timeoutMs);

// What the copy's own log pane tells it did first after the flop of that hand ("Jonas checks."),
// empty while it tells nothing.
QString firstActionAfterFlop(ProgramCopy &copy, int hand);

// The text a person reads in a label that may hold markup (an internet table links the
// players' names to their profiles): tags dropped, entities read.
QString plainText(const QString &label);

// "name=stack name=stack ..." in name order, for messages and comparisons.
QString describe(const QMap<QString, int> &stacks);
