/*
 * Checks the scripts that replace single bytes of a file by other bytes: when a script counts as
 * one, what its items map, and how errors end. AddItems fills a script from short field lists.
 * Convert writes the input to a temporary file, runs ConvertCharacters into a second one and reads
 * that back. The results depend on the global g_CodePage and on the record of message boxes, so
 * the fixture sets the page to 1252 and clears the record around each test.
 */
#include "files/CharConversion.h"
#include "files/SearchScript.h"
#include "engine/EngineGlobals.h"
#include "engine/SearchItem.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

struct ItemFields {
    const wchar_t* search;
    const wchar_t* binarySearch;
    const wchar_t* replace;
    const wchar_t* binaryReplace;
    int regExpr;
};

// Stands in the text field of an item whose bytes are in the matching binary field. Some cases
// leave the search text empty beside a filled binary block, and the block is used then too.
const wchar_t kMarker[] = L"Binary mode -->>";

void AddItems(CSearchScript& script, std::initializer_list<ItemFields> fields)
{
    for (const ItemFields& s : fields) {
        // The script takes the raw pointers and this helper keeps none. Their order counts: a
        // later item overrides an earlier one for the same byte, and messages number the items
        // from 1.
        CSearchItem* item = new CSearchItem;
        item->m_strSearch = s.search;
        item->m_strBinarySearch = s.binarySearch;
        item->m_strReplace = s.replace;
        item->m_strBinaryReplace = s.binaryReplace;
        item->m_bRegExpr = s.regExpr;
        script.m_Items.Add(item);
    }
}

struct Converted {
    int result;
    std::string output;
};

// Converts the bytes through the script; the input file must come out as it went in.
Converted Convert(CSearchScript& script, const std::string& input)
{
    LxTest::TempFolder folder;
    const CString in = folder.Write(L"in.bin", input);
    const CString outPath = folder / L"out.tmp";
    Converted c;
    {
        // The inner block closes the output before it is read back, so all that was written is in
        // the file.
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        c.result = script.ConvertCharacters(in, out);
    }
    c.output = LxTest::ReadFile(outPath);
    EXPECT_EQ(LxTest::ReadFile(in), input);
    return c;
}

class CharConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LxTest::MessageBoxes().Clear();
        m_savedPage = g_CodePage;
        g_CodePage = 1252;
    }
    void TearDown() override
    {
        g_CodePage = m_savedPage;
        LxTest::MessageBoxes().Clear();
    }
    int m_savedPage = 0;
};

