#pragma once

#include <string>

// Told of the end of each upload, on the uploader's thread.
class UploadCallback
{
public:
    virtual ~UploadCallback() = default;
    // The upload ended well and the server answered with a non-empty body.
    virtual void UploadCompleted(const std::string &filePath, const std::string &returnMessage) = 0;
    virtual void UploadError(const std::string &filePath, const std::string &errorMessage) = 0;
};
