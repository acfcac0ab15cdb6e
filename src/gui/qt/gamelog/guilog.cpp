#include "gui/qt/gamelog/guilog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <QTextStream>
#include <cstdio>

#include "core/configfile.h"
#include "engine/cardsvalue.h"
#include "engine/game.h"
#include "gui/qt/gametable/gametableimpl.h"
#include "gui/qt/shell/session.h"
#include "gui/qt/styles/gametablestylereader.h"

namespace {

QString span(const QString &colourValue, const QString &body)
{
    return QStringLiteral("<span style=\"color:#") + colourValue + QStringLiteral(";\">") + body
           + QStringLiteral("</span>");
}

// Names come from other players; they are shown as text, never as markup.
QString esc(const QString &name)
{
    return name.toHtmlEscaped();
}

} // namespace

guiLog::guiLog(gameTableImpl *table, ConfigFile *config)
    : QObject(nullptr)
    , myW(table)
    , myConfig(config)
{
    if (myW) {
        myW->setGuiLog(this);
        myStyle = myW->getGameTableStyle();
    }

    connect(this, &guiLog::signalLogPlayerActionMsg, this, &guiLog::logPlayerActionMsg);
    connect(this, &guiLog::signalLogNewGameHandMsg, this, &guiLog::logNewGameHandMsg);
    connect(this, &guiLog::signalLogNewBlindsSetsMsg, this, &guiLog::logNewBlindsSetsMsg);
    connect(this, &guiLog::signalLogPlayerWinsMsg, this, &guiLog::logPlayerWinsMsg);
    connect(this, &guiLog::signalLogPlayerSitsOut, this, &guiLog::logPlayerSitsOut);
    connect(this, &guiLog::signalLogDealBoardCardsMsg, this, &guiLog::logDealBoardCardsMsg);
    connect(this, &guiLog::signalLogFlipHoleCardsMsg, this, &guiLog::logFlipHoleCardsMsg);
    connect(this, &guiLog::signalLogPlayerLeftMsg, this, &guiLog::logPlayerLeftMsg);
    connect(this, &guiLog::signalLogPlayerJoinedMsg, this, &guiLog::logPlayerJoinedMsg);
    connect(this, &guiLog::signalLogSpectatorLeftMsg, this, &guiLog::logSpectatorLeftMsg);
    connect(this, &guiLog::signalLogSpectatorJoinedMsg, this, &guiLog::logSpectatorJoinedMsg);
    connect(this, &guiLog::signalLogNewGameAdminMsg, this, &guiLog::logNewGameAdminMsg);
    connect(this, &guiLog::signalLogPlayerWinGame, this, &guiLog::logPlayerWinGame);
    connect(this, &guiLog::signalFlushLogAtGame, this, &guiLog::flushLogAtGame);
    connect(this, &guiLog::signalFlushLogAtHand, this, &guiLog::flushLogAtHand);

    if (myConfig && myConfig->readConfigInt("LogOnOff"))
        removeOldLogFiles();
}

guiLog::~guiLog()
{
    delete htmlTarget;
    delete textTarget;
}

void guiLog::removeOldLogFiles()
{
    const QString logDir = QString::fromUtf8(myConfig->readConfigString("LogDir").c_str());
    QDir dir(logDir);
    if (logDir.isEmpty() || !dir.exists()) {
        std::fputs("Log directory doesn't exist. Cannot create log files", stdout);
        std::fflush(stdout);
        return;
    }
    const int storeDays = myConfig->readConfigInt("LogStoreDuration");
    // Only the program's own game-history databases are ever deleted.
    dir.setNameFilters(QStringList() << QStringLiteral("tavolex-log-*.tlg"));
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    const QDate today = QDate::currentDate();
    for (const QString &name : dir.entryList()) {
        QString dateText = name;
        dateText.remove(QStringLiteral("tavolex-log-"));
        dateText.remove(10, 14);
        const QDate started = QDate::fromString(dateText, Qt::ISODate);
        const qint64 days = started.isValid() ? started.daysTo(today) : 0;
        if (days > storeDays)
            QFile::remove(dir.absolutePath() + QLatin1Char('/') + name);
    }
}

