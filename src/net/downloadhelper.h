#pragma once

#include "net/transferhelper.h"

// Downloads a URL into a file with HTTP GET. The size argument of Init bounds the download
// (0: no bound): a reply that announces or delivers more fails and the file keeps at most
// that many bytes.
class DownloadHelper : public TransferHelper
{
protected:
    void InternalInit(const std::string &url, const std::string &fileName, const std::string &user,
                      const std::string &password, uint64_t size, const std::string &formFieldName) override;
    void OnReplyProgress(TransferData &data, QNetworkReply &reply) override;
    void OnReplyFinished(TransferData &data, QNetworkReply &reply) override;
};
