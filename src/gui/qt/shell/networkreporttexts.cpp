/*
 * Turns the numbers that the network client and the server report into translated sentences for
 * the user. The functions keep no state and translate on every call, so a text follows the
 * translators installed at that moment. An unknown error id still gives a sentence, while an
 * unknown notification or server message id gives an empty string. The three switches number
 * independently: 26 is a bad server list address as an error, but a closed game as a server
 * message. Results built by downloadNotice hold HTML; the others are plain text.
 */
#include "gui/qt/shell/networkreporttexts.h"

#include <algorithm>

#include <QCoreApplication>

#include "gui/qt/dialogs/abouttavoleximpl.h"
#include "net/client/servercertificate.h"

namespace NetworkReportTexts
{

namespace
{

// Looks the text up under the context "startWindowImpl", so catalogue entries have to stand under
// that name although the code lives in a namespace. Without a matching entry Qt returns the source
// text itself. The literal is the key: changing even one character of it detaches the sentence
// from its existing translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("startWindowImpl", text);
}

// "<first><br>Please go to <link> and download the latest version."
QString downloadNotice(const QString &first)
{
    // QString::arg fills every place marked %1, so one address becomes both the target and the
    // visible text of the link. The link stays outside tr(), which keeps the address out of the
    // translations.
    const QString link = QStringLiteral("<a href=\"%1\" target=\"_blank\">%1</a>").arg(QString::fromLatin1(aboutTavolexImpl::HomePage));
    return first + tr("<br>Please go to ") + link + tr(" and download the latest version.");
}

// Builds the message for a refused certificate from three parts: what is wrong, the shared
// sentence that no login was sent, and what the user can do about it. Only the first and last part
// depend on the problem.
QString certificateText(int problem)
{
    const QString notSent = tr("Tavolex did not connect, and your login was not sent.");
    // The number arrives as a plain int, so it may match none of the enumerators; the default
    // label below catches that.
    switch (static_cast<ServerCertificateProblem>(problem)) {
    case ServerCertificateProblem::Expired:
        return tr("The server's security certificate has expired or is not valid yet.") + QStringLiteral("\n\n")
               + notSent + QStringLiteral("\n")
               + tr("Please check that the date and time of this computer are right. If they are, the server's "
                    "operator has to renew the certificate.");
    case ServerCertificateProblem::WrongHost:
        return tr("The server's security certificate belongs to another host name than the server address you "
                  "connected to.")
               + QStringLiteral("\n\n") + notSent + QStringLiteral("\n")
               + tr("Please check the server address in the settings: use the name that the server's operator "
                    "gives for it.");
    // An unknown problem is told as an untrusted certificate, so the user still reads that the
    // connection was refused and gets some advice.
    case ServerCertificateProblem::Untrusted:
    default:
        return tr("The server's security certificate is not trusted: it was not issued by a certificate "
                  "authority that this computer trusts.")
               + QStringLiteral("\n\n") + notSent + QStringLiteral("\n")
               + tr("Please check the server address. If it is right, ask the server's operator for a certificate "
                    "from a trusted authority, or add the authority to the trusted certificates of this computer.");
    }
}

} // namespace

// Ids that mean the same to the user share a case. Gaps in the numbering, such as 20 or 109, are
// not mistaken for a neighbour: they reach the default and give the generic text.
QString errorText(int errorId, int detail)
{
    switch (errorId) {
    case 2: return tr("Server address was not set.");
    case 3: return tr("An invalid port was set (ports 0-1023 are not allowed).");
    case 4: return tr("Could not create a socket for TCP communication.");
    case 5: return tr("Could not set the IP address.");
    case 6: return tr("Could not set the port for this type of address.");
    case 7: return tr("The server name could not be resolved.");
    case 8: return tr("Bind failed - please choose a different port.");
    case 9: return tr("Internal network error: \"listen\" failed.");
    case 10: return tr("Server execution was terminated.");
    case 11:
        return tr("Could not connect to the server.\n\nThe server might still be processing a previous connection "
                  "attempt.\nPlease wait a moment and try again in about 1 minute.\n\nIf the problem persists, the "
                  "server might be temporarily unavailable.");
    case 12:
        return tr("Connection timed out.\n\nThe server might be busy or still processing a previous connection.\n"
                  "Please wait a moment and try again in about 1 minute.\n\nIf the problem persists, please check "
                  "the server address or try again later.");
    case 13: return tr("Internal network error: \"select\" failed.");
    // Two separate ids end in the same sentence, since the user can do nothing different about
    // them; the label order does not matter here.
    case 14:
    case 16: return tr("The connection to the server was lost.");
    case 15: return tr("Internal network error: \"send\" failed.");
    case 17: return tr("Internal network error: Duplicate TCP connection.");
    case 18:
        return tr("An invalid network packet was received.\nPlease make sure that all players use the same version "
                  "of Tavolex.");
    case 19: return tr("Internal state error.\nPlease make sure that all players use the same version of Tavolex.");
    case 21:
    case 26: return tr("Invalid server list URL.\nPlease correct the address in the settings.");
    case 22:
        return tr("The Tavolex internet server list contains invalid data.\nIf you use a custom server list, please "
                  "make sure its format is correct.");
    case 23: return tr("Could not unzip the Tavolex internet server list.");
    case 24:
    case 27:
    case 28:
        return tr("Could not download the Tavolex internet server list.\nPlease make sure you are directly "
                  "connected to the internet.");
    case 25: return tr("Could not open the target file when downloading the server list.");
    // The one case that reads `detail`; for the other ids the second number has no effect on the
    // text. The constant must differ from the literal ids in this switch, because a duplicate case
    // label does not compile.
    case ServerCertificateErrorId: return certificateText(detail);
    // The only error text with HTML in it. A box that shows it as plain text would print the tags,
    // so the caller has to treat 101 apart from its neighbours.
    case 101: return downloadNotice(tr("The Tavolex server does not support this version of the game."));
    case 102: return tr("The server is down for maintenance. Please try again later.");
    case 103: return tr("Sorry, this server is already full.");
    case 104: return tr("Invalid login.\nPlease check your username and password.");
    case 105: return tr("The password is too long. Please choose another one.");
    case 110: return tr("The game name is either too short or too long. Please choose another one.");
    case 113: return tr("The game could not be found.");
    case 114: return tr("The chat text is invalid.");
    case 115: return tr("The server referred to an unknown player. Aborting.");
    case 116: return tr("Internal error: The current player could not be found.");
    case 117: return tr("Internal error: The current player is not active.");
    case 118: return tr("You were kicked from the server.");
    case 119: return tr("You were temporarily banned from the server.");
    case 120: return tr("Your account is blocked indefinitely.");
    case 121: return tr("Your server connection timed out due to inactivity. You are very welcome to reconnect!");
    case 122: return tr("The client player count is invalid.");
    case 123: return tr("Too many manual blinds were set. Please reconfigure the manual blinds.");
    case 124:
    case 128: return tr("An invalid avatar file was configured. Please choose a different avatar.");
    case 125: return tr("The selected avatar file is too large. Please choose a different avatar.");
    case 127: return tr("An internal avatar error occured. Please report this to an admin in the lobby chat.");
    case 129: return tr("Could not start game: Synchronization failed.");
    case 133: return tr("You cannot login at this time. Please try again in a few seconds.");
    // Unlike the other two look-ups, this one never falls back to an empty string: a failed
    // connection or action should not pass without a word.
    default: return tr("An internal error occured.");
    }
}

