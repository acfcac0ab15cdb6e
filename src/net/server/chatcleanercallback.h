#pragma once

#include <string>

// How the chat-filter link reports the service's decisions to the lobby (lobby thread only).
class ChatCleanerCallback
{
public:
    virtual ~ChatCleanerCallback() = default;

    virtual void SignalChatBotMessage(const std::string &msg) = 0;
    virtual void SignalChatBotMessage(unsigned gameId, const std::string &msg) = 0;
    virtual void SignalKickPlayer(unsigned playerId) = 0;
    virtual void SignalBanPlayer(unsigned playerId) = 0;
    virtual void SignalMutePlayer(unsigned playerId) = 0;
};
