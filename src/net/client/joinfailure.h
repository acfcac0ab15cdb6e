#pragma once

// The notification ids the client makes of a server's answer that a join request failed
// (JoinGameFailedMessage): 209 + the server's reason, or 201 for a reason it does not know.
namespace JoinFailure
{
constexpr int FirstReason = 1;
constexpr int LastReason = 12;
constexpr int UnknownReasonNotification = 201;

constexpr int notificationOf(int reason)
{
    return reason >= FirstReason && reason <= LastReason ? 209 + reason : UnknownReasonNotification;
}

constexpr bool isJoinFailure(int notificationId)
{
    return notificationId == UnknownReasonNotification
        || (notificationId >= notificationOf(FirstReason) && notificationId <= notificationOf(LastReason));
}
} // namespace JoinFailure
