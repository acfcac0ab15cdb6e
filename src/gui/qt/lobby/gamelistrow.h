#pragma once

#include <QList>

class QBrush;
struct GameInfo;
class QStandardItem;

// Writes the six items of one row of the lobby's game model from the client's record of the
// game: name and id, players, state, type, password and timing, each with the filter text
// (role 16) that the proxy reads. The row is marked as the own game while myPlayerId is in
// the game's player list; a list of only other players unmarks it; an empty list leaves it.
void writeGameListRow(const QList<QStandardItem *> &items, unsigned gameId, const GameInfo &game,
                      unsigned myPlayerId);

// The brush of the own game's row and of the administrator in the own game's player list.
QBrush lobbyHighlightBrush();