TEST_F(CharConversionTest, CommentMakesAConversionScript)
{
    // The comment must start with the two words, in upper or lower case; more text may follow, but
    // a leading blank or a missing last letter is enough to fail.
    const struct {
        const wchar_t* comment;
        bool conversion;
    } cases[] = {
        {L"Character conversion", true},
        {L"CHARACTER CONVERSION Latin-1 to ASCII", true},
        {L"character Conversion", true},
        {L"Character conv", false},
        {L"Character conversio", false},
        {L" Character conversion", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        CSearchScript script;
        script.m_strComment = c.comment;
        AddItems(script, {{L"", L"\\0xE9", L"e", L"", 0}});
        EXPECT_EQ(script.IsCharConversionScript(), c.conversion) << c.comment;
    }
    // Without a search text or a binary search block in any item it is none.
    CSearchScript empty;
    empty.m_strComment = L"Character conversion";
    EXPECT_FALSE(empty.IsCharConversionScript());
    AddItems(empty, {{L"", L"", L"x", L"", 0}});
    EXPECT_FALSE(empty.IsCharConversionScript());
}

struct TableCase {
    const char* name;
    // An initializer_list only points to its elements. They live as long as the array of cases
    // because the lists are written inside its braces.
    std::initializer_list<ItemFields> items;
    int encoding;
    std::string input;
    std::string output;
};

TEST_F(CharConversionTest, ConversionTables)
{
    // Literals are split after a hex escape where the next letter would be read as one more hex
    // digit, as in "\x80" "b", and strings with zero bytes give their length. A script escape
    // takes two hex digits: \0x1E9 is the byte 1E followed by a 9, and the search uses just the
    // first, so the input 1E 9 becomes !9.
    const TableCase cases[] = {
        {"binary block to a letter", {{kMarker, L"\\0xE9", L"e", L"", 0}}, TE_UTF8,
         "caf\xE9 \xE9t\xE9", "cafe ete"},
        {"binary replace block", {{L"a", L"", kMarker, L"\\0x00", 0}}, TE_UTF8,
         "banana", std::string("b\0n\0n\0", 6)},
        {"later item wins", {{L"a", L"", L"1", L"", 0}, {L"a", L"", L"2", L"", 0}}, TE_UTF8,
         "aXa", "2X2"},
        {"pattern mode decodes the search text", {{L"\\0x41", L"", L"z", L"", 1}}, TE_UTF8,
         "A\\B", "z\\B"},
        {"literal mode takes the first character", {{L"\\0x41", L"", L"z", L"", 0}}, TE_UTF8,
         "A\\B", "AzB"},
        {"two characters in UTF-8", {{L"a", L"", L"xy", L"", 0}, {L"b", L"", L"\x00e9", L"", 0}}, TE_UTF8,
         "abc\xE9", "xy\xC3\xA9" "c\xE9"},
        {"two characters in ANSI", {{L"a", L"", L"xy", L"", 0}, {L"b", L"", L"\x00e9", L"", 0}}, TE_ANSI,
         "abc", "xy\xE9" "c"},
        {"empty replacement deletes the byte", {{L"-", L"", L"", L"", 0}}, TE_UTF8,
         "a-b--c", "abc"},
        {"empty replacement beside a long one", {{L"-", L"", L"", L"", 0}, {L"c", L"", L"cc", L"", 0}}, TE_UTF8,
         "a-b--c", "abcc"},
        {"empty binary replace block deletes too", {{L"-", L"", kMarker, L"", 0}}, TE_UTF8,
         "a-b", "ab"},
        {"escapes up to four characters", {{L"", L"\\0x1E9", L"!", L"", 0}}, TE_UTF8,
         "\x1E" "9", "!9"},
        // Malformed or empty items name no byte: zero bytes stay.
        {"item without a search text", {{L"", L"", L"x", L"", 0}, {L"", L"\\", L"y", L"", 0}}, TE_UTF8,
         std::string("a\0b", 3), std::string("a\0b", 3)},
        // Text goes through the code page (1252 here), escape values are bytes.
        {"a replacement through the code page", {{L"a", L"", L"\x20ac", L"", 0}}, TE_UTF8, "ab", "\x80" "b"},
        {"a source through the code page", {{L"\x20ac", L"", L"E", L"", 0}, {L"\x0160", L"", L"S", L"", 0}}, TE_UTF8,
         "\x80\x8A\xAC", "ES\xAC"},
        {"long replacements in ANSI", {{L"a", L"", L"\x20ac\x2122", L"", 0}}, TE_ANSI, "a", "\x80\x99"},
        {"a binary block is bytes in UTF-8 too", {{L"a", L"", kMarker, L"\\0x80\\0x81", 0}}, TE_UTF8, "ab", "\x80\x81" "b"},
        {"an escape byte in pattern mode", {{L"a", L"", L"\\0x80", L"", 1}}, TE_UTF8, "a", "\x80"},
    };
    for (const TableCase& c : cases) {
        CSearchScript script;
        script.m_strComment = L"Character conversion";
        // The encoding matters once a replacement is longer than one character: then é is written
        // as C3 A9 in UTF-8 but as E9 in ANSI, even by an item that holds just that character.
        // Where no replacement is longer, the code page gives one byte in UTF-8 too, as for € to
        // 80. Bytes without an item pass through unchanged.
        script.m_nEncoding = (TextEncoding)c.encoding;
        AddItems(script, c.items);
        const Converted out = Convert(script, c.input);
        EXPECT_EQ(out.result, 1) << c.name;
        EXPECT_EQ(out.output, c.output) << c.name;
    }
    // A disabled item maps its byte all the same.
    CSearchScript script;
    // No script comment is set here: ConvertCharacters does its work without asking for one.
    AddItems(script, {{L"q", L"", L"Q", L"", 0}});
    script.m_Items[0]->m_bDisabled = 1;
    EXPECT_EQ(Convert(script, "qq").output, "QQ");
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

// An entry the code page cannot hold as one byte is refused, by its item and text, and no
// byte of the file is written.
TEST_F(CharConversionTest, EntriesTheCodePageCannotHoldAreRefused)
{
    const struct {
        const char* name;
        std::initializer_list<ItemFields> items;
        int encoding;
        // The part of the message to find; the first case has its fault in the second item, so it
        // says item 2.
        const wchar_t* named;
    } cases[] = {
        {"replacement", {{L"a", L"", L"b", L"", 0}, {L"c", L"", L"\x0142", L"", 0}}, TE_UTF8, L"item 2: code page 1252 cannot hold \"\x0142\""},
        {"source", {{L"\x0416", L"", L"Zh", L"", 0}}, TE_UTF8, L"item 1: code page 1252 cannot hold \"\x0416\""},
        {"long replacement in ANSI", {{L"a", L"", L"x\x0416", L"", 0}}, TE_ANSI, L"item 1: code page 1252 cannot hold \"x\x0416\""},
    };
    for (const auto& c : cases) {
        LxTest::MessageBoxes().Clear();
        CSearchScript script;
        script.m_strComment = L"Character conversion";
        script.m_nEncoding = (TextEncoding)c.encoding;
        AddItems(script, c.items);
        const Converted out = Convert(script, "abc");
        EXPECT_EQ(0, out.result) << c.name;
        EXPECT_EQ("", out.output) << c.name;
        ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size()) << c.name;
        EXPECT_NE(-1, LxTest::MessageBoxes().Shown()[0].text.Find(c.named)) << c.name;
    }
    // Long replacements in UTF-8 hold every character.
    CSearchScript script;
    script.m_nEncoding = TE_UTF8;
    AddItems(script, {{L"a", L"", L"x\x0416", L"", 0}});
    // The same replacement is refused in ANSI above; here Ж becomes D0 96, and b has no item and
    // stays.
    EXPECT_EQ("x\xD0\x96" "b", Convert(script, "ab").output);
}

TEST_F(CharConversionTest, BlockBoundaries)
{
    // An empty file, sizes one below, at and one above 32000, and three bytes past three times
    // 32000, so that the input ends before, on and after such a border.
    for (size_t size : {(size_t)0, (size_t)31999, (size_t)32000, (size_t)32001, (size_t)96003}) {
        std::string input(size, 'a');
        // 32000 is not a multiple of 7, so the letters to replace fall at other places in each
        // stretch of 32000 bytes.
        for (size_t i = 0; i < size; i += 7) input[i] = 'b';
        {
            CSearchScript script;
            AddItems(script, {{L"b", L"", L"B", L"", 0}});
            std::string expected = input;
            for (char& ch : expected)
                if (ch == 'b') ch = 'B';
            const Converted out = Convert(script, input);
            EXPECT_EQ(out.result, 1) << size;
            // EXPECT_TRUE keeps a failure from printing texts of up to 96003 bytes.
            EXPECT_TRUE(out.output == expected) << size;
        }
        {
            CSearchScript script;
            // Each b grows to two bytes, so output and input drift apart: 32001 bytes hold 4572 of
            // them and give 36573.
            AddItems(script, {{L"b", L"", L"<>", L"", 0}});
            std::string expected;
            for (char ch : input) expected += ch == 'b' ? std::string("<>") : std::string(1, ch);
            const Converted out = Convert(script, input);
            EXPECT_EQ(out.result, 1) << size;
            EXPECT_TRUE(out.output == expected) << size;
        }
    }
}

TEST_F(CharConversionTest, ScriptFileRoundTrip)
{
    // As a user writes it: binary blocks, a malformed block (a lone backslash) that names
    // no byte, and a comment in other case.
    LxTest::TempFolder folder;
    const CString path = folder.Write(L"accents.lxs",
                                      "[Script for Lexarion]\r\n"
                                      "character CONVERSION: accents\r\n"
                                      "[Search /b]\r\n\\0xE9\r\n[Replace]\r\ne\r\n"
                                      "[Search /b]\r\n\\0xE8\r\n[Replace /b]\r\n\\0x45\r\n"
                                      "[Search /b]\r\n\\\r\n[Replace]\r\nx\r\n"
                                      "[End of Lexarion Script]\r\n");
    CSearchScript script;
    script.LoadScript(nullptr, path);
    // The malformed block still makes an item; it just maps nothing.
    ASSERT_EQ(script.m_Items.GetSize(), 3);
    EXPECT_TRUE(script.IsCharConversionScript());
    // Six bytes with a backslash and a zero at the end: the third item must turn neither into x.
    const Converted out = Convert(script, std::string("\xE9t\xE8 \\\0", 6));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.output, std::string("etE \\\0", 6));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST_F(CharConversionTest, FileErrorsAreShownAndGiveZero)
{
    LxTest::TempFolder folder;
    CSearchScript script;
    AddItems(script, {{L"a", L"", L"b", L"", 0}});
    const CString outPath = folder.Write(L"out.tmp", "");
    {
        CFile out(outPath, CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(script.ConvertCharacters(folder / L"missing.txt", out), 0);
    }
    ASSERT_EQ(LxTest::MessageBoxes().Shown().size(), 1u);
    EXPECT_NE(LxTest::MessageBoxes().Shown()[0].text.Find(L"missing.txt"), -1);
    LxTest::MessageBoxes().Clear();

    // The output refuses the write: shown, 0, and the input is as it was.
    const CString in = folder.Write(L"in.txt", "banana");
    {
        // Opened for reading only, so writing the converted bytes fails although the input itself
        // can be read.
        CFile readOnly(outPath, CFile::modeRead);
        EXPECT_EQ(script.ConvertCharacters(in, readOnly), 0);
    }
    EXPECT_EQ(LxTest::MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(LxTest::ReadFile(in), "banana");
    // And the input was closed again: it can be removed now.
    EXPECT_TRUE(DeleteFileW(in));
}

}  // namespace
