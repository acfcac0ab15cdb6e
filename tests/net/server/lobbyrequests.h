#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lobbytestserver.h"

// Requests of a lobby client, as this system's client builds them.
NetGameInfo GameInfo(const std::string &name, NetGameInfo::NetGameType type = NetGameInfo::normalGame);
std::shared_ptr<NetPacket> CreateGame(const NetGameInfo &info, const std::string &password = std::string());
std::shared_ptr<NetPacket> JoinGame(unsigned gameId, const std::string &password, bool spectate);
std::shared_ptr<NetPacket> Chat(const std::string &text, unsigned targetPlayer = 0);
std::shared_ptr<NetPacket> LeaveGame();
std::shared_ptr<NetPacket> GameListSubscription(bool on);
std::shared_ptr<NetPacket> InfoRequest(unsigned playerId);
// The player id of a login's answer, 0 for a refusal or none.
unsigned PlayerIdOf(const std::shared_ptr<NetPacket> &initAnswer);
// A login without a password (a normal player on a server without accounts).
InitMessage PlayerInit(const std::string &name);
// A login with the password of a database account.
InitMessage AccountInit(const std::string &name, const std::string &password);

// Creates a game and sits down at it; returns its id (0 when that failed).
unsigned CreateAndJoin(LobbyTestClient &creator, const NetGameInfo &info);
std::shared_ptr<NetPacket> StartRequest(unsigned gameId, bool fill);
std::shared_ptr<NetPacket> StartAck(unsigned gameId);
// Starts the creator's game, every seated client agreeing; returns the creator's first
// message of the game (GameStartInitialMessage), or null.
std::shared_ptr<NetPacket> StartTable(LobbyTestClient &creator, unsigned gameId, bool fill,
                                      const std::vector<LobbyTestClient *> &others = {});
// The same, with the free seats filled with computer players.
std::shared_ptr<NetPacket> StartWithComputerPlayers(LobbyTestClient &creator, unsigned gameId,
                                                    const std::vector<LobbyTestClient *> &others = {});

// The answer to a create or join: the table's acknowledgement or the lobby's refusal.
std::shared_ptr<NetPacket> JoinAnswer(LobbyTestClient &client);
// The refusal's reason, 0 for an acknowledgement, -1 when nothing came.
int FailureOf(const std::shared_ptr<NetPacket> &packet);
