#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

// The two transports that TCP sessions use.
using TcpSocket = boost::asio::ip::tcp::socket;
using SslStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
