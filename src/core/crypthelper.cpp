/*
 * Computes MD5 over files, SHA-1 and HMAC-SHA1 over memory, and encrypts or decrypts text with
 * AES-128-CBC, all through OpenSSL. Both cipher directions get their context from makeCipher,
 * which turns the caller's key bytes into an AES key and IV through BytesToKey, so the same key
 * bytes are all that is needed to reverse an encryption. Padding is done here with zero bytes
 * instead of by the cipher, and decryption ends the text at the first zero byte. No state is kept
 * between calls.
 */
#include "core/crypthelper.h"

#include "core/md5buf.h"
#include "core/sha1buf.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kBlock = 16;
constexpr size_t kChunk = 8192;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose, which
// does not accept null.
struct FileClose {
    void operator()(std::FILE *f) const { std::fclose(f); }
};

void sha1(const unsigned char *data, size_t size, unsigned char out[20])
{
    unsigned int len = 0;
    EVP_Digest(data, size, out, &len, EVP_sha1(), nullptr);
}

// Set-up of AES-128-CBC in either direction with the cipher's own padding off.
CipherCtx makeCipher(const unsigned char *keyData, unsigned keySize, bool encrypt)
{
    unsigned char key[16];
    unsigned char iv[16];
    CryptHelper::BytesToKey(keyData, keySize, key, iv);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // Any failed step empties the pointer, so callers need to test only for null.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        ctx.reset();
    // The context holds its own copy of the key schedule and IV by now, so the local copies can be
    // wiped.
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(iv, sizeof(iv));
    return ctx;
}

} // namespace

// Reads in pieces of kChunk bytes, so memory use does not grow with the file. An empty file gives
// the digest of zero bytes and true.
bool CryptHelper::MD5Sum(const std::string &fileName, MD5Buf &buf)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(fileName.c_str(), "rb"));
    if (!file)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        return false;
    std::vector<unsigned char> chunk(kChunk);
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), file.get())) > 0)
        EVP_DigestUpdate(ctx.get(), chunk.data(), n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    // After an error buf still receives the digest of the part that was read, so it counts only
    // when the result is true.
    const bool readError = std::ferror(file.get()) != 0;
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), buf.GetData(), &len);
    return !readError;
}

bool CryptHelper::SHA1Hash(const unsigned char *data, unsigned dataSize, SHA1Buf &buf)
{
    sha1(data, dataSize, buf.GetData());
    return true;
}

bool CryptHelper::HMACSha1(const unsigned char *keyData, unsigned keySize, const unsigned char *data,
                           unsigned dataSize, SHA1Buf &buf)
{
    unsigned int len = 0;
    // OpenSSL wants a non-null key pointer even for an empty key.
    static const unsigned char emptyKey = 0;
    if (!HMAC(EVP_sha1(), keySize ? keyData : &emptyKey, static_cast<int>(keySize), data, dataSize, buf.GetData(),
              &len))
        return false;
    return len == static_cast<unsigned>(buf.GetDataSize());
}

// Chains four SHA-1 runs: h1 = H(key), h2 = H(h1), h3 = H(h2 + key), h4 = H(h3). The AES key is
// the first 16 bytes of h2; the IV is the 4 bytes left of h2 followed by the first 12 of h4.
// Changing any step makes existing ciphertext undecryptable.
void CryptHelper::BytesToKey(const unsigned char *keyData, unsigned keySize, unsigned char key[16],
                             unsigned char iv[16])
{
    unsigned char h1[20], h2[20], h3[20], h4[20];
    sha1(keyData, keySize, h1);
    sha1(h1, sizeof(h1), h2);
    std::vector<unsigned char> h2AndKey(h2, h2 + sizeof(h2));
    h2AndKey.insert(h2AndKey.end(), keyData, keyData + keySize);
    sha1(h2AndKey.data(), h2AndKey.size(), h3);
    sha1(h3, sizeof(h3), h4);
    std::memcpy(key, h2, 16);
    std::memcpy(iv, h2 + 16, 4);
    std::memcpy(iv + 4, h4, 12);
    OPENSSL_cleanse(h2AndKey.data(), h2AndKey.size());
    OPENSSL_cleanse(h1, sizeof(h1));
    OPENSSL_cleanse(h3, sizeof(h3));
}

bool CryptHelper::AES128Encrypt(const unsigned char *keyData, unsigned keySize, const std::string &plainStr,
                                std::vector<unsigned char> &outCipher)
{
    // The cipher interface counts in int.
    if (keySize == 0 || plainStr.empty() || plainStr.size() > static_cast<size_t>(INT_MAX) - kBlock)
        return false;
    // Rounds up to whole blocks: 20 bytes become 32, while 16 stay 16 with no extra block. The
    // zero fill is the padding.
    const size_t padded = (plainStr.size() + kBlock - 1) / kBlock * kBlock;
    std::vector<unsigned char> input(padded, 0);
    std::copy(plainStr.begin(), plainStr.end(), input.begin());
    outCipher.assign(padded, 0);

    CipherCtx ctx = makeCipher(keyData, keySize, true);
    if (!ctx) {
        outCipher.clear();
        return false;
    }
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), outCipher.data(), &written, input.data(), static_cast<int>(padded)) != 1 ||
        written == 0)
        return false;
    // With padding off and whole blocks as input, the update call has already produced all output
    // and this adds no bytes.
    int finalLen = 0;
    EVP_EncryptFinal_ex(ctx.get(), outCipher.data() + written, &finalLen);
    OPENSSL_cleanse(input.data(), input.size());
    return true;
}

// True means at least one block was decrypted, not that the key was the right one. Input shorter
// than 16 bytes yields no block, hence false and an empty string.
bool CryptHelper::AES128Decrypt(const unsigned char *keyData, unsigned keySize, const unsigned char *cipher,
                                unsigned cipherSize, std::string &outPlain)
{
    if (keySize == 0 || cipherSize == 0 || cipherSize > static_cast<unsigned>(INT_MAX) - kBlock)
        return false;
    outPlain.assign(cipherSize, '\0');
    bool ok = false;
    CipherCtx ctx = makeCipher(keyData, keySize, false);
    if (!ctx) {
        outPlain.clear();
    } else {
        // Room for a whole block beyond the input, as the cipher interface asks for.
        std::vector<unsigned char> plain(cipherSize + kBlock, 0);
        int written = 0;
        if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, cipher, static_cast<int>(cipherSize)) == 1 &&
            written > 0) {
            int finalLen = 0;
            EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &finalLen);
            ok = true;
        }
        if (written > 0)
            std::memcpy(outPlain.data(), plain.data(), std::min<size_t>(cipherSize, static_cast<size_t>(written)));
        OPENSSL_cleanse(plain.data(), plain.size());
    }
    // Drops the zero padding by cutting at the first zero byte, so text that itself contains one
    // comes back shortened. Text that fills its last block has no zero and stays whole.
    const size_t nul = outPlain.find('\0');
    if (nul != std::string::npos)
        outPlain.resize(nul);
    return ok;
}
