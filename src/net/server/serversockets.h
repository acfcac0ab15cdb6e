#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/asiomonotonicclock.h"
#include "net/server/servertlsfiles.h"

// What every listener of the game server does alike, whatever the transport on top.

// Tunes an accepted connection: no delay for small packets; keep-alive, and a user time-out
// that ends a peer gone without FIN or RST about SessionUserTimeoutMs after it last answered,
// whether or not data is on its way to it; and send and receive buffers of
// SessionSocketBufferSize, so that the kernel holds as much for a peer that stops reading as
// for any other session. Throws boost::system::system_error when the socket refuses.
void ConfigureSessionSocket(boost::asio::ip::tcp::socket::lowest_layer_type &socket);
constexpr int SessionSocketBufferSize = 131072;
// Five minutes: well above a network that stalls for two minutes and then comes back. Unanswered
// retransmissions back off, doubling up to two minutes apart, so after a stall of S seconds the
// first one that can get through may come up to about S + min(S, 120) seconds after the stall
// began (240 s for a stall of 120 s); a shorter time-out would end the player before it. With
// the time-out set, it also replaces keep-alive's count of probes, so an idle player's stall is
// kept as long. The lobby's activity time-out (20 minutes) remains the outer bound.
constexpr unsigned SessionUserTimeoutMs = 300000;

// The TLS context of a listener: TLS 1.2 at least, the server's certificate chain and key
// from the files, the cipher lists of the server. Built once per listener and shared by all
// its connections. Throws std::exception when the files cannot be loaded.
std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const ServerTlsFiles &files);

// The pause of a listener whose accept failed. The errors that reach a listener are the
// process's or the system's limits (descriptors, memory; asio itself retries a connection
// aborted before its accept), and a listening socket with a connection waiting stays ready:
// accepting again at once would spin on the same error for as long as the limit holds. So
// the listener tries again after RetryDelayMs, serving its sessions in between. The log
// tells the first failure, at most one line every LogIntervalSec while failures go on, and
// that accepting works again; a peer that frees a descriptor now and then, so that accepts
// fail and work by turns, gets no more lines: a line due less than LogIntervalSec after the
// last one is held and told, with what happened meanwhile, once that time is over. Lives on
// the listener's I/O context.
class AcceptRetry
{
public:
    static constexpr unsigned RetryDelayMs = 200;
    static constexpr unsigned LogIntervalSec = 60;

    AcceptRetry(boost::asio::io_context &io, std::string listener);

    // After a failed accept: logs when due, and calls `accept` after the delay unless
    // cancelled first.
    void Failed(const std::string &reason, std::function<void()> accept);
    // After an accept that worked: logs the end of a run of failures when due.
    void Succeeded();
    void Cancel();

private:
    using Timer = boost::asio::basic_waitable_timer<AsioMonotonicClock>;

    bool LineDue() const;
    // Logs what happened since the last line, and starts a new interval.
    void LogNow();
    // Logs what is held once the interval is over.
    void HoldLine();

    Timer m_timer;
    Timer m_summaryTimer;
    const std::string m_listener;
    bool m_failing = false;          // the last accept failed
    bool m_recovered = false;        // a run of failures ended since the last line
    bool m_everLogged = false;
    bool m_summaryArmed = false;
    unsigned long m_untold = 0;      // failures since the last line
    std::string m_lastReason;
    AsioMonotonicClock::time_point m_lastLog;
    // The held line's handler runs only while this object lives.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};
