#pragma once

#include <chrono>
#include <string>

class RawPeer;

// Websocket bytes written by hand, for tests that play a peer no library would be: the
// opening handshake with any version header or none, masked client frames of any opcode,
// and the server's answer read up to the end of its head.
namespace RawWebSocket {

constexpr int Continuation = 0;
constexpr int Text = 1;
constexpr int Binary = 2;
constexpr int Close = 8;
constexpr int Ping = 9;
constexpr int Pong = 10;

// Takes the first whole frame the server sent (unmasked) off the front of `bytes`; false
// while it has not all come yet.
bool TakeFrame(std::string &bytes, int &opcode, std::string &payload);
// A client's opening handshake for "/" on 127.0.0.1, offering the subprotocol if one is
// given; without a version header (empty `version`) it is a draft-76 handshake, whose eight
// key bytes follow the head.
std::string Handshake(unsigned short port, const std::string &version = "13", const std::string &subprotocol = "");
// One masked frame, with FIN set unless it is a fragment that more of its message follows.
std::string Frame(int opcode, const std::string &payload, bool fin = true);
// The answer's head, up to and including the empty line; false after the time-out or at the
// end of the connection.
bool ReadHead(RawPeer &peer, std::string &head, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Writes a version 13 handshake and reads the answer: true for 101 Switching Protocols, with
// the subprotocol selected when one was offered.
bool Open(RawPeer &peer, unsigned short port, const std::string &subprotocol = "");

} // namespace RawWebSocket