void guiLog::setHtmlTarget(QFile *file)
{
    if (file != htmlTarget)
        delete htmlTarget;
    htmlTarget = file;
}

void guiLog::setTextTarget(QFile *file)
{
    if (file != textTarget)
        delete textTarget;
    textTarget = file;
}

void guiLog::appendLine(const QString &line)
{
    if (myW)
        myW->ui->textBrowser_Log->append(line);
}

QString guiLog::textColour() const
{
    return myStyle ? QString(myStyle->getChatLogTextColor()) : QString();
}

QString guiLog::mainPotColour() const
{
    return myStyle ? QString(myStyle->getLogWinnerMainPotColor()) : QString();
}

QString guiLog::sidePotColour() const
{
    return myStyle ? QString(myStyle->getLogWinnerSidePotColor()) : QString();
}

QString guiLog::sitsOutColour() const
{
    return myStyle ? QString(myStyle->getLogPlayerSitsOutColor()) : QString();
}

QString guiLog::adminColour() const
{
    return myStyle ? QString(myStyle->getLogNewGameAdminColor()) : QString();
}


QStringList guiLog::translateCardCode(int cardCode)
{
    static const char *const ranks[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "T", "J", "Q", "K", "A"};
    static const char *const suits[4] = {"<font size=+1><b>&diams;</b></font>", "<font size=+1><b>&hearts;</b></font>",
                                         "<font size=+1><b>&spades;</b></font>", "<font size=+1><b>&clubs;</b></font>"};
    const int rank = cardCode % 13;
    const int suit = cardCode / 13;
    QStringList result;
    result << QString::fromLatin1(rank >= 0 ? ranks[rank] : "ERROR");
    result << QString::fromLatin1(suit >= 0 && suit < 4 ? suits[suit] : "ERROR");
    return result;
}

QString guiLog::card(int code) const
{
    return translateCardCode(code).join(QString());
}

QString guiLog::handName(int cardsValueInt) const
{
    std::shared_ptr<Session> session = myW ? myW->getSession() : nullptr;
    std::shared_ptr<Game> game = session ? session->getCurrentGame() : nullptr;
    if (!game)
        return QString();
    return QString::fromUtf8(CardsValue::determineHandName(cardsValueInt, game->getActivePlayerList()).c_str());
}

void guiLog::logPlayerActionMsg(QString playerName, int action, int setValue)
{
    QString verb;
    switch (action) {
    case 1:
        verb = QStringLiteral(" folds.");
        break;
    case 2:
        verb = QStringLiteral(" checks.");
        break;
    case 3:
        verb = QStringLiteral(" calls ");
        break;
    case 4:
    case 5:
        verb = QStringLiteral(" bets ");
        break;
    case 6:
        verb = QStringLiteral(" is all in with ");
        break;
    default:
        verb = QStringLiteral("ERROR");
    }
    QString amount;
    if (action >= 3)
        amount = QStringLiteral("$") + QString::number(setValue) + QLatin1Char('.');
    appendLine(span(textColour(), esc(playerName) + verb + amount));
}

void guiLog::logNewGameHandMsg(int gameID, int handID)
{
    appendLine(QStringLiteral("<span style=\"color:#") + textColour()
               + QStringLiteral("; font-size:large; font-weight:bold\">## Game: ") + QString::number(gameID)
               + QStringLiteral(" | Hand: ") + QString::number(handID) + QStringLiteral(" ##</span>"));
}

void guiLog::logNewBlindsSetsMsg(int sbSet, int bbSet, QString sbName, QString bbName)
{
    const QString c = textColour();
    appendLine(span(c, esc(sbName) + QStringLiteral(" posts small blind ($") + QString::number(sbSet) + QLatin1Char(')')));
    appendLine(span(c, esc(bbName) + QStringLiteral(" posts big blind ($") + QString::number(bbSet) + QLatin1Char(')')));
}

