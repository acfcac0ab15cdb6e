#pragma once

#include <string>

// One entry of the internet server list.
struct ServerInfo
{
    unsigned id = 0;
    std::string name;
    std::string sponsor;
    std::string country;
    std::string ipv4addr;
    std::string ipv6addr;
    bool supportsSctp = false;
    bool useTls = true;
    int port = 0;
    std::string avatarServerAddr;
};
