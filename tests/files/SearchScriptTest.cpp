/*
 * Tests CSearchScript from both ends: scripts built in memory are saved and their bytes on disk
 * compared, and saved or hand-made bytes are loaded and the resulting items, path pairs, options,
 * expression and chained scripts checked. The fixture gives each test a temporary folder, empties
 * the shared record of message boxes and puts the global code page back afterwards. Loops that
 * load several scripts clear that record first, since the number of boxes is part of what they
 * check. Later tests call the parsing methods directly on bounded memory, then cut and mutate
 * scripts around the reader's 32000-byte window.
 */
#include "files/SearchScript.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "engine/EngineGlobals.h"
#include "engine/GuardedBytes.h"
#include "framework/Framework.h"
#include "resources/resource.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

using LxTest::MessageBoxes;

CString Loaded(unsigned int id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// This text in an item's search or replace field says that the real content is in the binary field
// beside it. A binary field filled in next to ordinary search text does not make the block binary,
// as the header test below shows.
CString Marker() { return Loaded(IDS_BINARY_MODE); }

// The first conversion measures, the second fills the buffer. Passing the length instead of -1
// keeps a terminating zero out of the result and carries embedded zeros along. Empty text measures
// as 0 and skips the second call.
std::string Utf8(const CString& s)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    if (n) WideCharToMultiByte(CP_UTF8, 0, s, s.GetLength(), &out[0], n, nullptr, nullptr);
    return out;
}

// The new item is handed to the script's list as a raw pointer and no test deletes it. The
// returned pointer is for setting further fields while the item is still in that script.
CSearchItem* AddItem(CSearchScript& script, const wchar_t* search, const wchar_t* replace)
{
    CSearchItem* item = new CSearchItem;
    item->m_strSearch = search;
    item->m_strReplace = replace;
    script.m_Items.Add(item);
    return item;
}

// The list is flat: pair k has its path at index 2k and its mask at 2k + 1. Both calls must stay
// together and in this order, or every later pair would be read shifted by one.
void AddPair(CSearchScript& script, const wchar_t* path, const wchar_t* mask)
{
    script.m_PathMasks.Add(path);
    script.m_PathMasks.Add(mask);
}

// The fields a script file carries for an item.
void ExpectSameItem(const CSearchItem& a, const CSearchItem& b, int index)
{
    // The checks below do not stop at a failure, so one call reports all fields that differ. The
    // index is needed because callers run this in a loop, where the line number alone would not
    // tell which item failed.
    SCOPED_TRACE(testing::Message() << "item " << index);
    EXPECT_EQ(a.m_strSearch, b.m_strSearch);
    EXPECT_EQ(a.m_strReplace, b.m_strReplace);
    EXPECT_EQ(a.m_strBinarySearch, b.m_strBinarySearch);
    EXPECT_EQ(a.m_strBinaryReplace, b.m_strBinaryReplace);
    EXPECT_EQ(a.m_strSearchComment, b.m_strSearchComment);
    EXPECT_EQ(a.m_strReplaceComment, b.m_strReplaceComment);
    EXPECT_EQ(a.m_bMatchCase, b.m_bMatchCase);
    EXPECT_EQ(a.m_bRegExpr, b.m_bRegExpr);
    EXPECT_EQ(a.m_bWholeWord, b.m_bWholeWord);
    EXPECT_EQ(a.m_bIgnoreWhitespace, b.m_bIgnoreWhitespace);
    EXPECT_EQ(a.m_bHtmlMode, b.m_bHtmlMode);
    EXPECT_EQ(a.m_bDisabled, b.m_bDisabled);
    EXPECT_EQ(a.m_nRepeatCount, b.m_nRepeatCount);
    EXPECT_EQ(a.m_bAppend, b.m_bAppend);
    EXPECT_EQ(a.m_bPrepend, b.m_bPrepend);
}

// The message box record and g_CodePage are global, so a test that left them changed would
// influence the ones after it. Both are therefore handled here and not in the single tests.
class SearchScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageBoxes().Clear();
        m_savedCodePage = g_CodePage;
    }
    // This runs even when an ASSERT has left the test body early, so tests can set g_CodePage
    // without restoring it themselves.
    void TearDown() override
    {
        MessageBoxes().Clear();
        g_CodePage = m_savedCodePage;
    }

    // Loads hand-made bytes as a script file.
    void LoadBytes(CSearchScript& script, const std::string& bytes, const wchar_t* name = L"t.lxs")
    {
        // The null first argument means that no template item supplies switches. Repeated loads in
        // a test use the same default file name, so what distinguishes them is the bytes alone.
        script.LoadScript(nullptr, m_temp.Write(name, bytes));
    }
    // Copies the texts recorded since the last Clear, in the order shown. A test that goes through
    // several cases must clear the record between them, or boxes of an earlier case are counted
    // again.
    std::vector<CString> Boxes() const
    {
        std::vector<CString> out;
        for (const LxTest::ShownBox& b : MessageBoxes().Shown()) out.push_back(b.text);
        return out;
    }

    // The test framework builds a new fixture object for each test, so files from one test are not
    // seen by another.
    LxTest::TempFolder m_temp;
    int m_savedCodePage = 0;
};

// ---------------------------------------------------------------------------------------
// The writer

TEST_F(SearchScriptTest, WritesTheDocumentedLayout)
{
    CSearchScript script;
    script.m_bNoOwnOptions = 1;   // as a script loaded from a file without options
    script.m_strComment = L"Rename the old prefix";
    script.m_strExpression = L"E1 AND NOT E2";
    CSearchItem* first = AddItem(script, L"Old*", L"New*");
    first->m_bRegExpr = 1;
    first->m_strSearchComment = L"first term";
    CSearchItem* second = AddItem(script, L"Preliminary", L"Final");
    // A new item matches case by default, and the header letter i states the opposite. Setting
    // this field to 0 is what adds the i to "/iw" below, while the first item shows no i.
    second->m_bMatchCase = 0;
    second->m_bWholeWord = 1;
    AddPair(script, L"D:\\Notes", L"*.txt");
    CString name = m_temp / L"layout.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    // A successful save makes the target the script's own file name.
    EXPECT_EQ(name, script.m_strFile);
    // The whole file is compared, so the order of the blocks is fixed too: comment, expression,
    // items, pairs, end marker. The byte-order mark comes from the UTF-8 default of a new script.
    // "D:\Notes" has no closing backslash, so its mask is set off by a semicolon.
    EXPECT_EQ("\xEF\xBB\xBF"
              "[Script for Lexarion]\r\n"
              "Rename the old prefix\r\n"
              "[Expression]\r\n"
              "E1 AND NOT E2\r\n"
              "[Search /x]first term\r\n"
              "Old*\r\n"
              "[Replace]\r\n"
              "New*\r\n"
              "[Search /iw]\r\n"
              "Preliminary\r\n"
              "[Replace]\r\n"
              "Final\r\n"
              "[Path]\r\n"
              "D:\\Notes;*.txt\r\n"
              "[End of Lexarion Script]\r\n",
              LxTest::ReadFile(name));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchScriptTest, SearchHeaderLettersAndRepeatCount)
{
    // The letters come in the fixed order b, i, x, w, h, t, g, where i stands for match case being
    // off. A repeat count of 1 is not written; other counts get a switch group of their own. With
    // no letters but a count of 3 the first group is left as a bare slash, which gives "[Search /
    // /r3]".
    struct Case {
        int matchCase, regExpr, wholeWord, whitespace, html, disabled, repeat;
        bool binary;
        const char* header;
    } cases[] = {
        {1, 0, 0, 0, 0, 0, 1, false, "[Search]"},
        {1, 0, 0, 0, 0, 0, 3, false, "[Search / /r3]"},
        {0, 1, 0, 0, 0, 0, 2, false, "[Search /ix /r2]"},
        {0, 1, 1, 1, 1, 1, 1, true, "[Search /bixwhtg]"},
        {1, 0, 0, 0, 0, 1, -1, false, "[Search /g /r-1]"},
        {1, 0, 0, 0, 1, 0, 0, false, "[Search /t /r0]"},
    };
    for (const Case& c : cases) {
        CSearchScript script;
        script.m_bNoOwnOptions = 1;
        CSearchItem* item = AddItem(script, c.binary ? Marker().GetString() : L"s", L"r");
        // Set in every case, although only one case expects the letter b. This shows that the
        // marker in the search text decides and not the presence of binary data.
        item->m_strBinarySearch = L"\\0x41";
        item->m_bMatchCase = c.matchCase;
        item->m_bRegExpr = c.regExpr;
        item->m_bWholeWord = c.wholeWord;
        item->m_bIgnoreWhitespace = c.whitespace;
        item->m_bHtmlMode = c.html;
        item->m_bDisabled = c.disabled;
        item->m_nRepeatCount = c.repeat;
        CString name = m_temp / L"h.lxs";
        ASSERT_TRUE(script.SaveScript(name));
        std::string text = LxTest::ReadFile(name);
        // The line breaks on both sides make this a match of the whole line, so stray text before
        // or after the header would fail the case.
        EXPECT_NE(std::string::npos, text.find(std::string("\r\n") + c.header + "\r\n")) << c.header << "\n" << text;
    }
}

