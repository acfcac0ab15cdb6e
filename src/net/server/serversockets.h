#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/server/servertlsfiles.h"

// What every listener of the game server does alike, whatever the transport on top.

// Tunes an accepted connection: no delay for small packets, keep-alive that notices a peer
// gone without FIN or RST in about 90 s, and send and receive buffers of
// SessionSocketBufferSize, so that the kernel holds as much for a peer that stops reading as
// for any other session. Throws boost::system::system_error when the socket refuses.
void ConfigureSessionSocket(boost::asio::ip::tcp::socket::lowest_layer_type &socket);
constexpr int SessionSocketBufferSize = 131072;

// The TLS context of a listener: TLS 1.2 at least, the server's certificate chain and key
// from the files, the cipher lists of the server. Built once per listener and shared by all
// its connections. Throws std::exception when the files cannot be loaded.
std::shared_ptr<boost::asio::ssl::context> MakeServerTlsContext(const ServerTlsFiles &files);
