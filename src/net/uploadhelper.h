#pragma once

#include "net/transferhelper.h"

// Sends a file with HTTP PUT, or as a multipart form with POST when a form field is named,
// with Basic authorization when a user or password is given. The server's TLS certificate is
// verified as for every other request: the credentials go only to the server they are for.
class UploadHelper : public TransferHelper
{
protected:
    void InternalInit(const std::string &url, const std::string &fileName, const std::string &user,
                      const std::string &password, uint64_t size, const std::string &formFieldName) override;
    void OnReplyFinished(TransferData &data, QNetworkReply &reply) override;
};
