/*
 * Reads what a copy's table shows and plays its turns, entirely through text commands sent with
 * ProgramCopy::ask. The readers ask for several widgets in one command and split the answer at
 * '|', in the order asked. The playing functions press a button where one is shown as an action,
 * and playOn repeats that over all given copies until a condition holds. Since each question waits
 * for its answer, the copies are served one after another.
 */
#include "tableview.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

#include "programcopy.h"

std::optional<TableView> readTable(ProgramCopy &copy)
{
    QStringList widgets{QStringLiteral("label_handNumberValue")};
    for (int seat = 0; seat < 10; ++seat)
        widgets << QStringLiteral("label_PlayerName%1").arg(seat) << QStringLiteral("textLabel_Cash%1").arg(seat);
    const QStringList texts = copy.ask(QStringLiteral("texts ") + widgets.join(QLatin1Char(','))).split(QLatin1Char('|'));
    // A time-out gives an empty answer, which splits into one field instead of 21, and so no view
    // is made of it.
    if (texts.size() != widgets.size())
        return std::nullopt;
    TableView view;
    view.hand = texts[0].toInt();
    static const QRegularExpression notDigit(QStringLiteral("[^0-9]"));
    for (int seat = 0; seat < 10; ++seat) {
        // Field 0 is the hand, then name and cash alternate: seat 3 has its name in field 7 and
        // its cash in field 8.
        const QString name = plainText(texts[1 + 2 * seat]);
        // Keeps the digits alone, so "$1,980" becomes 1980 and an empty label 0.
        const int cash = QString(texts[2 + 2 * seat]).remove(notDigit).toInt();
        // Seats without a name or chips get no entry in stacks, yet any cash shown still counts in
        // the total.
        if (!name.isEmpty() && cash > 0)
            view.stacks[name] = cash;
        view.total += cash;
    }
    return view;
}

QStringList seatNames(ProgramCopy &copy)
{
    QStringList widgets;
    for (int seat = 0; seat < 10; ++seat)
        widgets << QStringLiteral("label_PlayerName%1").arg(seat);
    // The index in the list is the seat number. After a time-out the list holds a single empty
    // name, so callers should not count on ten entries.
    QStringList names = copy.ask(QStringLiteral("texts ") + widgets.join(QLatin1Char(','))).split(QLatin1Char('|'));
    for (QString &name : names)
        name = plainText(name);
    return names;
}

namespace {

// Presses the first of the buttons that the table shows, when it is an action and not a
// pre-selection for a later turn.
void pressFirstShown(ProgramCopy &copy, std::initializer_list<const char *> buttons)
{
    for (const char *button : buttons) {
        if (copy.ask(QStringLiteral("text ") + QLatin1String(button)).isEmpty())
            continue;
        // Anything but "0", a time-out included, leaves the button alone. The search ends here
        // either way: a shown pre-selection keeps the later buttons from being tried.
        if (copy.ask(QStringLiteral("checkable ") + QLatin1String(button)) == QLatin1String("0"))
            copy.ask(QStringLiteral("click ") + QLatin1String(button));
        return;
    }
}

} // namespace

void actIfOnTurn(ProgramCopy &copy)
{
    pressFirstShown(copy, {"pushButton_AllIn", "pushButton_CallCheck"});
}

void checkOrCallIfOnTurn(ProgramCopy &copy)
{
    pressFirstShown(copy, {"pushButton_CallCheck"});
}

bool playOn(const QList<ProgramCopy *> &copies, const std::function<bool()> &done, int timeoutMs,
            const std::function<void(ProgramCopy &)> &afterTurn)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        for (ProgramCopy *copy : copies) {
            // A copy that has ended can't act any more, so the wait is given up at once instead of
            // running to the deadline.
            if (!copy->running())
                return false;
            checkOrCallIfOnTurn(*copy);
            // Called for each copy in every round, whether or not it had a button to press.
            if (afterTurn)
                afterTurn(*copy);
        }
        pumpUntil([] { return false; }, 50);
    }
    return true;
}

