#pragma once

#include <QMap>
#include <QString>

// The full names of the country codes that players report, keyed by the code in upper case
// ("DE" -> "Germany"), each name translated in the lobby's context.
QMap<QString, QString> lobbyCountryNames();
