#ifndef CHATSENDER_H
#define CHATSENDER_H

#include <string>

// What a chat view needs of the front end's Session: the three ways to send a line and
// the name of a player. Session implements it; tests give a recorder. Texts are UTF-8.
class ChatSender
{
public:
    virtual ~ChatSender() = default;
    virtual void sendGameChatMessage(const std::string &text) = 0;
    virtual void sendLobbyChatMessage(const std::string &text) = 0;
    virtual void sendPrivateChatMessage(unsigned playerId, const std::string &text) = 0;
    // The name the network client holds for that player (getClientPlayerInfo's name).
    virtual std::string getClientPlayerName(unsigned playerId) const = 0;
};

#endif
