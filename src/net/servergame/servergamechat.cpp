#include "net/servergame/servergamechat.h"

#include "net/servergame/serverlobbyinterface.h"

namespace ServerGameChat {

void HandleGameChatText(ServerLobbyInterface &, unsigned, unsigned, const std::string &, const std::string &)
{
    // The chat-cleaner link of the lobby is not in the tree yet; lines are relayed unfiltered.
}

} // namespace ServerGameChat