TEST_F(SearchScriptTest, EmptyScriptIsRefusedAndNoFileWritten)
{
    CSearchScript script;
    script.m_strFile = L"before.lxs";
    // A replacement without search text does not count as content, and the script has no path pair
    // either. A pair alone would be enough, as the options test below saves scripts without items.
    AddItem(script, L"", L"replacement only");
    CString name = m_temp / L"empty.lxs";
    EXPECT_FALSE(script.SaveScript(name));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(CString(L"Cannot save empty script file."), Boxes()[0]);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(name));
    // The refusal comes before the script takes over the new name, unlike a save that fails while
    // writing, which leaves the target name in the script.
    EXPECT_EQ(CString(L"before.lxs"), script.m_strFile);
}

TEST_F(SearchScriptTest, OptionsBlockOnlyForScriptsWithOwnOptions)
{
    CString name = m_temp / L"pair.lxs";
    // Loaded from a file without options: header, pair and end marker only.
    CSearchScript loaded;
    // These bytes carry no byte-order mark, so the script is ANSI and is written back without one.
    // That is why the comparison below expects exactly the same bytes.
    LoadBytes(loaded, "[Script for Lexarion]\r\n[Path]\r\nC:\\Texts\\*.txt\r\n[End of Lexarion Script]\r\n");
    // For a script loaded without an options block GetOptions returns null instead of creating
    // options. Otherwise merely asking for them would add a block to the next save.
    EXPECT_EQ(nullptr, loaded.GetOptions());
    ASSERT_TRUE(loaded.SaveScript(name));
    EXPECT_EQ("[Script for Lexarion]\r\n[Path]\r\nC:\\Texts\\*.txt\r\n[End of Lexarion Script]\r\n",
              LxTest::ReadFile(name));

    // The same content made in the program: an "[Options]" block with the template's values.
    CSearchOptions templateOptions;
    templateOptions.m_nMaxDisplayChars = 321;
    CSearchScript made;
    // The script keeps the address of the template options. They are declared before the scripts
    // that use them and so outlive them.
    made.m_pTemplateOptions = &templateOptions;
    AddPair(made, L"C:\\Texts\\", L"*.txt");
    ASSERT_TRUE(made.SaveScript(name));
    std::string text = LxTest::ReadFile(name);
    // Position 0 fixes the start of the file: the mark, the header, then the options block with
    // the sub-folder key first.
    EXPECT_EQ(0u, text.find("\xEF\xBB\xBF[Script for Lexarion]\r\n[Options]\r\nSearch_subdir="));
    EXPECT_NE(std::string::npos, text.find("\r\nMax Display Chars=321\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\n[Path]\r\nC:\\Texts\\*.txt\r\n[End of Lexarion Script]\r\n"));

    // Only the sub-folder choice.
    CSearchScript subdirOnly;
    subdirOnly.m_pTemplateOptions = &templateOptions;
    // Changed after the pointer was set, yet expected in the file as 1: the script reads the
    // template through the pointer and holds no early copy.
    templateOptions.m_bSearchSubdirs = 1;
    subdirOnly.m_bSubdirOptionOnly = 1;
    AddPair(subdirOnly, L"C:\\Texts\\", L"*.txt");
    ASSERT_TRUE(subdirOnly.SaveScript(name));
    // "[Path]" must follow directly after the sub-folder line, which shows that no other option is
    // written in this mode.
    EXPECT_EQ(0u, LxTest::ReadFile(name).find("\xEF\xBB\xBF[Script for Lexarion]\r\n[Options]\r\nSearch_subdir=1\r\n[Path]\r\n"));
}

TEST_F(SearchScriptTest, PathLineLeavesOutTheSemicolonOnlyWhereItReadsBack)
{
    CSearchScript script;
    script.m_bNoOwnOptions = 1;
    AddPair(script, L"C:\\Texts\\", L"*.txt");
    AddPair(script, L"D:\\Notes", L"*.txt");
    AddPair(script, m_temp.Path(), L"");          // an existing folder without mask
    // Here the semicolon has to stay: the folder part is itself a list, so the reader needs the
    // explicit separator to tell where the folders end and the masks begin.
    AddPair(script, L"C:\\A;C:\\B\\", L"*.c;*.h");
    CString name = m_temp / L"paths.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    std::string text = LxTest::ReadFile(name);
    EXPECT_NE(std::string::npos, text.find("[Path]\r\nC:\\Texts\\*.txt\r\n"));
    EXPECT_NE(std::string::npos, text.find("[Path]\r\nD:\\Notes;*.txt\r\n"));
    EXPECT_NE(std::string::npos, text.find("[Path]\r\nC:\\A;C:\\B\\;*.c;*.h\r\n"));

    CSearchScript back;
    back.LoadScript(nullptr, name);
    ASSERT_EQ(8, back.m_PathMasks.GetSize());
    // "D:\Notes" comes back with a closing backslash because the reader completes folder paths, so
    // saved and loaded pairs may differ in that character. The null entry stands for the temporary
    // folder, whose path is known only at run time.
    const wchar_t* expected[] = {L"C:\\Texts\\", L"*.txt", L"D:\\Notes\\", L"*.txt",
                                 nullptr, L"", L"C:\\A;C:\\B\\", L"*.c;*.h"};
    for (int i = 0; i < 8; ++i) {
        CString want = expected[i] ? CString(expected[i]) : m_temp.Path();
        EXPECT_EQ(0, want.CompareNoCase(back.m_PathMasks[i])) << i << " " << back.m_PathMasks[i].GetString();
    }
}

TEST_F(SearchScriptTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // The target is a folder: the finished file cannot take its place.
    CString target = m_temp.MakeFolder(L"taken.lxs");
    CSearchScript script;
    AddItem(script, L"a", L"b");
    EXPECT_FALSE(script.SaveScript(target));
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_NE(0u, GetFileAttributesW(target) & FILE_ATTRIBUTE_DIRECTORY);
    // The script already carries the new name although the save failed. Code that calls SaveScript
    // must go by the return value and not by this field.
    EXPECT_EQ(target, script.m_strFile);

    // A folder that does not exist: the error names the script, nothing is created.
    MessageBoxes().Clear();
    CString missing = m_temp / L"no such folder\\s.lxs";
    EXPECT_FALSE(script.SaveScript(missing));
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_GE(Boxes()[0].Find(L"s.lxs"), 0) << Boxes()[0].GetString();

    // Lists what is left in the temporary folder, passing over the two entries "." and "..". One
    // entry is expected, the folder taken.lxs made above, so a temporary file from either failed
    // save would raise the count and be named.
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(m_temp / L"*", &fd);
    int entries = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) {
                ++entries;
                EXPECT_EQ(0, wcscmp(fd.cFileName, L"taken.lxs")) << fd.cFileName;
            }
        } while (FindNextFileW(h, &fd));
        // An open search handle can keep the folder from being removed, so it is closed before the
        // fixture deletes the temporary folder.
        FindClose(h);
    }
    EXPECT_EQ(1, entries);
}

TEST_F(SearchScriptTest, SavingReplacesAnExistingScriptWhole)
{
    // The old content is much longer than the new script, so writing over it without cutting the
    // file would leave a tail of x bytes and fail the comparison.
    CString name = m_temp.Write(L"old.lxs", std::string(5000, 'x'));
    CSearchScript script;
    script.m_bNoOwnOptions = 1;
    AddItem(script, L"a", L"b");
    ASSERT_TRUE(script.SaveScript(name));
    EXPECT_EQ("\xEF\xBB\xBF[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
              LxTest::ReadFile(name));
}

TEST_F(SearchScriptTest, AnsiScriptKeepsItsEncodingUnlessATextNeedsMore)
{
    // Fixes the meaning of the byte E9 as é, whatever code page the machine running the test uses.
    g_CodePage = 1252;
    CString name = m_temp / L"ansi.lxs";
    CSearchScript script;
    LoadBytes(script, "[Script for Lexarion]\r\n[Search]\r\ncaf\xE9\r\n[Replace]\r\nx\r\n[End of Lexarion Script]\r\n");
    EXPECT_EQ(TE_ANSI, script.m_nEncoding);
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"caf\x00e9"), script.m_Items[0]->m_strSearch);
    ASSERT_TRUE(script.SaveScript(name));
    EXPECT_EQ("[Script for Lexarion]\r\n[Search]\r\ncaf\xE9\r\n[Replace]\r\nx\r\n[End of Lexarion Script]\r\n",
              LxTest::ReadFile(name));

    // A character that code page 1252 cannot hold would become '?': the file goes UTF-8.
    script.m_Items[0]->m_strReplace = L"\x0436";
    ASSERT_TRUE(script.SaveScript(name));
    // The switch to UTF-8 is stored in the script and not just applied to this one file, so later
    // saves stay in UTF-8.
    EXPECT_EQ(TE_UTF8, script.m_nEncoding);
    CSearchScript back;
    back.LoadScript(nullptr, name);
    ASSERT_EQ(1, back.m_Items.GetSize());
    EXPECT_EQ(CString(L"\x0436"), back.m_Items[0]->m_strReplace);
    // The text that was already there must be converted along with the new one: é is the single
    // byte E9 in the first file and the two bytes C3 A9 in this one.
    EXPECT_EQ(CString(L"caf\x00e9"), back.m_Items[0]->m_strSearch);
}

TEST_F(SearchScriptTest, HeaderCommentWithLineBreakStaysOnItsLine)
{
    CSearchScript script;
    script.m_bNoOwnOptions = 1;
    CSearchItem* item = AddItem(script, L"find", L"put");
    item->m_strSearchComment = L"two\r\nlines";
    item->m_strReplaceComment = L"also\ntwo";
    CString name = m_temp / L"c.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    CSearchScript back;
    back.LoadScript(nullptr, name);
    ASSERT_EQ(1, back.m_Items.GetSize());
    EXPECT_EQ(CString(L"find"), back.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"put"), back.m_Items[0]->m_strReplace);
    // A header comment shares the line of its header, so a line break in it would push the rest
    // into the search text. CR and LF are each replaced by a blank, which is why CR LF leaves two
    // blanks here and the lone LF below leaves one.
    EXPECT_EQ(CString(L"two  lines"), back.m_Items[0]->m_strSearchComment);
    EXPECT_EQ(CString(L"also two"), back.m_Items[0]->m_strReplaceComment);
}

