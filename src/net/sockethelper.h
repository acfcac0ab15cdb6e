#pragma once

// Start-up of the network layer and what the operating system offers; none of these throws
// or logs, a failed system call is simply false.

// Initialises the TLS library; true when it reports success.
bool socket_startup();
// Nothing to undo; kept as the counterpart of socket_startup.
void socket_cleanup();
// Whether an IPv4 stream socket with the SCTP protocol can be opened.
bool socket_has_sctp();
// Whether an IPv6 stream socket can be opened.
bool socket_has_ipv6();
// Whether one IPv6 socket can also take IPv4 connections (IPV6_V6ONLY can be turned off).
bool socket_has_dual_stack();
// Whether the peer of this connected socket has shut down its sending side or reset the
// connection, even while data it sent before is still unread; false for an open connection
// and on error.
bool SocketPeerHungUp(int fd);
