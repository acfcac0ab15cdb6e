/*
 * Answers logins, avatar checks, game creation and reports with their failure callbacks, posted to
 * the I/O context instead of called directly. A caller can thus finish its own bookkeeping for a
 * request id before the answer arrives. The factory at the end returns this object through the
 * database interface.
 */
#include "net/server/serverdbgeneric.h"

#include <boost/asio/post.hpp>

#include "net/server/serverdbcallback.h"

ServerDBGeneric::ServerDBGeneric(ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext)
    : m_callback(callback), m_ioContext(std::move(ioContext))
{
}

void ServerDBGeneric::AsyncPlayerLogin(unsigned requestId, const std::string &)
{
    // The posted handler captures the callback object and not this, so a queued answer does not
    // depend on the database object; the callback must outlive the queue.
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_ioContext, [&callback, requestId] { callback.PlayerLoginFailed(requestId); });
}

void ServerDBGeneric::AsyncCheckAvatarBlacklist(unsigned requestId, const std::string &)
{
    ServerDBCallback &callback = m_callback;
    // The negative answer here is a positive finding: with no list to consult, an avatar counts as
    // blacklisted.
    boost::asio::post(*m_ioContext, [&callback, requestId] { callback.AvatarIsBlacklisted(requestId); });
}

void ServerDBGeneric::AsyncCreateGame(unsigned requestId, const std::string &)
{
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_ioContext, [&callback, requestId] { callback.CreateGameFailed(requestId); });
}

void ServerDBGeneric::AsyncReportAvatar(unsigned requestId, unsigned replyId, unsigned, const std::string &,
                                        const std::string &, const unsigned *)
{
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_ioContext, [&callback, requestId, replyId] { callback.ReportAvatarFailed(requestId, replyId); });
}

void ServerDBGeneric::AsyncReportGame(unsigned requestId, unsigned replyId, const unsigned *, unsigned,
                                      const std::string &, const unsigned *)
{
    ServerDBCallback &callback = m_callback;
    boost::asio::post(*m_ioContext, [&callback, requestId, replyId] { callback.ReportGameFailed(requestId, replyId); });
}

std::shared_ptr<ServerDBInterface> ServerDBFactoryGeneric::CreateServerDBObject(
    ServerDBCallback &callback, std::shared_ptr<boost::asio::io_context> ioContext)
{
    return std::make_shared<ServerDBGeneric>(callback, std::move(ioContext));
}
