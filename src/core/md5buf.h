#pragma once

#include "core/hashbuf.h"

// A 16-byte MD5 digest, all zero when new; it names an avatar everywhere.
class MD5Buf : public HashBuf
{
public:
    static constexpr int Size = 16;

    unsigned char *GetData() override { return m_data; }
    const unsigned char *GetData() const override { return m_data; }
    int GetDataSize() const override { return Size; }

private:
    unsigned char m_data[Size] = {};
};
