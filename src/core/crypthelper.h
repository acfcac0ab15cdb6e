#pragma once

#include <string>
#include <vector>

class MD5Buf;
class SHA1Buf;

// Digests and AES-128-CBC over OpenSSL. Failures are results, never exceptions.
class CryptHelper
{
public:
    static bool MD5Sum(const std::string &fileName, MD5Buf &buf);
    static bool SHA1Hash(const unsigned char *data, unsigned dataSize, SHA1Buf &buf);
    static bool HMACSha1(const unsigned char *keyData, unsigned keySize, const unsigned char *data,
                         unsigned dataSize, SHA1Buf &buf);

    // The key and initialisation vector that the hole-card encryption derives from a
    // password: chained SHA-1 digests, as every copy of the program must compute them.
    static void BytesToKey(const unsigned char *keyData, unsigned keySize, unsigned char key[16],
                           unsigned char iv[16]);

    // AES-128-CBC with zero bytes as padding (no cipher padding), key and iv from
    // BytesToKey. There is no integrity check: the wrong key decrypts to scrambled text,
    // so callers check what they decrypted.
    static bool AES128Encrypt(const unsigned char *keyData, unsigned keySize, const std::string &plainStr,
                              std::vector<unsigned char> &outCipher);
    // The result is cut at its first NUL, which drops the zero padding.
    static bool AES128Decrypt(const unsigned char *keyData, unsigned keySize, const unsigned char *cipher,
                              unsigned cipherSize, std::string &outPlain);
};
