#pragma once

#include <fstream>

// One avatar file being read in chunks. Holders share it; the file closes when the last one
// lets it go.
struct AvatarFileState
{
    std::ifstream inputStream;
};
