// The whole-word test by decoded characters: letters of any script in front of and after
// an occurrence count as word characters in every encoding, symbols and blanks do not,
// and a character that cannot be decoded within the bytes allowed counts as none.
#include "engine/WordChars.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    int encoding;
    std::string bytes;   // the character alone
    bool word;
};

const Case kCases[] = {
    {TE_ANSI, "a", true},          {TE_ANSI, "_", true},          {TE_ANSI, "7", true},
    {TE_ANSI, " ", false},         {TE_ANSI, "-", false},         {TE_ANSI, "\xE9", true},    // é
    {TE_ANSI, "\x8A", true},       {TE_ANSI, "\x80", false},      {TE_ANSI, "\xD7", false},   // Š, €, ×
    {TE_BINARY, "\xE9", true},     {TE_BINARY, "\x01", false},
    {TE_UTF8, "x", true},          {TE_UTF8, "\xC3\xA9", true},   {TE_UTF8, "\xD0\x96", true},  // é, Ж
    {TE_UTF8, "\xE2\x82\xAC", false}, {TE_UTF8, "\xE4\xB8\xAD", true},                          // €, 中
    {TE_UTF8, "\xC2\xA0", false},  {TE_UTF8, "\xA9", false},      {TE_UTF8, "\xC3", false},   // nbsp, stray bytes
    {TE_UTF16LE, std::string("x\0", 2), true},   {TE_UTF16LE, std::string("\xE9\0", 2), true},
    {TE_UTF16LE, "\x16\x04", true},              {TE_UTF16LE, "\x14\x20", false},               // Ж, em dash
    {TE_UTF16LE, std::string(" \0", 2), false},  {TE_UTF16LE, "\x3D\xD8", false},               // a lone surrogate
};

}  // namespace

TEST(WordChars, DecodedCharactersOnBothSides)
{
    const int savedPage = g_CodePage;
    g_CodePage = 1252;
    for (const Case& c : kCases) {
        CWordChars words;
        words.Prepare(c.encoding);
        // The character between two blanks, as it stands in front of an occurrence and
        // after one.
        const std::string blank = c.encoding == TE_UTF16LE ? std::string(" \0", 2) : " ";
        const std::string text = blank + c.bytes + blank;
        const unsigned char* data = (const unsigned char*)text.data();
        const int begin = (int)blank.size(), end = begin + (int)c.bytes.size();
        EXPECT_EQ(c.word, words.Before(data + end, end)) << c.encoding << " before, byte 0x" << std::hex
                                                          << (int)(unsigned char)c.bytes[0];
        EXPECT_EQ(c.word, words.At(data + begin, (int)text.size() - begin)) << c.encoding << " after, byte 0x"
                                                                             << std::hex << (int)(unsigned char)c.bytes[0];
    }
    g_CodePage = savedPage;
}

TEST(WordChars, CharactersCutByTheBytesAllowedAreNone)
{
    CWordChars utf8, utf16;
    utf8.Prepare(TE_UTF8);
    utf16.Prepare(TE_UTF16LE);
    const unsigned char e[] = {0xC3, 0xA9};
    EXPECT_TRUE(utf8.Before(e + 2, 2));
    EXPECT_FALSE(utf8.Before(e + 2, 1));   // only the continuation byte may be read
    EXPECT_FALSE(utf8.At(e, 1));           // the lead byte without its continuation
    EXPECT_FALSE(utf8.Before(e, 0));
    const unsigned char zhe[] = {0x16, 0x04};
    EXPECT_TRUE(utf16.At(zhe, 2));
    EXPECT_FALSE(utf16.At(zhe, 1));
    EXPECT_FALSE(utf16.Before(zhe + 2, 1));
}
