#pragma once

#include <cstddef>
#include <vector>

#include "net/avatarmanager.h"

// An avatar being uploaded during a login: the bytes so far, bounded by the announced size.
class AvatarFile
{
public:
    AvatarFile(AvatarFileType type, size_t size) : fileType(type), reportedSize(size) { fileData.reserve(size); }

    std::vector<unsigned char> fileData;
    AvatarFileType fileType;
    size_t reportedSize;
};
