#pragma once

#include <string>

// A fixed-size digest with hexadecimal text and comparison; the kinds differ only in size.
class HashBuf
{
public:
    virtual ~HashBuf();

    virtual unsigned char *GetData() = 0;
    virtual const unsigned char *GetData() const = 0;
    virtual int GetDataSize() const = 0;

    // Lower-case hexadecimal, two digits per byte.
    std::string ToString() const;
    // Accepts exactly two hex digits (either case) per byte; on any failure the digest is
    // left as it was.
    bool FromString(const std::string &text);
    bool IsZero() const;

    // Digests of different sizes are never equal.
    bool operator==(const HashBuf &other) const;
    bool operator!=(const HashBuf &other) const { return !(*this == other); }
    // Byte order over the shorter of the two sizes.
    bool operator<(const HashBuf &other) const;
};
