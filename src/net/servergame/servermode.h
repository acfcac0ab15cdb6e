#pragma once

// How the internal server runs: a LAN game hosted by a player, or an internet server with or
// without registered logins. The numbers are the ones the configuration and the front end use.
enum ServerMode {
    SERVER_MODE_LAN = 0,
    SERVER_MODE_INTERNET_NOAUTH,
    SERVER_MODE_INTERNET_AUTH
};