// ---------------------------------------------------------------------------------------
// Write, then read

TEST_F(SearchScriptTest, RoundTripOfItemsInBothEncodings)
{
    const TextEncoding encodings[] = {TE_UTF8, TE_ANSI};
    for (TextEncoding encoding : encodings) {
        SCOPED_TRACE(encoding == TE_UTF8 ? "UTF-8" : "ANSI");
        // Code page 1252 holds every character used in this test, so the ANSI pass stays ANSI and
        // is not turned into UTF-8 by the save.
        g_CodePage = 1252;
        CSearchScript script;
        script.m_bNoOwnOptions = 1;
        script.m_nEncoding = encoding;
        script.m_strComment = L"Two lines\r\nof comment \x00e9";
        // The script ends up with 13 items, eight from the loop and five after it, so E9 is a
        // valid reference. It names the binary item.
        script.m_strExpression = L"E1 AND (E2 OR E9)";
        // Every switch alone, then all together.
        for (int sw = 0; sw < 8; ++sw) {
            CSearchItem* item = AddItem(script, L"text", L"repl");
            // Gives the items the texts text0 to text7, so that two items read in the wrong order
            // cannot pass as equal.
            item->m_strSearch.AppendFormat(L"%d", sw);
            if (sw == 0) item->m_bMatchCase = 0;
            if (sw == 1) item->m_bRegExpr = 1;
            if (sw == 2) item->m_bWholeWord = 1;
            if (sw == 3) item->m_bIgnoreWhitespace = 1;
            if (sw == 4) item->m_bHtmlMode = 1;
            if (sw == 5) item->m_bDisabled = 1;
            if (sw == 6) item->m_nRepeatCount = 12;
            if (sw == 7) {
                item->m_bMatchCase = 0;
                item->m_bRegExpr = item->m_bWholeWord = item->m_bIgnoreWhitespace = 1;
                item->m_bHtmlMode = item->m_bDisabled = 1;
                // Zero differs from the default of 1 and has to be written as "/r0". A writer that
                // treated 0 as nothing to say would bring back 1.
                item->m_nRepeatCount = 0;
            }
        }
        CSearchItem* binary = AddItem(script, Marker(), Marker());
        binary->m_strBinarySearch = L"\\0x00\\0xFF[";
        binary->m_strBinaryReplace = L"\\r\\n";
        binary->m_strSearchComment = L"bytes \x00e9";
        binary->m_strReplaceComment = L"line break";
        AddItem(script, L"ends with a line break\r\n", L"\r\n");
        // An empty item between filled ones must survive, because the expression refers to items
        // by position and dropping one would shift those after it.
        AddItem(script, L"", L"");
        // Neither bracket here starts a block: the first is escaped by a backslash, and
        // "[Searching" goes on with a letter after the keyword. The replace text mixes a lone LF
        // and a lone CR, which must not be changed to CR LF.
        AddItem(script, L"first line\r\n\\[Path] escaped\r\n[Searching on\r\nlast", L"multi\nline\rtext");
        AddItem(script, L"caf\x00e9 na\x00efve", L"\x00c5ngstr\x00f6m");
        AddPair(script, L"C:\\Texts\\", L"*.txt");
        CString chained = m_temp.Write(L"next.lxs", "x");
        script.m_ChainedScripts.Add(chained);
        // Names a file that does not exist. It is dropped on reading, so the list read back has
        // one entry where the saved one had two.
        script.m_ChainedScripts.Add(m_temp / L"missing.lxs");
        CString name = m_temp / L"round.lxs";
        ASSERT_TRUE(script.SaveScript(name));
        EXPECT_EQ(encoding, script.m_nEncoding);

        CSearchScript back;
        back.LoadScript(nullptr, name);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(name, back.m_strFile);
        EXPECT_EQ(encoding, back.m_nEncoding);
        EXPECT_EQ(script.m_strComment, back.m_strComment);
        // This has to stop the test on a difference, since the loop below uses the same index for
        // both lists.
        ASSERT_EQ(script.m_Items.GetSize(), back.m_Items.GetSize());
        EXPECT_EQ(script.m_strExpression, back.m_strExpression);
        for (int i = 0; i < script.m_Items.GetSize(); ++i) ExpectSameItem(*script.m_Items[i], *back.m_Items[i], i);
        ASSERT_EQ(2, back.m_PathMasks.GetSize());
        EXPECT_EQ(CString(L"C:\\Texts\\"), back.m_PathMasks[0]);
        EXPECT_EQ(CString(L"*.txt"), back.m_PathMasks[1]);
        ASSERT_EQ(1, back.m_ChainedScripts.GetSize());
        EXPECT_EQ(chained, back.m_ChainedScripts[0]);
        EXPECT_EQ(nullptr, back.GetOptions());
    }
}

TEST_F(SearchScriptTest, AppendAndPrependBlocksRoundTrip)
{
    CSearchScript script;
    script.m_bNoOwnOptions = 1;
    CSearchItem* append = AddItem(script, Marker(), L"tail text");
    append->m_bAppend = 1;
    append->m_bRegExpr = 1;
    CSearchItem* prepend = AddItem(script, Marker(), L"head text");
    prepend->m_bPrepend = 1;
    CString name = m_temp / L"ap.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    // Saving changes the item itself: the placeholder is put into its binary search field, and
    // this text is what tells the reader to set the append flag again.
    EXPECT_EQ(CString(L"%%LXAPPEND%%"), append->m_strBinarySearch);
    std::string text = LxTest::ReadFile(name);
    EXPECT_NE(std::string::npos, text.find("[Search /bx]\r\n%%LXAPPEND%%\r\n[Replace]\r\ntail text\r\n"));
    EXPECT_NE(std::string::npos, text.find("[Search /b]\r\n%%LXPREPEND%%\r\n"));

    CSearchScript back;
    back.LoadScript(nullptr, name);
    ASSERT_EQ(2, back.m_Items.GetSize());
    EXPECT_EQ(Marker(), back.m_Items[0]->m_strSearch);
    EXPECT_EQ(1, back.m_Items[0]->m_bAppend);
    // The pattern switch is written as x but does not come back, because a block that appends has
    // no search text to which a pattern could apply.
    EXPECT_EQ(0, back.m_Items[0]->m_bRegExpr);
    EXPECT_EQ(1, back.m_Items[1]->m_bPrepend);
    EXPECT_EQ(CString(L"head text"), back.m_Items[1]->m_strReplace);
}

TEST_F(SearchScriptTest, OptionsRoundTripInBothEncodings)
{
    const TextEncoding encodings[] = {TE_UTF8, TE_ANSI};
    for (TextEncoding encoding : encodings) {
        g_CodePage = 1252;
        CSearchOptions templateOptions;
        templateOptions.m_bSearchSubdirs = 1;
        templateOptions.m_nPromptMode = 2;
        templateOptions.m_nMaxDisplayChars = 777;
        templateOptions.m_strBeforeHit = L"\x00ab";
        templateOptions.m_strZipMask = L"*.zip;*.jar";
        CSearchScript script;
        script.m_pTemplateOptions = &templateOptions;
        script.m_nEncoding = encoding;
        // The loop count is taken from the script and not from the template, and reaches the file
        // as an option. After loading it is found in the script and in its options.
        script.m_nLoopCount = 5;
        AddItem(script, L"x", L"y");
        CString name = m_temp / L"opt.lxs";
        ASSERT_TRUE(script.SaveScript(name));
        std::string text = LxTest::ReadFile(name);
        // The character « is the single byte AB in code page 1252 and the bytes C2 AB in UTF-8, so
        // this line shows that option values follow the encoding of the script.
        if (encoding == TE_ANSI) EXPECT_NE(std::string::npos, text.find("Before Hit=\xAB\r\n"));
        else EXPECT_NE(std::string::npos, text.find("Before Hit=\xC2\xAB\r\n"));

        CSearchScript back;
        back.LoadScript(nullptr, name);
        CSearchOptions* options = back.GetOptions();
        ASSERT_NE(nullptr, options);
        EXPECT_EQ(0, back.m_bNoOwnOptions);
        // The value 1 comes from the sub-folder option in the file. A script for which no such
        // choice was made has 2 here.
        EXPECT_EQ(1, back.m_nSubdirOverride);
        EXPECT_EQ(5, back.m_nLoopCount);
        EXPECT_EQ(1, options->m_bSearchSubdirs);
        EXPECT_EQ(2, options->m_nPromptMode);
        EXPECT_EQ(777, options->m_nMaxDisplayChars);
        EXPECT_EQ(5, options->m_nScriptLoop);
        EXPECT_EQ(CString(L"\x00ab"), options->m_strBeforeHit);
        EXPECT_EQ(CString(L"*.zip;*.jar"), options->m_strZipMask);
        ASSERT_EQ(1, back.m_Items.GetSize());
        EXPECT_EQ(CString(L"y"), back.m_Items[0]->m_strReplace);
    }
}

// ---------------------------------------------------------------------------------------
// The object

