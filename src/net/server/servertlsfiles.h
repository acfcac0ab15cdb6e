#pragma once

#include <string>

// Where the server keeps its TLS certificate chain and private key: "tls/server.crt" and
// "tls/server.key" in the configuration folder.
struct ServerTlsFiles
{
    std::string certFile;
    std::string keyFile;

    // From the path of config.xml (or the configuration folder itself).
    static ServerTlsFiles FromConfigFileName(const std::string &configFileName);
};