bool FlopButtons::offerCheckAndBet() const
{
    // The answer carries a line break as a backslash and an n, which is what is compared here. An
    // empty bet button is accepted too; one that starts with "Raise" is not.
    return callCheck == QLatin1String("Check")
           && (betRaise.isEmpty() || betRaise.startsWith(QLatin1String("Bet\\n")));
}

QString FlopButtons::describe() const
{
    return QStringLiteral("hand %1: \"%2\" \"%3\"").arg(hand).arg(callCheck, betRaise);
}

std::optional<FlopButtons> readFlopButtons(ProgramCopy &copy)
{
    const QStringList texts = copy.ask(QStringLiteral("texts label_handNumberValue,textLabel_handLabel,textLabel_Sets,"
                                                      "pushButton_CallCheck,pushButton_BetRaise"))
                                  .split(QLatin1Char('|'));
    // Accepts only a flop on which nothing has been bet yet and a check or call button has text;
    // the bet button may be empty.
    if (texts.size() != 5 || texts[1] != QLatin1String("Flop") || texts[2] != QLatin1String("$0") || texts[3].isEmpty())
        return std::nullopt;
    FlopButtons buttons;
    buttons.hand = texts[0].toInt();
    buttons.callCheck = texts[3];
    buttons.betRaise = texts[4];
    return buttons;
}

void checkToTheTurnThenAllIn(ProgramCopy &copy)
{
    // The round's label may still be empty when the first hand's first turn comes.
    const QString round = copy.ask(QStringLiteral("text textLabel_handLabel"));
    // Any other label, an empty one included, leads to checking or calling.
    if (round == QLatin1String("Turn") || round == QLatin1String("River"))
        actIfOnTurn(copy);
    else
        checkOrCallIfOnTurn(copy);
}

QMap<ProgramCopy *, QString> firstLogPanes(const QList<ProgramCopy *> &copies, int timeoutMs)
{
    QMap<ProgramCopy *, QString> logs;
    pumpUntil(
        [&] {
            // The condition itself plays: each time pumpUntil tests it, every copy gets a chance
            // to act. A log is kept as it was when first found filled, and after a time-out the
            // copies without one are missing from the map.
            for (ProgramCopy *copy : copies) {
                checkToTheTurnThenAllIn(*copy);
                if (!logs.contains(copy))
                    if (const QString log = copy->ask(QStringLiteral("text textBrowser_Log")); !log.isEmpty())
                        logs[copy] = log;
            }
            return logs.size() == copies.size();
        },
        timeoutMs);
    return logs;
}

QString firstActionAfterFlop(ProgramCopy &copy, int hand)
{
    const QStringList lines = copy.ask(QStringLiteral("text textBrowser_Log")).split(QStringLiteral("\\n"));
    // The text before the number keeps hand 3 from matching the header of hand 13; likewise the
    // space after the name below keeps "Ben" from matching "Benny".
    const QString header = QStringLiteral(" | Hand: %1 ##").arg(hand);
    const QString own = copy.name() + QLatin1Char(' ');
    bool inHand = false, afterFlop = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("## Game: "))) {
            inHand = line.endsWith(header);
            afterFlop = false;
        } else if (inHand && line.startsWith(QLatin1String("--- "))) {
            // The next round's heading came before any line of this player, so he did nothing on
            // the flop. A new game header resets the search in the same way.
            if (afterFlop)
                return QString();
            afterFlop = line.startsWith(QLatin1String("--- Flop ---"));
        } else if (afterFlop && line.startsWith(own)) {
            return line;
        }
    }
    return QString();
}

QString plainText(const QString &label)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = label;
    // Tags go before the entities are decoded, so a name written "&lt;b&gt;" survives as "<b>".
    // "&amp;" comes last, or "&amp;lt;" would be decoded twice and end as "<".
    text.remove(tag);
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString describe(const QMap<QString, int> &stacks)
{
    QStringList parts;
    // QMap iterates in key order, so equal stacks give equal text, such as "Ada=1990 Ben=2010".
    for (auto it = stacks.begin(); it != stacks.end(); ++it)
        parts << it.key() + QLatin1Char('=') + QString::number(it.value());
    return parts.join(QLatin1Char(' '));
}