TEST_F(SearchScriptTest, NewScriptDefaultsAndOptionsOnDemand)
{
    CSearchScript script;
    EXPECT_EQ(TE_UTF8, script.m_nEncoding);
    EXPECT_EQ(2, script.m_nSubdirOverride);
    EXPECT_EQ(1, script.m_nLoopCount);
    CSearchOptions* options = script.GetOptions();
    ASSERT_NE(nullptr, options);
    EXPECT_EQ(CSearchOptions().m_nMaxDisplayChars, options->m_nMaxDisplayChars);
    EXPECT_EQ(1, options->m_nScriptLoop);
    // A second call returns the object made by the first, so a caller may change options through
    // the pointer.
    EXPECT_EQ(options, script.GetOptions());
    // The sub-folder choice and the loop count belong to the script, and GetOptions carries them
    // into the options on a later call too. Code that wants to change them has to set them on the
    // script.
    script.m_nSubdirOverride = 1;
    script.m_nLoopCount = -1;
    EXPECT_EQ(1, script.GetOptions()->m_bSearchSubdirs);
    EXPECT_EQ(-1, script.GetOptions()->m_nScriptLoop);

    // A load without "[Options]" drops them; GetOptions then makes none.
    LoadBytes(script, "[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n");
    EXPECT_EQ(nullptr, script.GetOptions());
    // The file sets no loop count, and loading it leaves the earlier -1 in place while the options
    // are dropped.
    EXPECT_EQ(-1, script.m_nLoopCount);
}

TEST_F(SearchScriptTest, DefaultExpression)
{
    CSearchScript script;
    CString out = L"unchanged";
    script.BuildDefaultExpression(out);
    // With no items there is nothing to join, and the output string is left untouched instead of
    // being emptied. Callers that reuse a string must clear it themselves.
    EXPECT_EQ(CString(L"unchanged"), out);
    for (int i = 0; i < 3; ++i) AddItem(script, L"s", L"r");
    script.BuildDefaultExpression(out);
    EXPECT_EQ(CString(L"E1 OR E2 OR E3"), out);
    script.m_strExpression = L"E1 OR E2 OR E3";
    script.DropDefaultExpression();
    EXPECT_TRUE(script.m_strExpression.IsEmpty());
    // Means the same as the default for two items but is a different text. The comparison is by
    // text, so an expression typed in another order is kept.
    script.m_strExpression = L"E2 OR E1";
    script.DropDefaultExpression();
    EXPECT_EQ(CString(L"E2 OR E1"), script.m_strExpression);
}

TEST_F(SearchScriptTest, CopyFromIsDeep)
{
    CSearchOptions templateOptions;
    CSearchItem templateItem;
    CSearchScript source;
    source.m_pTemplateOptions = &templateOptions;
    source.m_pTemplateItem = &templateItem;
    AddItem(source, L"s", L"r")->m_bWholeWord = 1;
    AddPair(source, L"C:\\", L"*.c");
    source.m_strExpression = L"E1";
    source.m_strComment = L"c";
    source.m_strFile = L"f.lxs";
    source.m_ChainedScripts.Add(L"n.lxs");
    source.m_nLoopCount = 4;
    source.m_nEncoding = TE_ANSI;
    // Creates the options of the source. Without this call there would be none to copy, and the
    // checks on separate option objects below would have nothing to compare.
    source.GetOptions()->m_nMaxDisplayChars = 99;

    CSearchScript copy;
    // Present so that the item count of 1 after the copy proves replacement: appending would give
    // 2.
    AddItem(copy, L"old", L"old");
    copy.CopyFrom(source);
    ASSERT_EQ(1, copy.m_Items.GetSize());
    EXPECT_NE(source.m_Items[0], copy.m_Items[0]);
    ExpectSameItem(*source.m_Items[0], *copy.m_Items[0], 0);
    EXPECT_EQ(2, copy.m_PathMasks.GetSize());
    EXPECT_EQ(CString(L"E1"), copy.m_strExpression);
    EXPECT_EQ(CString(L"f.lxs"), copy.m_strFile);
    EXPECT_EQ(1, copy.m_ChainedScripts.GetSize());
    EXPECT_EQ(4, copy.m_nLoopCount);
    EXPECT_EQ(TE_ANSI, copy.m_nEncoding);
    // The two template pointers are copied as addresses, so both scripts share the templates.
    // Items and options are new objects, and changing them in one script does not touch the other.
    EXPECT_EQ(&templateOptions, copy.m_pTemplateOptions);
    EXPECT_EQ(&templateItem, copy.m_pTemplateItem);
    ASSERT_NE(nullptr, copy.m_pOptions);
    EXPECT_NE(source.m_pOptions, copy.m_pOptions);
    EXPECT_EQ(99, copy.m_pOptions->m_nMaxDisplayChars);
    // Copying a script onto itself must not clear its lists before reading from them, which would
    // leave it empty.
    copy.CopyFrom(copy);
    EXPECT_EQ(1, copy.m_Items.GetSize());

    copy.RemoveAllItems();
    EXPECT_TRUE(copy.m_strFile.IsEmpty());
    EXPECT_EQ(0, copy.m_Items.GetSize());
    // Removing the items also clears the file name but leaves the path pairs, so the script can be
    // filled with new items for the same folders.
    EXPECT_EQ(2, copy.m_PathMasks.GetSize());
    EXPECT_FALSE(copy.HasSearchText());
    // Search text counts even when it exists just in the binary field. The two pairs left in the
    // script did not count for the check above.
    AddItem(copy, L"", L"")->m_strBinarySearch = L"\\0x01";
    EXPECT_TRUE(copy.HasSearchText());
}

TEST_F(SearchScriptTest, ReloadFromItsOwnFileName)
{
    CString name = m_temp.Write(L"self.lxs", "[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n");
    CSearchScript script;
    script.LoadScript(nullptr, name);
    script.m_Items[0]->m_strSearch = L"changed by a run";
    // The argument is the script's own member, which a load rewrites and a failed load empties.
    // The name therefore has to survive the reset at the start of the load.
    script.LoadScript(nullptr, script.m_strFile);
    EXPECT_EQ(name, script.m_strFile);
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"a"), script.m_Items[0]->m_strSearch);

    // A null or empty name drops the options and the comment only.
    script.LoadScript(nullptr, L"");
    EXPECT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(name, script.m_strFile);
}

// ---------------------------------------------------------------------------------------
// The reader on hand-made files

struct ReadCase {
    const char* name;
    const char* bytes;
    // With 0 here the loop stops after the counts, so the fields below are unused and may be null.
    int items;
    // For the first item: search, replace, match case, pattern, whole word, repeat, comment.
    const wchar_t* search;
    const wchar_t* replace;
    // The repeat count is 1 when the header has no r switch and 0 when the r has no digits.
    int matchCase, regExpr, wholeWord, repeat;
    const wchar_t* searchComment;
    // Number of path and mask pairs. The list in the script holds twice as many strings.
    int pairs;
};

