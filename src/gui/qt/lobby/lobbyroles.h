#pragma once

#include <Qt>

// Item data roles of the lobby's models. The game id (game model) and the player id (nick
// model, own-game lists) sit in the user role of column 0.
namespace LobbyRole {
constexpr int Id = Qt::UserRole;             // 256
constexpr int GameFilterText = 16;           // game model: what the filters and the "Time" sort read
constexpr int CountryCode = 33;              // nick model: country text in lower case
constexpr int Activity = 34;                 // nick model: "idle" or "active"
} // namespace LobbyRole