void guiLog::logPlayerWinsMsg(QString playerName, int pot, bool main)
{
    if (main)
        appendLine(span(mainPotColour(),
                        esc(playerName) + QStringLiteral(" wins $") + QString::number(pot)));
    else
        appendLine(span(sidePotColour(),
                        esc(playerName) + QStringLiteral(" wins $") + QString::number(pot)
                            + QStringLiteral(" (side pot)")));
}

void guiLog::logPlayerSitsOut(QString playerName)
{
    appendLine(QStringLiteral("<i>")
               + span(sitsOutColour(), esc(playerName) + QStringLiteral(" sits out"))
               + QStringLiteral("</i>"));
}

void guiLog::logDealBoardCardsMsg(int roundID, int card1, int card2, int card3, int card4, int card5)
{
    QString roundName;
    QString cards = card(card1) + QLatin1Char(',') + card(card2) + QLatin1Char(',') + card(card3);
    switch (roundID) {
    case 1:
        roundName = QStringLiteral("Flop");
        break;
    case 2:
        roundName = QStringLiteral("Turn");
        cards += QLatin1Char(',') + card(card4);
        break;
    case 3:
        roundName = QStringLiteral("River");
        cards += QLatin1Char(',') + card(card4) + QLatin1Char(',') + card(card5);
        break;
    default:
        return;
    }
    appendLine(span(sitsOutColour(),
                    QStringLiteral("--- ") + roundName + QStringLiteral(" --- [") + cards + QLatin1Char(']')));
}

void guiLog::logFlipHoleCardsMsg(QString playerName, int card1, int card2, int cardsValueInt, QString showHas)
{
    QString body = esc(playerName) + QLatin1Char(' ') + esc(showHas) + QStringLiteral(" [") + card(card1)
                   + QLatin1Char(',') + card(card2) + QLatin1Char(']');
    if (cardsValueInt != -1)
        body += QStringLiteral(" - \"") + esc(handName(cardsValueInt)) + QLatin1Char('"');
    appendLine(span(textColour(), body));
}

void guiLog::logPlayerLeftMsg(QString playerName, int removeReason)
{
    QString reason;
    if (removeReason == 201)
        reason = QStringLiteral("was disconnected from");
    else if (removeReason == 205)
        reason = QStringLiteral("was kicked from");
    else
        reason = QStringLiteral("has left");
    appendLine(span(textColour(),
                    QStringLiteral("<i>") + esc(playerName) + QLatin1Char(' ') + reason
                        + QStringLiteral(" the game!</i>")));
}

void guiLog::logPlayerJoinedMsg(QString playerName)
{
    appendLine(span(textColour(),
                    QStringLiteral("<i>") + esc(playerName) + QStringLiteral(" has joined the game!</i>")));
}

void guiLog::logSpectatorLeftMsg(QString, int) {}

void guiLog::logSpectatorJoinedMsg(QString) {}

void guiLog::logNewGameAdminMsg(QString playerName)
{
    appendLine(QStringLiteral("<i>")
               + span(adminColour(),
                      esc(playerName) + QStringLiteral(" is game admin now!"))
               + QStringLiteral("</i>"));
}

void guiLog::logPlayerWinGame(QString playerName, int gameID)
{
    appendLine(QStringLiteral("<i><b>") + esc(playerName) + QStringLiteral(" wins game ") + QString::number(gameID)
               + QStringLiteral("!</i></b><br>"));
}

void guiLog::flushLogAtGame(int) {}

void guiLog::flushLogAtHand() {}

void guiLog::writeLog(std::string text, int modus)
{
    switch (modus) {
    case 1:
        writeLogFileStream(text, htmlTarget);
        break;
    case 2:
        writeLogFileStream(text, textTarget);
        break;
    case 3:
        if (previewTarget)
            previewTarget->append(QString::fromUtf8(text.c_str()));
        break;
    default:
        break;
    }
}

void guiLog::writeLogFileStream(std::string text, QFile *file)
{
    if (!file || !file->isOpen())
        return;
    QTextStream stream(file);
    stream.readAll();
    stream << QString::fromUtf8(text.c_str());
    stream.flush();
}
