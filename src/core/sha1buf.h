#pragma once

#include "core/hashbuf.h"

// A 20-byte SHA1 digest, all zero when new.
class SHA1Buf : public HashBuf
{
public:
    static constexpr int Size = 20;

    unsigned char *GetData() override { return m_data; }
    const unsigned char *GetData() const override { return m_data; }
    int GetDataSize() const override { return Size; }

private:
    unsigned char m_data[Size] = {};
};
