#pragma once

#include <QString>

// The texts the start window shows for the numbered reports of the network client and the
// internal server. An empty text means that the report shows nothing.
namespace NetworkReportTexts
{
// Text for an error id; every id without a text of its own gets the generic internal-error
// text. Ids 101 (rich text), 106 and 107 (a nick dialog instead of a box) are special cases
// of the caller; 101 still has its text here. `detail` is the report's second number, read
// only where it tells the user something: for a refused server certificate it names the
// problem (ServerCertificateProblem).
QString errorText(int errorId, int detail = 0);
// Text for a notification id, empty for ids that show nothing. The release notices 231 and
// 232 are rich text.
QString notificationText(int notificationId);
// Text for a create or join that the server refused as one of too many in a short time,
// with the seconds until the player may try again (0: the server did not say).
QString requestsTooFastText(unsigned retryAfterSec);
// Text for a server message id, empty for ids that show nothing.
QString serverMessageText(unsigned messageId);
} // namespace NetworkReportTexts
