/*
 * Derives the TLS file paths from the configuration path: "conf/config.xml" and "conf" both give
 * "conf/tls/server.crt" and "conf/tls/server.key".
 */
#include "net/server/servertlsfiles.h"

ServerTlsFiles ServerTlsFiles::FromConfigFileName(const std::string &configFileName)
{
    std::string folder = configFileName;
    const std::string fileName = "config.xml";
    if (folder.size() >= fileName.size() && folder.compare(folder.size() - fileName.size(), fileName.size(), fileName) == 0)
        folder.erase(folder.size() - fileName.size());
    // An empty folder gets no slash, which would turn the relative paths into absolute ones.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return ServerTlsFiles{folder + "tls/server.crt", folder + "tls/server.key"};
}
