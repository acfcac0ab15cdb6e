#pragma once

#include <string>

class ServerLobbyInterface;

// Hands a game chat line that the table relayed to the lobby's chat-cleaner link.
namespace ServerGameChat {
void HandleGameChatText(ServerLobbyInterface &lobby, unsigned gameId, unsigned playerId, const std::string &name,
                        const std::string &text);
}