// Looks up the text for a notification. Ids 203 and 211 share one sentence, as do 204 and 212, so
// a change of wording reaches both ids of a pair.
QString notificationText(int notificationId)
{
    switch (notificationId) {
    case 203:
    case 211: return tr("Sorry, this game is already full.");
    case 204:
    case 212: return tr("Unable to join - the server has already started the game.");
    case 205: return tr("You were kicked from the game.");
    case 206: return tr("You were removed due to inactivity.");
    case 207: return tr("Your connection to the server is very slow, the game had to start without you.");
    case 213: return tr("Invalid password when joining the game.\nPlease reenter the password and try again.");
    case 214: return tr("You cannot join this type of game as guest.");
    case 215: return tr("This game is of type invite-only. You cannot join this game without being invited.");
    case 218: return tr("The settings are invalid for this type of game.");
    case 219: return tr("You cannot join this game, because another player in that game has your network address.");
    // This notice and the next differ only in their first sentence, which is translated before
    // downloadNotice appends the link.
    case 231: return downloadNotice(tr("A new release of Tavolex is available."));
    case 232: return downloadNotice(tr("This beta release of Tavolex is outdated."));
    // The empty string is the sign to show nothing, so a new id stays invisible until it gets a
    // case here.
    default: return QString();
    }
}

// Handles three forms: no known time, exactly one second, and several seconds. The shown wait is
// capped at 86400, so 100000 reads as "Please try again in 86400 seconds."
QString requestsTooFastText(unsigned retryAfterSec)
{
    const QString first = tr("You have created or joined too many games in a short time.");
    // Zero has to be sorted out first, otherwise the last return would tell the player to try
    // again in 0 seconds.
    if (retryAfterSec == 0)
        return first + QLatin1Char('\n') + tr("Please wait a moment and try again.");
    // Spelled out in both numbers: without a translation loaded, a %n plural reads "second(s)".
    const unsigned seconds = std::min(retryAfterSec, 86400u);
    if (seconds == 1)
        return first + QLatin1Char('\n') + tr("Please try again in 1 second.");
    // The number goes in after the translation, so a translated sentence has to keep the %1
    // marker.
    return first + QLatin1Char('\n') + tr("Please try again in %1 seconds.").arg(seconds);
}

// Looks up the text for a server message. Id 29 has no case and gives an empty string like any
// unknown number.
QString serverMessageText(unsigned messageId)
{
    switch (messageId) {
    case 20: return tr("The avatar report was accepted by the server. Thank you.");
    case 21: return tr("This avatar was already reported by another player.");
    case 22: return tr("An error occurred while reporting the avatar.");
    case 23: return tr("The game name report was accepted by the server. Thank you.");
    case 24: return tr("This game name was already reported by another player.");
    case 25: return tr("An error occurred while reporting the game name.");
    case 26: return tr("The game was closed.");
    case 27: return tr("The game could not be closed.");
    case 28: return tr("The player was kicked and banned permanently.");
    case 30: return tr("The player was kicked, but could not be banned because it was a guest player.");
    case 31: return tr("The player was kicked, but could not be banned, \nbecause the nick could not be found in the database");
    case 32: return tr("The player could not be found.");
    default: return QString();
    }
}

} // namespace NetworkReportTexts
