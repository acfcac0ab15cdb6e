#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/server/servertlsfiles.h"

// What every listener of the game server does alike, whatever the transport on top.

// Tunes an accepted connection: no delay for small packets; keep-alive and a user time-out
// that notice a peer gone without FIN or RST within about two minutes, whether or not data is
// on its way to it (the time-out is checked as retransmissions back off); and send and receive
// buffers of SessionSocketBufferSize, so that the kernel holds as much for a peer that stops
// reading as for any other session. Throws boost::system::system_error when the socket refuses.
void ConfigureSessionSocket(boost::asio::ip::tcp::socket::lowest_layer_type &socket);
constexpr int SessionSocketBufferSize = 131072;
constexpr unsigned SessionUserTimeoutMs = 90000;

// The TLS context of a listener: TLS 1.2 at least, the server's certificate chain and key
// from the files, the cipher lists of the server. Built once per listener and shared by all
// its connections. Throws std::exception when the files cannot be loaded.
std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const ServerTlsFiles &files);
