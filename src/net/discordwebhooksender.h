#pragma once

#include <chrono>
#include <string>

// Mirrors lobby chat lines into a chat service's incoming webhook. The lines are posted in
// order by one worker thread of the process from a bounded queue (a line that finds it full
// is dropped with a log line), so the caller never waits for the web service. The webhook
// address carries the service's secret token and therefore never reaches a log line.
class DiscordWebhookSender
{
public:
    // A post that moves no byte for this long is given up.
    static constexpr int PostTimeoutMsec = 30000;

    // An empty address turns the mirror off.
    explicit DiscordWebhookSender(const std::string &webhookUrl);

    bool IsEnabled() const { return !m_webhookUrl.empty(); }
    // Posts {"allowed_mentions":{"parse":[]},"content":"**<name>:** <text>"}: the name and the
    // text are sent as they are, but the service is told to ping nobody.
    void SendChatMessage(const std::string &playerName, const std::string &message);

    // For an orderly shutdown: waits until every post of the process has ended or the time
    // is up; true when none is left running.
    static bool WaitForPendingPosts(std::chrono::milliseconds timeout);

private:
    const std::string m_webhookUrl;
};
