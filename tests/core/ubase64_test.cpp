/*
 * Checks base64Encode and base64Decode. Encoding ends each line of at most 76 characters with
 * CRLF. Decoding skips line ends and spaces, carries on after padding, and drops a group too short
 * to make a byte.
 */
#include <gtest/gtest.h>

#include "ubase64.h"

TEST(Base64, EncodeLinesOf76) {
    EXPECT_EQ(base64Encode(""), "");
    EXPECT_EQ(base64Encode("abc"), "YWJj\r\n");
    EXPECT_EQ(base64Encode("ab"), "YWI=\r\n");
    EXPECT_EQ(base64Encode("a"), "YQ==\r\n");
    // The first 57 bytes fill one 76-character line; the 58th becomes a padded group on a second
    // line.
    std::string b58(58, '\xFF');
    std::string e = base64Encode(b58);
    EXPECT_EQ(e, std::string(76, '/') + "\r\n" + "/w==\r\n");
}

TEST(Base64, DecodeSkipsLineEndsAndHandlesPadding) {
    std::string bytes;
    // The test data covers a wide range of byte values, so wrapped char values are exercised.
    for (int i = 0; i < 1000; ++i) bytes += char(i * 7 + i / 3);
    std::string text = base64Encode(bytes);
    EXPECT_EQ(base64Decode(text), bytes);
    std::string flat;
    for (char c : text)
        if (c != '\r' && c != '\n') flat += c;
    EXPECT_EQ(base64Decode(flat), bytes);
    EXPECT_EQ(base64Decode("YW Jj\n"), "abc");
    EXPECT_EQ(base64Decode("YWI="), "ab");
    EXPECT_EQ(base64Decode("YQ=="), "a");
    EXPECT_EQ(base64Decode("YQ==YWI="), "aab");  // "=" ends a group, decoding goes on
    EXPECT_EQ(base64Decode("YWI"), "ab");        // an unpadded end still gives its bytes
    EXPECT_EQ(base64Decode("Y"), "");
    EXPECT_EQ(base64Decode("!@#$"), "");
}
