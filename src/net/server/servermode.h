#pragma once

// How the internal server admits players; announced to every new connection.
enum ServerMode {
    SERVER_MODE_LAN = 0,
    SERVER_MODE_INTERNET_NOAUTH = 1,
    SERVER_MODE_INTERNET_AUTH = 2
};