TEST_F(SearchScriptTest, ReadsHandMadeFiles)
{
    const char* H = "[Script for Lexarion]\r\n";
    // Rules the table fixes: a block's text loses one closing line break, so the block "a", LF, LF
    // gives "a" and one LF. Switches end with the header line even without a bracket, so "/x]" on
    // the next line is text. A count too large for an int becomes 2147483647. An unescaped header
    // ends a block even in mid-line. An item is kept once something closes it, so a last block
    // without an end marker is lost.
    const ReadCase cases[] = {
        {"keywords in capitals", "[SEARCH /I]\r\nabc\r\n[REPLACE]\r\nx\r\n[END OF LEXARION SCRIPT]\r\n",
         1, L"abc", L"x", 0, 0, 0, 1, L"", 0},
        {"r without digits", "[Search /r]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 0, 0, 0, L"", 0},
        {"r with digits then x", "[Search /r12x]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 1, 0, 12, L"", 0},
        {"r with blanks and sign", "[Search /r -3w]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 0, 1, -3, L"", 0},
        {"r beyond int", "[Search /r99999999999]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 0, 0, 2147483647, L"", 0},
        {"switches apart, comment", "[Search /i /w]the comment\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 0, 0, 1, 1, L"the comment", 0},
        {"switches without blank", "[Search/wi]\r\na\r\n[Replace]\r\nb\r\n[Search/x]\r\nc\r\n[Replace]\r\nd\r\n[End of Lexarion Script]\r\n",
         2, L"a", L"b", 0, 0, 1, 1, L"", 0},
        {"unknown letters ignored", "[Search /qz?]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 0, 0, 1, L"", 0},
        {"replace switches act on the item", "[Search]\r\na\r\n[Replace /ix]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 0, 1, 0, 1, L"", 0},
        {"header without bracket takes no switches from below",
         "[Search /i\r\nab/x]\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"ab/x]", L"b", 0, 0, 0, 1, L"", 0},
        {"empty search", "[Search]\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"", L"b", 1, 0, 0, 1, L"", 0},
        {"empty line as search", "[Search]\r\n\r\n[Replace]\r\nb\r\n[Path]\r\nC:\\;*.x\r\n[End of Lexarion Script]\r\n",
         1, L"", L"b", 1, 0, 0, 1, L"", 1},
        {"escaped header stays text", "[Search]\r\none\r\n\\[Path]\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"one\r\n\\[Path]", L"b", 1, 0, 0, 1, L"", 0},
        {"header in mid-line ends the block",
         "[Search]\r\none [Path]C:\\T\\;*.c\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"one ", L"", 1, 0, 0, 1, L"", 1},
        {"[Searching is text", "[Search]\r\n[Searching\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"[Searching", L"b", 1, 0, 0, 1, L"", 0},
        {"line feeds alone", "[Search]\na\n\n[Replace]\nb\n[End of Lexarion Script]\n",
         1, L"a\n", L"b", 1, 0, 0, 1, L"", 0},
        {"carriage returns alone", "[Search]\ra\r[Replace]\rb\r[End of Lexarion Script]\r",
         1, L"a", L"b", 1, 0, 0, 1, L"", 0},
        {"replace without search passed over",
         "[Replace]\r\norphan\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"b", 1, 0, 0, 1, L"", 0},
        {"unknown brackets passed over", "[Note]\r\n[Search]\r\na[1]\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n",
         1, L"a[1]", L"b", 1, 0, 0, 1, L"", 0},
        {"search without replace before a pair", "[Search]\r\na\r\n[Path]\r\nC:\\T\\;*.c\r\n[End of Lexarion Script]\r\n",
         1, L"a", L"", 1, 0, 0, 1, L"", 1},
        {"no end marker loses the last block", "[Search]\r\na\r\n[Replace]\r\nb\r\n[Search]\r\nc\r\n[Replace]\r\nd\r\n",
         1, L"a", L"b", 1, 0, 0, 1, L"", 0},
        {"paths only, as the shell extension writes them",
         "[Path]\r\nC:\\A\\;*.txt\r\n[Path]\r\nC:\\B\\;*\r\n[End of Lexarion Script]\r\n",
         0, nullptr, nullptr, 0, 0, 0, 0, nullptr, 2},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxes().Clear();
        std::string bytes = std::string(H) + c.bytes;
        CSearchScript script;
        LoadBytes(script, bytes);
        EXPECT_TRUE(Boxes().empty());
        // Stops the test on a wrong count, because the first item is read right below.
        ASSERT_EQ(c.items, script.m_Items.GetSize());
        EXPECT_EQ(c.pairs * 2, script.m_PathMasks.GetSize());
        if (!c.items) continue;
        const CSearchItem& item = *script.m_Items[0];
        EXPECT_EQ(CString(c.search), item.m_strSearch);
        EXPECT_EQ(CString(c.replace), item.m_strReplace);
        EXPECT_EQ(c.matchCase, item.m_bMatchCase);
        EXPECT_EQ(c.regExpr, item.m_bRegExpr);
        EXPECT_EQ(c.wholeWord, item.m_bWholeWord);
        EXPECT_EQ(c.repeat, item.m_nRepeatCount);
        EXPECT_EQ(CString(c.searchComment), item.m_strSearchComment);
    }
}

TEST_F(SearchScriptTest, ZeroBytesStayInTheTexts)
{
    // The array is passed with its size less one: this keeps the zeros inside the text and leaves
    // out the one that ends the literal. Building the string from the bare pointer would stop at
    // the first zero.
    const char raw[] = "[Script for Lexarion]\r\n[Search]a\0b\r\na\0b\r\n[Replace]\r\n\0\r\n[End of Lexarion Script]\r\n";
    CSearchScript script;
    LoadBytes(script, std::string(raw, sizeof(raw) - 1));
    ASSERT_EQ(1, script.m_Items.GetSize());
    // The comment on the header line ends at its zero byte, while the search text below keeps the
    // zero and what follows it.
    EXPECT_EQ(CString(L"a"), script.m_Items[0]->m_strSearchComment);
    EXPECT_EQ(CString(L"a\0b", 3), script.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"\0", 1), script.m_Items[0]->m_strReplace);
}

TEST_F(SearchScriptTest, PreambleCommentExpressionAndOptions)
{
    CSearchScript script;
    LoadBytes(script, "[Script for Lexarion]\r\nline one\r\nline two\r\n[Expression]\r\nE2 AND E1\r\n"
                      "[Options]\r\nSearch_subdir=1\r\nScript Loop=3\r\n"
                      "[Search]\r\na\r\n[Replace]\r\nb\r\n[Search]\r\nc\r\n[Replace]\r\nd\r\n[End of Lexarion Script]\r\n");
    // The line break between the two comment lines is kept, the one before the next header is not.
    EXPECT_EQ(CString(L"line one\r\nline two"), script.m_strComment);
    EXPECT_EQ(CString(L"E2 AND E1"), script.m_strExpression);
    EXPECT_EQ(1, script.m_nSubdirOverride);
    EXPECT_EQ(3, script.m_nLoopCount);
    ASSERT_NE(nullptr, script.GetOptions());
    EXPECT_EQ(2, script.m_Items.GetSize());

    // "[Expression]" after "[Options]" is not taken; an options block without a usable
    // line gives no options.
    LoadBytes(script, "[Script for Lexarion]\r\n[Options]\r\nScript Loop=2\r\n[Expression]\r\nE1\r\n"
                      "[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n");
    EXPECT_TRUE(script.m_strExpression.IsEmpty());
    EXPECT_TRUE(script.m_strComment.IsEmpty());
    EXPECT_EQ(2, script.m_nLoopCount);
    EXPECT_EQ(1, script.m_Items.GetSize());
    // The header in mid-line ends the options block, and what is left before it has no "key=value"
    // form. The options are therefore not created, and the sub-folder choice is back at 2 although
    // the first load in this test set it to 1.
    LoadBytes(script, "[Script for Lexarion]\r\n[Options]\r\nno key here[Search]\r\na\r\n[Replace]\r\nb\r\n"
                      "[End of Lexarion Script]\r\n");
    EXPECT_EQ(nullptr, script.GetOptions());
    EXPECT_EQ(2, script.m_nSubdirOverride);

    // An expression block at the very end of a file runs to the end.
    MessageBoxes().Clear();
    LoadBytes(script, "[Script for Lexarion]\r\n[Expression]\r\nE1 AND E2");
    EXPECT_TRUE(script.m_strExpression.IsEmpty());
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(CString(L"Cannot use variable E2"), Boxes()[0]);
}

TEST_F(SearchScriptTest, ExpressionChecks)
{
    // Supplies two items, so that E1 and E2 can be used in the expressions below and E3 cannot.
    const char* tail = "[Search]\r\na\r\n[Replace]\r\nb\r\n[Search]\r\nc\r\n[Replace]\r\nd\r\n[End of Lexarion Script]\r\n";
    struct Case {
        const char* expression;
        const wchar_t* kept;
        bool box;
    } cases[] = {
        {"E1 OR E2", L"", false},            // the default says nothing
        {"E2 OR E1", L"E2 OR E1", false},
        {"E1 OR E3", L"", true},             // "Cannot use variable E3"
        {"E1 AND (E2", L"", true},           // does not compile
        {"E1 AND", L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        MessageBoxes().Clear();
        CSearchScript script;
        LoadBytes(script, std::string("[Script for Lexarion]\r\n[Expression]\r\n") + c.expression + "\r\n" + tail);
        EXPECT_EQ(CString(c.kept), script.m_strExpression);
        // A rejected expression costs the script just the expression. The items are still loaded.
        EXPECT_EQ(2, script.m_Items.GetSize());
        ASSERT_EQ(c.box ? 1u : 0u, Boxes().size());
        if (c.box) {
            // This shows merely that the box repeats the text held in g_ExprError. The wording
            // itself is checked once, after the loop.
            EXPECT_EQ(g_ExprError, Boxes()[0]);
        }
    }
    MessageBoxes().Clear();
    CSearchScript script;
    LoadBytes(script, std::string("[Script for Lexarion]\r\n[Expression]\r\nE1 OR E3\r\n") + tail);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_EQ(CString(L"Cannot use variable E3"), Boxes()[0]);
}

TEST_F(SearchScriptTest, ChainedScriptsAfterTheEndMarker)
{
    CString a = m_temp.Write(L"a.lxs", "x");
    CString folder = m_temp.MakeFolder(L"dir");
    // What follows the end marker on its own line is ignored, and the lines after it are names of
    // scripts. The empty line and the name that does not exist are dropped. The folder stays, so
    // existing is enough, and the repeated name is kept as a second entry. The last name is read
    // although no line break follows it.
    std::string bytes = "[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lexarion Script] trailing\r\n" +
                        Utf8(a) + "\r\n\r\n" + Utf8(m_temp / L"missing.lxs") + "\r\n" + Utf8(folder) + "\n" + Utf8(a);
    CSearchScript script;
    LoadBytes(script, bytes);
    ASSERT_EQ(3, script.m_ChainedScripts.GetSize());
    EXPECT_EQ(a, script.m_ChainedScripts[0]);
    EXPECT_EQ(folder, script.m_ChainedScripts[1]);
    EXPECT_EQ(a, script.m_ChainedScripts[2]);
}

TEST_F(SearchScriptTest, ByteOrderMarkDecidesTheEncoding)
{
    CSearchScript script;
    // The mark alone, with no text behind it, does not make a script UTF-8.
    LoadBytes(script, "\xEF\xBB\xBF");
    EXPECT_EQ(TE_ANSI, script.m_nEncoding);
    // C3 A9 is é and E2 82 AC is the euro sign in UTF-8. Read as ANSI they would become two and
    // three characters.
    LoadBytes(script, "\xEF\xBB\xBF[Script for Lexarion]\r\n[Search]\r\n\xC3\xA9\r\n[Replace]\r\n\xE2\x82\xAC\r\n[End of Lexarion Script]\r\n");
    EXPECT_EQ(TE_UTF8, script.m_nEncoding);
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"\x00e9"), script.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"\x20ac"), script.m_Items[0]->m_strReplace);
}

TEST_F(SearchScriptTest, LineListImport)
{
    CSearchItem templateItem;
    templateItem.m_bRegExpr = 1;
    templateItem.m_bMatchCase = 0;
    templateItem.m_bWholeWord = 1;
    CSearchScript script;
    // Lines are taken in turn as search and replace. Here a and b form the first item, the empty
    // line between items is skipped, and c is left without a partner and gets an empty
    // replacement. The switches come from the template item.
    script.LoadScript(&templateItem, m_temp.Write(L"list.txt", "a\r\nb\r\n\r\nc\r\n"));
    ASSERT_EQ(2, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"a"), script.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"b"), script.m_Items[0]->m_strReplace);
    EXPECT_EQ(CString(L"c"), script.m_Items[1]->m_strSearch);
    EXPECT_TRUE(script.m_Items[1]->m_strReplace.IsEmpty());
    EXPECT_EQ(1, script.m_Items[1]->m_bRegExpr);
    EXPECT_EQ(0, script.m_Items[1]->m_bMatchCase);
    EXPECT_EQ(1, script.m_Items[1]->m_bWholeWord);
    EXPECT_TRUE(Boxes().empty());

    // Empty lines between pairs are skipped; an empty replace line is taken.
    script.LoadScript(nullptr, m_temp.Write(L"list2.txt", "\n\nx\n\ny\nz"));
    ASSERT_EQ(2, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"x"), script.m_Items[0]->m_strSearch);
    EXPECT_TRUE(script.m_Items[0]->m_strReplace.IsEmpty());
    EXPECT_EQ(CString(L"y"), script.m_Items[1]->m_strSearch);
    EXPECT_EQ(CString(L"z"), script.m_Items[1]->m_strReplace);
    EXPECT_EQ(1, script.m_Items[1]->m_bMatchCase);

    // A list in UTF-8 with a byte-order mark; a list with a "]" in its first lines.
    script.LoadScript(nullptr, m_temp.Write(L"list3.txt", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\r\nsummer\r\n"));
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"\x00e9t\x00e9"), script.m_Items[0]->m_strSearch);
    // Square brackets are legal in a list, so a closing bracket near the start must not be enough
    // to take the file for a script.
    script.LoadScript(nullptr, m_temp.Write(L"list4.txt", "a[1]\r\nb[2]\r\n"));
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_EQ(CString(L"a[1]"), script.m_Items[0]->m_strSearch);
    EXPECT_EQ(CString(L"b[2]"), script.m_Items[0]->m_strReplace);

    // A script file without search text or pairs is a script, never a line list.
    script.LoadScript(nullptr, m_temp.Write(L"bare.lxs", "[Script for Lexarion]\r\n[Search]\r\n\r\n[Replace]\r\nx\r\n"
                                                          "[End of Lexarion Script]\r\n"));
    ASSERT_EQ(1, script.m_Items.GetSize());
    EXPECT_TRUE(script.m_Items[0]->m_strSearch.IsEmpty());
}

// ---------------------------------------------------------------------------------------
// Malformed files and files that cannot be read: the load fails with its message or takes
// a defined part, never more.

TEST_F(SearchScriptTest, UnreadableFilesFailTheLoadWithTheMessage)
{
    CString missing = m_temp / L"missing.lxs";
    CString folder = m_temp.MakeFolder(L"folder.lxs");
    // One item longer than a window can never be read whole.
    std::string huge = "[Script for Lexarion]\r\n[Search]\r\n" + std::string(40000, 'a') +
                       "\r\n[Replace]\r\nb\r\n[End of Lexarion Script]\r\n";
    // The block of 40000 bytes is longer than the 32000-byte window, so reading again from the
    // start of the item cannot bring in its end.
    CString tooLong = m_temp.Write(L"long.lxs", huge);
    std::string hugePath = "[Script for Lexarion]\r\n[Path]\r\nC:\\" + std::string(40000, 'p') +
                           "\r\n[End of Lexarion Script]\r\n";
    CString tooLongPath = m_temp.Write(L"longpath.lxs", hugePath);
    const CString names[] = {missing, folder, tooLong, tooLongPath};
    for (const CString& name : names) {
        SCOPED_TRACE(name.GetString());
        MessageBoxes().Clear();
        CSearchScript script;
        // Old content of each kind is put in first, so that the checks below show it is dropped.
        // After a failed load the script must not still look like the one before.
        AddItem(script, L"old", L"old");
        AddPair(script, L"C:\\", L"*");
        script.m_strExpression = L"E1";
        script.m_strFile = L"old.lxs";
        script.LoadScript(nullptr, name);
        ASSERT_EQ(1u, Boxes().size());
        EXPECT_EQ(CString(L"Cannot read script file\n") + name, Boxes()[0]);
        EXPECT_TRUE(script.m_strFile.IsEmpty());
        EXPECT_EQ(0, script.m_Items.GetSize());
        EXPECT_EQ(0, script.m_PathMasks.GetSize());
        EXPECT_TRUE(script.m_strExpression.IsEmpty());
        EXPECT_EQ(nullptr, script.GetOptions());
    }
}

TEST_F(SearchScriptTest, TruncatedAndOddFilesEndQuietly)
{
    struct Case {
        const char* name;
        std::string bytes;
        int items;
        int pairs;
    } cases[] = {
        {"empty file", "", 0, 0},
        {"header only", "[Script for Lexarion]", 0, 0},
        {"header cut", "[Script for Lex", 1, 0},   // no "]": a line list of one search line
        {"search header cut", "[Script for Lexarion]\r\n[Sea", 0, 0},
        {"search block open at the end", "[Script for Lexarion]\r\n[Search]\r\nabc", 0, 0},
        {"replace header at the end", "[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]", 0, 0},
        {"path block open at the end", "[Script for Lexarion]\r\n[Path]\r\nC:\\", 0, 0},
        // The replace block never ends: the item is lost, as is the last block of any file
        // without end marker.
        {"marker cut", "[Script for Lexarion]\r\n[Search]\r\na\r\n[Replace]\r\nb\r\n[End of Lex", 0, 0},
        // Files without the header line hold no search text: each is a line list of one line.
        {"only brackets", "]]]][[[[", 1, 0},
        {"options with no end", "[Script for Lexarion]\r\n[Options]\r\nSearch_subdir=1", 0, 0},
        {"bracket then nothing", "]", 1, 0},
        {"header with two bytes", "]\r", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxes().Clear();
        CSearchScript script;
        LoadBytes(script, c.bytes);
        // A file that is cut short is not a read error, so no box is expected. What was not
        // completed is left out without a message.
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(c.items, script.m_Items.GetSize());
        EXPECT_EQ(c.pairs * 2, script.m_PathMasks.GetSize());
    }
}

// The parsing operations on their own: bytes flush against a page that may not be read,
// with no zero byte after them, so that any read past the given length faults.
TEST_F(SearchScriptTest, ParsersStayWithinTheirLength)
{
    CSearchScript script;
    // The texts break off where a parser wants to look one byte further: inside a keyword, after
    // the r of a count, after its sign, after a lone bracket or between CR and LF.
    const char* texts[] = {"[Search /r", "[Search /r-", "[Search /ix", "[Search]comment", "[Search]\r",
                           "abc\r\n[Pat", "x\\[Path", "[End of Lexarion Scrip", "[", "]", "]\r\n[Expression]",
                           "]\r\n[Options]\r\nSearch_subdir=1", "]\r\ncomment only", "]\r\n[Expression]\r\nE1\r\n["};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        GuardedBytes bytes(t);
        const char* data = (const char*)bytes.Data();
        CSearchItem item;
        // None of the texts has a b switch, so the starting value of 5 shows that the parser sets
        // the result to 0 itself instead of leaving it.
        int binary = 5;
        CString comment;
        const char* after = script.ParseSectionSwitches(data, bytes.Size(), &item, &binary, comment);
        // One past the last byte is a valid result, meaning that everything was used up. It must
        // not be read from without checking the length.
        EXPECT_TRUE(after >= data && after <= data + bytes.Size());
        EXPECT_EQ(0, binary);
        const char* found = script.FindNextSection(data, bytes.Size());
        EXPECT_TRUE(!found || (found >= data && found <= data + bytes.Size()));
        const char* pre = script.ParseScriptPreamble(data, bytes.Size());
        EXPECT_TRUE(!pre || (pre >= data && pre <= data + bytes.Size()));
    }
    // The digits run up to the last readable byte. The number must end at the given length, since
    // no other character stops it.
    GuardedBytes header("[Search /r42");
    CSearchItem item;
    CString comment;
    script.ParseSectionSwitches((const char*)header.Data(), header.Size(), &item, nullptr, comment);
    EXPECT_EQ(42, item.m_nRepeatCount);

    GuardedBytes block("line one\r\nline two\r\n[Replace]");
    const char* data = (const char*)block.Data();
    // The header starts at offset 20, after two lines of 8 characters with 2 bytes of line end
    // each. The result is 18: it points at the line break before the header, so the bytes up to it
    // are the block's text without its closing break.
    EXPECT_EQ(data + 18, script.FindNextSection(data, block.Size()));
}

// ---------------------------------------------------------------------------------------
// Windows of the reader

TEST_F(SearchScriptTest, ItemsAcrossManyWindows)
{
    CSearchScript script;
    script.m_bNoOwnOptions = 1;
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        CString s, r;
        s.Format(L"search text number %d", i);
        r.Format(L"replacement %d\r\nsecond line", i);
        // The counts run from 1 to 7, so items lost or swapped at the edge of a window are likely
        // to show up here as well as in the numbered texts.
        AddItem(script, s, r)->m_nRepeatCount = i % 7 + 1;
        // True for 0, 500 and so on up to 2500, which gives six pairs.
        if (i % 500 == 0) {
            s.Format(L"C:\\Folder %d\\", i);
            AddPair(script, s, L"*.txt");
        }
    }
    CString chained = m_temp.Write(L"chained.lxs", "x");
    script.m_ChainedScripts.Add(chained);
    CString name = m_temp / L"big.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    // Makes sure that the file spans more than four windows. A smaller one would not test what
    // happens between them.
    ASSERT_GT(LxTest::ReadFile(name).size(), 4u * 32000u);

    CSearchScript back;
    back.LoadScript(nullptr, name);
    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(count, back.m_Items.GetSize());
    // Compares by hand and leaves at the first difference, because one lost item would make
    // thousands of later ones differ too.
    for (int i = 0; i < count; ++i) {
        if (back.m_Items[i]->m_strSearch != script.m_Items[i]->m_strSearch ||
            back.m_Items[i]->m_strReplace != script.m_Items[i]->m_strReplace ||
            back.m_Items[i]->m_nRepeatCount != script.m_Items[i]->m_nRepeatCount) {
            ADD_FAILURE() << "item " << i << ": " << back.m_Items[i]->m_strSearch.GetString();
            break;
        }
    }
    ASSERT_EQ(script.m_PathMasks.GetSize(), back.m_PathMasks.GetSize());
    for (int i = 0; i < script.m_PathMasks.GetSize(); ++i) EXPECT_EQ(script.m_PathMasks[i], back.m_PathMasks[i]);
    ASSERT_EQ(1, back.m_ChainedScripts.GetSize());
    EXPECT_EQ(chained, back.m_ChainedScripts[0]);
}

// Every cut of the first window: the first item is read again from its header in a second
// window, and everything after it is read whole, as long as the item and the header after
// it fit in that window. Beyond that the load fails with its message, never in part.
TEST_F(SearchScriptTest, EveryCutAtTheWindowEnd)
{
    CString chained = m_temp.Write(L"n.lxs", "x");
    for (int shift = 0; shift < 80; ++shift) {
        std::string bytes = "[Script for Lexarion]\r\n[Search]\r\nfirst\r\n[Replace]\r\n";
        // The bytes before the padding count 51, so the padding is 31889 + shift long. With shift
        // 0 the first window of 32000 bytes ends one byte into the end marker. With shift 79 it
        // ends 19 bytes before the end of the padding, so the cut has moved back over every byte
        // in between.
        size_t padding = 32000 - 60 - bytes.size() + (size_t)shift;
        bytes += std::string(padding, 'r');
        bytes += "\r\n[Search /ix]cm\r\nsecond\r\n[Replace]\r\nz\r\n[Path]\r\nC:\\T\\;*.c\r\n[End of Lexarion Script]\r\n";
        bytes += Utf8(chained) + "\r\n";
        SCOPED_TRACE(shift);
        MessageBoxes().Clear();
        CSearchScript script;
        LoadBytes(script, bytes);
        // The first item starts at offset 23 and the second window with it; its replace text
        // ends at 32014 + shift - 74, and "[Search " must follow within 32023.
        if (shift > 73) {
            ASSERT_EQ(1u, Boxes().size());
            EXPECT_EQ(0, Boxes()[0].Find(L"Cannot read script file\n"));
            EXPECT_EQ(0, script.m_Items.GetSize());
            EXPECT_EQ(0, script.m_PathMasks.GetSize());
            continue;
        }
        ASSERT_TRUE(Boxes().empty());
        ASSERT_EQ(2, script.m_Items.GetSize());
        // The length of the first replacement shows that the item was read again as a whole and
        // not put together from two windows with a gap or an overlap.
        EXPECT_EQ(padding, (size_t)script.m_Items[0]->m_strReplace.GetLength());
        EXPECT_EQ(CString(L"second"), script.m_Items[1]->m_strSearch);
        EXPECT_EQ(CString(L"cm"), script.m_Items[1]->m_strSearchComment);
        EXPECT_EQ(0, script.m_Items[1]->m_bMatchCase);
        EXPECT_EQ(CString(L"z"), script.m_Items[1]->m_strReplace);
        ASSERT_EQ(2, script.m_PathMasks.GetSize());
        EXPECT_EQ(CString(L"*.c"), script.m_PathMasks[1]);
        ASSERT_EQ(1, script.m_ChainedScripts.GetSize());
    }
}

}  // namespace

namespace {

// A read-only script is protected by its user: saving over it fails as opening it for
// writing would, and the file stays as it was. A hidden script stays hidden.
TEST_F(SearchScriptTest, SavingKeepsReadOnlyFilesAndHiddenAttribute)
{
    CString name = m_temp.Write(L"ro.lxs", "old");
    SetFileAttributesW(name, FILE_ATTRIBUTE_READONLY);
    CSearchScript script;
    AddItem(script, L"a", L"b");
    EXPECT_FALSE(script.SaveScript(name));
    EXPECT_EQ(1u, Boxes().size());
    EXPECT_EQ("old", LxTest::ReadFile(name));
    // Windows does not delete a read-only file, so the attribute has to go before the temporary
    // folder is removed.
    SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL);

    CString hidden = m_temp.Write(L"h.lxs", "old");
    SetFileAttributesW(hidden, FILE_ATTRIBUTE_HIDDEN);
    // The same script that could not be saved above is saved here, so a failed save leaves it
    // usable.
    EXPECT_TRUE(script.SaveScript(hidden));
    EXPECT_NE(0u, GetFileAttributesW(hidden) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NE(std::string::npos, LxTest::ReadFile(hidden).find("[Search]"));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Line ends and text outside the ANSI page

namespace {

// Replaces CR LF pairs and copies lone CR and LF bytes unchanged. The bounds test comes before the
// look at the next byte, and the extra step skips the LF of the pair.
std::string WithLineEnds(const std::string& crlf, const char* eol)
{
    std::string out;
    for (size_t i = 0; i < crlf.size(); ++i) {
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') {
            out += eol;
            ++i;
        } else {
            out += crlf[i];
        }
    }
    return out;
}

}  // namespace

// A script saved here, then given LF or CR line ends by another editor, reads back as the
// same script: comment, expression, options, items, pairs and the scripts to run next.
TEST_F(SearchScriptTest, EveryLineEndFormReadsAlike)
{
    CString next = m_temp.Write(L"\x0434\x0430\x043B\x044C\x0448\x0435.lxs", "x");  // "дальше.lxs"
    CSearchScript script;
    script.m_nEncoding = TE_UTF8;
    script.m_strComment = L"\x041A\x043E\x043C\x043C\x0435\x043D\x0442\x0430\x0440\x0438\x0439 \x6CE8\x91CA";
    script.m_strExpression = L"E1 AND NOT E2";
    script.GetOptions();  // an options block of its own
    CSearchItem* first = AddItem(script, L"\x043F\x0440\x0438\x0432\x0435\x0442", L"\x4F60\x597D");
    first->m_strSearchComment = L"\x00e9\x0416";
    first->m_bMatchCase = 0;
    // The first character is a surrogate pair, two units in memory and four bytes in UTF-8.
    // Converting the units one by one would damage it.
    AddItem(script, L"\xD83D\xDE00 smile", L"x");
    AddPair(script, L"C:\\\x0422\x0435\x043A\x0441\x0442\\", L"*.txt");
    script.m_ChainedScripts.Add(next);
    CString saved = m_temp / L"eol.lxs";
    ASSERT_TRUE(script.SaveScript(saved));
    const std::string crlf = LxTest::ReadFile(saved);
    // Without CR LF pairs in the saved file the three passes below would load the same bytes and
    // prove nothing.
    ASSERT_NE(std::string::npos, crlf.find("\r\n"));

    for (const char* eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF");
        CSearchScript back;
        LoadBytes(back, WithLineEnds(crlf, eol));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(TE_UTF8, back.m_nEncoding);
        EXPECT_EQ(script.m_strComment, back.m_strComment);
        EXPECT_EQ(script.m_strExpression, back.m_strExpression);
        EXPECT_NE(nullptr, back.GetOptions());
        ASSERT_EQ(script.m_Items.GetSize(), back.m_Items.GetSize());
        for (int i = 0; i < script.m_Items.GetSize(); ++i) ExpectSameItem(*script.m_Items[i], *back.m_Items[i], i);
        ASSERT_EQ(2, back.m_PathMasks.GetSize());
        EXPECT_EQ(script.m_PathMasks[0], back.m_PathMasks[0]);
        ASSERT_EQ(1, back.m_ChainedScripts.GetSize());
        EXPECT_EQ(next, back.m_ChainedScripts[0]);
    }
    // A plain list of search and replace lines with CR line ends.
    CSearchScript list;
    // The same pairing as in the list test above: a goes with b, the empty line is skipped, and c
    // is a search line without a replacement.
    LoadBytes(list, "a\rb\r\rc\r", L"list.txt");
    ASSERT_EQ(2, list.m_Items.GetSize());
    EXPECT_EQ(CString(L"b"), list.m_Items[0]->m_strReplace);
    EXPECT_EQ(CString(L"c"), list.m_Items[1]->m_strSearch);
}

// Texts holding line breaks of every form and characters outside the ANSI page survive a
// save and a read.
TEST_F(SearchScriptTest, TextsWithEveryLineEndAndOutsideTheAnsiPageRoundTrip)
{
    g_CodePage = 1252;
    CSearchScript script;
    script.m_nEncoding = TE_ANSI;  // a text the page cannot hold makes it UTF-8
    script.m_strComment = L"one\ntwo\rthree\r\nfour";
    AddItem(script, L"\x0436\r\n\x0416", L"\x6F22\n\x5B57");
    AddItem(script, L"cr\ronly", L"lf\nonly\n");
    // Texts made of nothing but line breaks. The reader may take off just the one break that the
    // writer added, or these would come back shorter.
    AddItem(script, L"\r\n\r\n", L"\r");
    AddItem(script, L"\xD834\xDD1E clef", L"\x00e9\x20ac");
    CString name = m_temp / L"\x0442\x0435\x043A\x0441\x0442\x044B.lxs";
    ASSERT_TRUE(script.SaveScript(name));
    EXPECT_EQ(TE_UTF8, script.m_nEncoding);
    CSearchScript back;
    back.LoadScript(nullptr, name);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(script.m_strComment, back.m_strComment);
    ASSERT_EQ(script.m_Items.GetSize(), back.m_Items.GetSize());
    for (int i = 0; i < script.m_Items.GetSize(); ++i) ExpectSameItem(*script.m_Items[i], *back.m_Items[i], i);
}

// Mutated scripts: every load ends, and no parser reads outside its bytes (each parse
// runs against pages that may not be read, on both sides).
TEST_F(SearchScriptTest, MutatedScriptsLoadQuietlyWithinTheirBytes)
{
    // The seeds cover a CR LF script with every kind of block, a UTF-8 script with LF line ends,
    // and a line list that mixes the three line ends.
    const std::string seeds[] = {
        "[Script for Lexarion]\r\ncomment\r\n[Expression]\r\nE1 AND NOT E2\r\n[Options]\r\nSearch_subdir=1\r\n"
        "[Search /i /w /r3 note]\r\nfind \\[Path\r\n[Replace /b]\r\n\\0x41\r\n[Search]\r\nx\r\n[Replace]\r\ny\r\n"
        "[Path]\r\nC:\\a\\;*.txt\r\n[End of Lexarion Script]\r\nC:\\next.lxs\r\n",
        "\xEF\xBB\xBF[Script for Lexarion]\n[Search/x]\n\xD0\xB6[a-z]+\n[Replace]\n\xE6\xBC\xA2\n[End of Lexarion Script]",
        "a\rb\r\nc\n\nd",
    };
    const char* pieces[] = {"[", "]", "\r", "\n", "\\", "/", "[Search", "[Replace]", "[Path]", "[Options]",
                            "[Expression]", "[End of Lexarion Script]", "/r", "/b", "\0", "\xEF\xBB\xBF", "\xC3"};
    // A fixed start value gives the same mutations on each run, so the seed and round shown in a
    // failure are enough to repeat it.
    uint32_t state = 12345;
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after very few steps, so they are shifted out
        // before the remainder is taken.
        return (state >> 8) % n;
    };
    int loads = 0;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 150; ++round) {
            std::string s = seed;
            for (int m = 1 + (int)next(6); m > 0; --m) {
                // The position may equal the length, which allows inserting at the end. This is
                // why the cases that erase or overwrite a byte test it again.
                size_t at = s.empty() ? 0 : next((uint32_t)s.size() + 1);
                switch (next(4)) {
                case 0:
                    if (!s.empty() && at < s.size()) s.erase(at, 1 + next(8));
                    break;
                case 1: {
                    const char* piece = pieces[next(sizeof pieces / sizeof pieces[0])];
                    // The piece that is a single zero byte has a string length of 0, so its length
                    // is given as 1. Otherwise nothing would be inserted.
                    s.insert(at, piece, piece[0] ? strlen(piece) : 1);
                    break;
                }
                case 2:
                    if (at < s.size()) s[at] = (char)next(256);
                    break;
                default:
                    s.resize(at);
                    break;
                }
            }
            SCOPED_TRACE(testing::Message() << "seed " << (&seed - seeds) << " round " << round);
            if (!s.empty()) {
                // Placed at the end, the bytes catch a read past them, and placed at the start, a
                // read before them. One placement alone would miss the other kind.
                for (GuardedBytes::Placement where : {GuardedBytes::AtEnd, GuardedBytes::AtStart}) {
                    GuardedBytes bytes(s, where);
                    const char* data = (const char*)bytes.Data();
                    CSearchScript parser;
                    CSearchItem item;
                    int binary = 0;
                    CString comment;
                    // Steps of 7 start the parsers in the middle of keywords, numbers and
                    // characters, and not just at the start of a block.
                    for (int from = 0; from < bytes.Size(); from += 7) {
                        const char* after = parser.ParseSectionSwitches(data + from, bytes.Size() - from, &item, &binary, comment);
                        EXPECT_TRUE(after >= data + from && after <= data + bytes.Size());
                        const char* found = parser.FindNextSection(data + from, bytes.Size() - from);
                        EXPECT_TRUE(!found || (found >= data + from && found <= data + bytes.Size()));
                    }
                    const char* pre = parser.ParseScriptPreamble(data, bytes.Size());
                    EXPECT_TRUE(!pre || (pre >= data && pre <= data + bytes.Size()));
                }
            }
            CSearchScript script;
            LoadBytes(script, s);
            ++loads;
            for (int i = 0; i < script.m_Items.GetSize(); ++i) EXPECT_NE(nullptr, script.m_Items[i]);
            // Even a damaged script must not leave a path without its mask, because code that
            // walks the list takes two entries at a time.
            EXPECT_EQ(0, script.m_PathMasks.GetSize() % 2);
            // A mutation may produce a bad expression or a block that is too long, so boxes are
            // allowed here and are cleared without being checked.
            MessageBoxes().Clear();
        }
    }
    // Three seeds with 150 rounds each.
    EXPECT_EQ(450, loads);

    // Scripts longer than the reader's window: mutations near the window's end and blocks
    // longer than a window must end too.
    std::string items;
    for (int i = 0; i < 900; ++i) items += "[Search /i]\r\nfind " + std::to_string(i) + "\r\n[Replace]\r\nrepl\r\n";
    const std::string big = "[Script for Lexarion]\r\n" + items + "[End of Lexarion Script]\r\n";
    ASSERT_GT(big.size(), 32000u);
    for (int round = 0; round < 40; ++round) {
        std::string s = big;
        // Gives positions from 31900 to 32199, on both sides of the window's end at 32000.
        const size_t at = 31900 + next(300);
        switch (round % 4) {
        case 0: s.erase(at, 1 + next(40)); break;
        case 1: s.insert(at, pieces[next(sizeof pieces / sizeof pieces[0])]); break;
        case 2: s.insert(at, std::string(33000, 'x')); break;  // a block longer than a window
        default: s[at] = '['; break;
        }
        SCOPED_TRACE(testing::Message() << "long round " << round);
        CSearchScript script;
        LoadBytes(script, s);
        // The script holds 900 items, and one inserted header can add at most one more.
        EXPECT_LE(script.m_Items.GetSize(), 901);
        MessageBoxes().Clear();
    }
}

// The format has no escape for a section header inside a block: the texts that hold one
// are found (so that the editor can warn), and the ones that read back are not.
TEST_F(SearchScriptTest, TextsHoldingASectionHeaderAreFound)
{
    // Case is ignored, and a backslash before the bracket makes a header plain text. "[Search"
    // counts when something other than a letter follows it, so "[Searching" and a bare "[Search"
    // at the end of a text are not reported. "[Options" needs its closing bracket, while
    // "[Replace" is found even in "[Replacement".
    const struct {
        const wchar_t* search;
        const wchar_t* replace;
        const wchar_t* comment;
        const wchar_t* named;   // null: nothing found
    } cases[] = {
        {L"[Replace]", L"x", L"", L"search text of item 1 holds \"[Replace\""},
        {L"key=1\r\n[path]\r\n", L"x", L"", L"search text of item 1 holds \"[Path\""},
        {L"x", L"a [SEARCH /i] b", L"", L"replace text of item 1 holds \"[Search\""},
        {L"x", L"[Options]", L"", L"replace text of item 1 holds \"[Options]\""},
        {L"x", L"y", L"see [End of Lexarion Script]", L"script's comment holds \"[End of Lexarion Script]\""},
        {L"x", L"y", L"[Expression]", L"script's comment holds \"[Expression]\""},
        {L"x", L"y", L"[Replacement", L"script's comment holds \"[Replace\""},  // the reader takes it too
        // What reads back as it was.
        {L"\\[Replace]", L"\\[Path", L"", nullptr},
        {L"[Searching", L"[Search", L"", nullptr},
        {L"[Section]", L"[Options", L"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        CSearchScript script;
        script.m_strComment = c.comment;
        // A harmless first item, so that a wrong item number in the message would be noticed.
        AddItem(script, L"plain", L"text");
        AddItem(script, c.search, c.replace);
        if (c.named) {
            // The item is named by its place: the header-like text is in the second item.
            CString named = c.named;
            named.Replace(L"item 1", L"item 2");
            CString message;
            EXPECT_TRUE(script.FindHeaderLikeText(message));
            EXPECT_NE(-1, message.Find(named)) << message.GetString();
        } else {
            CString message;
            EXPECT_FALSE(script.FindHeaderLikeText(message)) << message.GetString();
        }
    }
    CSearchScript binary;
    CSearchItem* item = AddItem(binary, Marker(), L"x");
    // The binary fields are written into blocks as text too, so a header in them would break the
    // file just the same and has to be reported.
    item->m_strBinarySearch = L"[Path]";
    CString message;
    EXPECT_TRUE(binary.FindHeaderLikeText(message));
    EXPECT_NE(-1, message.Find(L"binary search block of item 1")) << message.GetString();
}
