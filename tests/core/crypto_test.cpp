/*
 * Checks the digest buffers and CryptHelper against fixed reference values, so a change in either
 * shows up as a different hex string. Text enters a call through bytes() with its length given
 * separately, and the result comes back through hex() or ToString() for comparison. The AES and
 * key tests share one password and pass its length as the literal 8, so a new password needs new
 * lengths and new reference values. Each test builds its own buffers and files, so they can run in
 * any order.
 */
#include "core/crypthelper.h"
#include "core/md5buf.h"
#include "core/sha1buf.h"

#include "support/tempconfighome.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

// The pointer borrows the string's storage: the string must outlive its use and stay unmodified
// meanwhile.
const unsigned char *bytes(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

std::string hex(const unsigned char *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The high half of each byte comes first, so 0x2f gives "2f". Unsigned input keeps the shifted
    // value within 0 to 15, a valid index into digits.
    for (size_t i = 0; i < size; ++i)
        out += digits[data[i] >> 4], out += digits[data[i] & 15];
    return out;
}

std::string hex(const std::vector<unsigned char> &v)
{
    return hex(v.data(), v.size());
}

TEST(HashBuf, NewBuffersAreZeroAndPrintAsLowerCaseHex)
{
    MD5Buf md5;
    SHA1Buf sha1;
    EXPECT_TRUE(md5.IsZero());
    EXPECT_EQ(md5.ToString(), std::string(32, '0'));
    EXPECT_EQ(sha1.ToString(), std::string(40, '0'));

    // Upper-case digits are accepted, but the case is not kept: printing gives lower case.
    ASSERT_TRUE(md5.FromString("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(md5.ToString(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_FALSE(md5.IsZero());
}

TEST(HashBuf, FromStringRejectsWrongLengthAndBadDigitsWithoutChangingTheDigest)
{
    const std::string good = "00112233445566778899aabbccddeeff";
    MD5Buf md5;
    ASSERT_TRUE(md5.FromString(good));
    // The inputs have 31, 33, 32, 32 and 0 characters. The two of the right length fail on 'g' at
    // index 4 and '-' at index 6; "-0" would pass a parser that accepts signed numbers. Both begin
    // with ff bytes where the good digest has 00 and 11, so a parser that stores bytes before it
    // has checked them all would alter the digest and fail here.
    for (const std::string &bad : {good.substr(1), good + "0", std::string("ffff") + "g" + good.substr(5),
                                  std::string("ffffff") + "-0" + good.substr(8), std::string()}) {
        EXPECT_FALSE(md5.FromString(bad)) << bad;
        EXPECT_EQ(md5.ToString(), good) << bad;
    }
}

TEST(HashBuf, EqualityAndOrderAcrossKinds)
{
    MD5Buf a, b;
    SHA1Buf s;
    // The first bytes, 01 and 02, must decide the order. The last bytes, 0f and 00, would give the
    // opposite answer if comparison began at the end.
    ASSERT_TRUE(a.FromString("0100000000000000000000000000000f"));
    ASSERT_TRUE(b.FromString("02000000000000000000000000000000"));
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a == b);
    MD5Buf copy = a;
    EXPECT_TRUE(copy == a);
    EXPECT_FALSE(copy < a);

    // Sizes differ: never equal; order by the first 16 bytes, equal prefixes order neither way.
    ASSERT_TRUE(s.FromString("0100000000000000000000000000000fffffffff"));
    EXPECT_FALSE(s == a);
    EXPECT_FALSE(s < a);
    EXPECT_FALSE(a < s);
    EXPECT_TRUE(s < b);

    // Ordered maps keyed by digests (the avatar store's use).
    std::map<MD5Buf, int> byDigest{{b, 2}, {a, 1}};
    // The larger key was inserted first, so finding 1 at the front shows that operator< sets the
    // position.
    EXPECT_EQ(byDigest.begin()->second, 1);
}

TEST(CryptHelper, DigestsMatchPublishedVectors)
{
    SHA1Buf sha1;
    const std::string abc = "abc";
    ASSERT_TRUE(CryptHelper::SHA1Hash(bytes(abc), 3, sha1));
    EXPECT_EQ(sha1.ToString(), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // HMAC-SHA1 test cases 1 and 2 of RFC 2202.
    const std::string key1(20, '\x0b');
    const std::string data1 = "Hi There";
    ASSERT_TRUE(CryptHelper::HMACSha1(bytes(key1), 20, bytes(data1), 8, sha1));
    EXPECT_EQ(sha1.ToString(), "b617318655057264e28bc0b6fb378c8ef146be00");
    const std::string key2 = "Jefe";
    const std::string data2 = "what do ya want for nothing?";
    ASSERT_TRUE(CryptHelper::HMACSha1(bytes(key2), 4, bytes(data2), 28, sha1));
    EXPECT_EQ(sha1.ToString(), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST(CryptHelper, MD5SumOfFiles)
{
    TempConfigHome tmp;
    const std::string empty = tmp.base() + "/empty";
    const std::string big = tmp.base() + "/big";
    // Opening and closing the stream leaves a file of zero bytes, which must still hash
    // successfully.
    std::ofstream(empty).close();
    {
        // Larger than one read chunk: 20000 bytes of 'a'.
        std::ofstream out(big, std::ios::binary);
        // The stream's scope ends right after this write, which flushes and closes the file before
        // MD5Sum reads it.
        out << std::string(20000, 'a');
    }
    MD5Buf md5;
    ASSERT_TRUE(CryptHelper::MD5Sum(empty, md5));
    EXPECT_EQ(md5.ToString(), "d41d8cd98f00b204e9800998ecf8427e");
    ASSERT_TRUE(CryptHelper::MD5Sum(big, md5));
    // printf 'a%.0s' $(seq 20000) | openssl md5
    EXPECT_EQ(md5.ToString(), "9bb57f821953f3c232116e38badc8e96");

    // Starts from a recognisable digest to show that a failed read leaves the caller's buffer as
    // it was.
    MD5Buf untouched;
    ASSERT_TRUE(untouched.FromString("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(CryptHelper::MD5Sum(tmp.base() + "/missing", untouched));
    EXPECT_EQ(untouched.ToString(), "0123456789abcdef0123456789abcdef");
}

// Reference values from the openssl command line:
//   h1=sha1("password"), h2=sha1(h1), h3=sha1(h2 || "password"), h4=sha1(h3)
//   key = h2[0..15], iv = h2[16..19] || h4[0..11]
//   (printf TEXT; head -c PAD /dev/zero) | openssl enc -aes-128-cbc -K KEY -iv IV -nopad | xxd -p
const std::string kPassword = "password";
const char *const kKey = "2470c0c06dee42fd1618bb99005adca2";
// The first 8 digits, ec9d1e19, are the last 4 bytes of h2, directly after those used in kKey. The
// other 24 digits are the first 12 bytes of h4.
const char *const kIv = "ec9d1e1948f4308b8bc6caa6f7184e6d";

TEST(CryptHelper, KeyDerivationChainsSha1)
{
    unsigned char key[16], iv[16];
    CryptHelper::BytesToKey(bytes(kPassword), 8, key, iv);
    EXPECT_EQ(hex(key, 16), kKey);
    EXPECT_EQ(hex(iv, 16), kIv);
}

TEST(CryptHelper, AesEncryptsZeroPaddedBlocksLikeOpenssl)
{
    struct Case {
        std::string plain;
        const char *cipher;
    };
    // Lengths of 10, 16 and 17 bytes give ciphers of 16, 16 and 32 bytes: a full block gains no
    // extra padding block. The last two ciphers share their first 16 bytes because their first
    // plain blocks are equal.
    const Case cases[] = {
        {"12|34|1|51", "7ecea24d2fb7b2ad53451e120ea4d724"},
        {"0123456789abcdef", "4fd6b904cdfdf40cf93d3b1231a74d6e"},
        {"0123456789abcdefX", "4fd6b904cdfdf40cf93d3b1231a74d6e7d35616b5300314dd079e84e8e7bba4e"},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> cipher;
        ASSERT_TRUE(CryptHelper::AES128Encrypt(bytes(kPassword), 8, c.plain, cipher)) << c.plain;
        EXPECT_EQ(hex(cipher), c.cipher) << c.plain;
        std::string back;
        // Decryption receives only the padded size, so it has to drop the zeros itself: the first
        // case returns 10 characters, not 16.
        ASSERT_TRUE(CryptHelper::AES128Decrypt(bytes(kPassword), 8, cipher.data(), cipher.size(), back));
        EXPECT_EQ(back, c.plain);
    }
    std::vector<unsigned char> one;
    ASSERT_TRUE(CryptHelper::AES128Encrypt(bytes(kPassword), 8, "x", one));
    EXPECT_EQ(one.size(), 16u);
}

TEST(CryptHelper, AesRefusesEmptyInputsAndShortCiphers)
{
    std::vector<unsigned char> cipher{1, 2, 3};
    EXPECT_FALSE(CryptHelper::AES128Encrypt(bytes(kPassword), 0, "text", cipher));
    EXPECT_FALSE(CryptHelper::AES128Encrypt(bytes(kPassword), 8, "", cipher));
    // A refused encryption leaves the output vector's old contents in place.
    EXPECT_EQ(cipher, (std::vector<unsigned char>{1, 2, 3}));

    std::string plain = "unchanged";
    const unsigned char data[32] = {};
    EXPECT_FALSE(CryptHelper::AES128Decrypt(bytes(kPassword), 0, data, 16, plain));
    EXPECT_FALSE(CryptHelper::AES128Decrypt(bytes(kPassword), 8, data, 0, plain));
    EXPECT_EQ(plain, "unchanged");
    // Unlike an empty key or cipher, a cipher of 15 bytes clears the output before failing, so the
    // old text is lost.
    EXPECT_FALSE(CryptHelper::AES128Decrypt(bytes(kPassword), 8, data, 15, plain));
    EXPECT_EQ(plain, "");
}

TEST(CryptHelper, AesDecryptsWholeBlocksOfARaggedCipher)
{
    std::vector<unsigned char> cipher;
    ASSERT_TRUE(CryptHelper::AES128Encrypt(bytes(kPassword), 8, "hole cards", cipher));
    cipher.push_back(0x55); // 17 bytes: one whole block and a stray byte
    std::string plain;
    // Success does not mean that the whole input was used: the 17th byte is ignored.
    EXPECT_TRUE(CryptHelper::AES128Decrypt(bytes(kPassword), 8, cipher.data(), cipher.size(), plain));
    EXPECT_EQ(plain, "hole cards");
}

TEST(CryptHelper, WrongKeyDecryptsToOtherText)
{
    std::vector<unsigned char> cipher;
    const std::string text = "3|17|12|40";
    ASSERT_TRUE(CryptHelper::AES128Encrypt(bytes(kPassword), 8, text, cipher));
    const std::string wrong = "passwore";
    std::string plain;
    // A true result says only that blocks were decrypted, not that the password was right, so
    // callers must judge the text themselves.
    EXPECT_TRUE(CryptHelper::AES128Decrypt(bytes(wrong), 8, cipher.data(), cipher.size(), plain));
    EXPECT_NE(plain, text);
    EXPECT_EQ(plain.find('\0'), std::string::npos);
}

} // namespace
