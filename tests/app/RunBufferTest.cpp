// The run's per-file steps on the main dialog's own state: one item pass over a file read
// in buffers (the literal scan and the pattern search, overlaps, line numbers, replacements
// and the pass's output), the encoding decision from the first buffer, the hit lines and
// the whole-word split into terms.
#include "app/LxDlg.h"
#include "app/LxApplication.h"
#include "engine/EngineGlobals.h"
#include "files/DownLoadFile.h"
#include "framework/LxApp.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

namespace {

// Each hit as the list collected it: its line number (or offset) and its line text.
struct Hit {
    // The line number when the hit has one. A hit whose line number is 0, as in a binary file,
    // gives its file offset instead.
    long long where;
    std::wstring text;
    // Counted from zero: the b of "ab" is in column 1.
    long long column;
};

// Runs single passes of CLxDlg without creating its window. A test describes the search with Item,
// then calls Pass, which writes the content to a file, sets the dialog's per-file state by hand,
// calls RunItemPass and copies the pending hits to m_hits. Each test has a fixture and dialog of
// its own, but inside one test the options and the item's other fields stay as they were from one
// Pass to the next. Only what Pass resets starts afresh.
class RunPassTest : public testing::Test {
protected:
    // The dialog gets a registry profile of its own, named after the process, so that test
    // processes running side by side do not share settings.
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        // Only the pointer is kept, not a copy of the text, so the string has to outlive the test.
        m_savedProfile = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 run pass test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        // This has to follow SetProfileName, or the delete would aim at the key of the profile
        // that was set before. Clearing comes ahead of the constructor, so the dialog cannot meet
        // values left by an earlier process with the same id.
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        m_dlg = new CLxDlg;
        m_dlg->m_bBatch = 1;
        // Mode 2 replaces without questions. A test that wants the questions sets 0 and needs a
        // DialogDriver to answer them, because the dialogs wait inside the pass.
        m_dlg->m_Options.m_nPromptMode = 2;
        m_dlg->m_Options.m_bShowFiles = 1;
        m_dlg->m_Options.m_nReplaceProcessing = 0;
        m_dlg->m_Options.m_bOneHit = 0;
        // Zero sets no limit, so a pass reads the file to its end however small the buffer is.
        m_dlg->m_Options.m_nBuffersToProcess = 0;
        m_dlg->m_Options.m_bDisplayReplaceString = 0;
        m_dlg->m_Options.m_bProcessBinaryFiles = 1;
        m_dlg->m_Options.m_bCountAcrossFiles = 0;
        m_dlg->m_nMaxDisplayChars = 512;
        // Each hit gets a pending entry of its own, which is why Pass reads just the first hit of
        // each entry.
        m_dlg->m_bShowHitsOnOneLine = 0;
        m_dlg->m_ResultsList.SetFormats(L"[", L"]", L"%d: ", L"%X: ");
    }
    void TearDown() override
    {
        // The dialog goes first, while the test's profile is still set, so anything its destructor
        // might store lands under the key that is deleted next.
        delete m_dlg;
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_savedProfile);
    }

    // The item of the pass: the texts as entered, and its switches.
    void Item(const wchar_t* search, const wchar_t* replace = L"", int matchCase = 1, int wholeWord = 0, int pattern = 0)
    {
        // Fields not set here keep their values: a test that needs m_strBinarySearch, m_bHtmlMode
        // or m_nRepeatCount sets it on the item itself, next to its call of Item.
        CSearchItem& item = m_dlg->m_Item;
        item.m_strOrigSearch = search;
        item.m_strOrigReplace = replace;
        item.m_strSearch = search;
        item.m_strReplace = replace;
        item.m_bMatchCase = matchCase;
        item.m_bWholeWord = wholeWord;
        item.m_bRegExpr = pattern;
        // The global is a second copy of the switch and outlives the fixture, so without this line
        // it would still hold the choice of an earlier item or test.
        g_MatchCase = matchCase;
    }

    // One pass over a file of this content in buffers of the given size; the output of a
    // replace pass comes back, the hits are in m_hits.
    std::string Pass(const std::string& content, bool replace, unsigned int bufferSize = 32768,
                     const wchar_t* fileName = L"file.txt")
    {
        // The pending entries are emptied along with m_hits, as a second Pass in the same test
        // would otherwise report the hits of the first one again.
        m_hits.clear();
        m_dlg->m_ResultsList.m_Pending.RemoveAll();
        m_dlg->m_ResultsList.m_strPendingFile.Empty();
        const CString path = m_folder.Write(fileName, content);
        m_dlg->m_strCurrentFile = path;
        std::string output;
        {
            // The input lives only in this block, so it is gone before the next Pass writes a file
            // of the same name.
            CDownLoadFile input(path, 0x8040);
            CDownLoadFile* out = nullptr;
            if (replace) out = new CDownLoadFile(m_folder / L"out.tmp", 0x9002);
            m_dlg->m_pInputFile = &input;
            m_dlg->m_pOutputFile = out;
            // The vector is two bytes larger than the size the pass is told, which leaves room for
            // one UTF-16 unit behind the data.
            std::vector<char> buffer(bufferSize + 2);
            m_dlg->m_pReadBuffer = buffer.data();
            m_dlg->m_nReadBufferSize = bufferSize;
            m_dlg->m_nTextMode = 1;
            m_dlg->m_nLineCount = m_dlg->m_nLastLineBreak = m_dlg->m_nBufferOffset = m_dlg->m_nHitLine = 0;
            m_dlg->m_nSizeDelta = 0;
            m_dlg->m_nFileHits = m_dlg->m_nFileReplacements = 0;
            m_dlg->m_nFileRepeat = 0;
            m_dlg->m_bSkipRestOfFile = 0;
            m_dlg->m_Item.m_nHitsInFile = m_dlg->m_Item.m_nReplacedInFile = 0;
            // The previous Pass left this flag at 1, so it must be lowered or the pass would begin
            // as a run already stopped.
            m_dlg->m_bStopped = 0;
            m_dlg->m_bPassOutputLive = 0;
            m_dlg->m_nPassSame = 0;
            // The result says whether the item's repeat rule wants another pass over the file;
            // Pass only records it and does not run that pass.
            m_repeat = m_dlg->RunItemPass(nullptr, replace ? 1 : 0);
            // To be read before the flag is raised below; afterwards the dialog's own field no
            // longer tells whether the user cancelled.
            m_stoppedAfter = m_dlg->m_bStopped;
            m_outputWritten = m_dlg->m_bPassOutputLive != 0;
            // Outside a run the dialog counts as stopped, so the flag goes back to that state
            // after each pass.
            m_dlg->m_bStopped = 1;
            // The buffer and both files end with this block while the dialog lives until TearDown,
            // so its pointers to them are cleared here.
            m_dlg->m_pReadBuffer = nullptr;
            m_dlg->m_pInputFile = nullptr;
            m_dlg->m_pOutputFile = nullptr;
            if (out) {
                // The output has to be closed before it is read back, or text still held in memory
                // could be absent from the file.
                out->Close();
                delete out;
                // The file's text after the pass: its output, or its input when it changed
                // nothing (and wrote nothing).
                output = LxTest::ReadFile(m_folder / L"out.tmp");
                if (!m_outputWritten) {
                    EXPECT_EQ("", output) << "a pass that changed nothing wrote its output";
                    output = content;
                }
            }
        }
        const CCachedHitArray& pending = m_dlg->m_ResultsList.m_Pending;
        for (int i = 0; i < pending.GetSize(); ++i) {
            const CHitInfo& hit = pending[i].m_Hits[0];
            // A line number of 0 selects the offset: for the bytes 00 01 "KEY" the hit reports 2.
            m_hits.push_back({hit.m_nLineNumber ? hit.m_nLineNumber : hit.m_nFileOffset, pending[i].m_strText.GetString(),
                              hit.m_nColumn});
        }
        // Searchers belong to the item's present text and switches. They are dropped here so that
        // the next Item does not meet those built for the last one.
        m_dlg->m_Item.ReleaseSearchers();
        return output;
    }

    std::vector<long long> Lines() const
    {
        std::vector<long long> lines;
        for (const Hit& h : m_hits) lines.push_back(h.where);
        return lines;
    }

    LxTest::TempFolder m_folder;
    CLxDlg* m_dlg = nullptr;
    std::vector<Hit> m_hits;
    // What the last Pass saw of the pass itself: the wish for another one, the stop flag before
    // Pass raised it, and whether output was written.
    bool m_repeat = false;
    int m_stoppedAfter = 0;
    bool m_outputWritten = false;
    const wchar_t* m_savedProfile = nullptr;
};

// Makes wide text printable in test messages. Characters from 128 up become a question mark, so
// two different texts can look alike here; use it for messages, not for comparing.
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (const wchar_t* p = text; *p; ++p) out += *p < 128 ? (char)*p : '?';
    return out;
}

// Builds a line as the results list keeps it, with the found text between two marker pairs. The
// markers are literals of their own because a hex escape takes in every hex digit after it:
// written as one literal, "\x02cat" would begin with the character 2CA.
std::wstring Marked(const wchar_t* before, const wchar_t* found, const wchar_t* after)
{
    return std::wstring(before) + L"\x01\x02" + found + L"\x01\x03" + after;
}

// The text between the first pair of found markers.
std::wstring FoundText(const std::wstring& line)
{
    const size_t begin = line.find(L"\x01\x02");
    const size_t end = line.find(L"\x01\x03");
    // The fallback differs from an empty string, so a line without markers is not mistaken for one
    // whose found text is empty.
    if (begin == std::wstring::npos || end == std::wstring::npos || end < begin) return L"<none>";
    // Two characters of marker are skipped at the front. In "1: " followed by a marked "cat",
    // begin is 3 and end is 8, so three characters from index 5 are returned.
    return line.substr(begin + 2, end - begin - 2);
}

// A text of many lines with occurrences in every position a buffer boundary can cut.
std::string ManyLines()
{
    std::string text;
    for (int i = 0; i < 400; ++i) {
        text += "line " + std::to_string(i) + " hello";
        // Every seventh line ends in CR LF and the others in LF, so both line ends have to be
        // counted alike. Hello_world adds a hit that needs case to be ignored and that a
        // whole-word search must reject.
        text += (i % 7 == 0) ? " Hello_world hello\r\n" : " some filler text here\n";
        if (i % 13 == 0) text += std::string(i * 3 % 200, 'x') + "hello\n";
    }
    return text;
}

TEST_F(RunPassTest, SmallBuffersFindWhatOneBufferFinds)
{
    struct Case {
        const wchar_t* search;
        int matchCase, wholeWord, pattern;
    } cases[] = {
        {L"hello", 1, 0, 0}, {L"hello", 0, 0, 0}, {L"hello", 1, 1, 0},
        {L"hello", 0, 1, 0}, {L"ll", 1, 0, 0},    {L"+2[0-9] hello", 1, 0, 1},
    };
    const std::string text = ManyLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Narrow(c.search) << " case " << c.matchCase << " word " << c.wholeWord);
        Item(c.search, L"", c.matchCase, c.wholeWord, c.pattern);
        // A buffer of one megabyte holds the whole text, so this pass has no boundaries and serves
        // as the reference for the others.
        Pass(text, false, 1 << 20);
        std::vector<Hit> whole = m_hits;
        // With no hits at all the comparisons below would have nothing to compare and would pass
        // without testing anything.
        ASSERT_FALSE(whole.empty());
        // 1031 is odd and near 1024, so its boundaries cut the text at other places than the two
        // powers of two do.
        for (unsigned int size : {1024u, 1031u, 4096u}) {
            Pass(text, false, size);
            // This has to be an ASSERT, since the loop below indexes m_hits by the reference's
            // count.
            ASSERT_EQ(whole.size(), m_hits.size()) << "buffer " << size;
            // A line is shown as far as its buffer holds it; the found text and the line
            // number do not depend on the buffers.
            for (size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(whole[i].where, m_hits[i].where) << "hit " << i << " buffer " << size;
                EXPECT_EQ(FoundText(whole[i].text), FoundText(m_hits[i].text)) << "hit " << i << " buffer " << size;
            }
        }
    }
}

TEST_F(RunPassTest, OccurrenceAcrossTwoBuffersIsFoundOnce)
{
    for (int wholeWord : {0, 1}) {
        Item(L"hello", L"", 1, wholeWord);
        std::string text(1022, 'x');
        // The blank at index 1021 makes hello a whole word. It starts at 1022, so a buffer of 1024
        // ends after "he" and the rest comes with the next read.
        text[1021] = ' ';
        text += "hello world";
        Pass(text, false, 1024);
        ASSERT_EQ(1u, m_hits.size()) << "whole word " << wholeWord;
        EXPECT_EQ(1, m_hits[0].where);
        // The counter is checked besides the list, as an overlap between buffers could count the
        // same occurrence twice.
        EXPECT_EQ(1, m_dlg->m_nFileHits);
    }
}

// A whole word that fills a buffer's last bytes is judged by the byte that follows it in
// the next buffer, and by the byte before it when the next buffer starts at it.
TEST_F(RunPassTest, WholeWordAtTheEndOfAFullBuffer)
{
    Item(L"hello", L"HI", 1, 1);
    // 1018 bytes and the one before the word put hello at 1019 to 1023, exactly the last five
    // bytes of the first buffer. With an empty tail the file ends there too.
    const std::string lead(1018, 'x');
    for (const char* tail : {"world", " more", ""}) {
        for (char before : {' ', 'x'}) {
            SCOPED_TRACE(testing::Message() << "tail '" << tail << "' before '" << before << "'");
            const std::string text = lead + before + "hello" + tail;
            // Only two of the six combinations are words: a blank in front, followed by either a
            // blank or the end of the file.
            const bool word = before == ' ' && (tail[0] == 0 || tail[0] == ' ');
            const std::string out = Pass(text, true, 1024);
            EXPECT_EQ(word ? 1u : 0u, m_hits.size());
            EXPECT_EQ(word ? lead + before + "HI" + tail : text, out);
        }
    }
}

TEST_F(RunPassTest, WholeWordAtTheFileStartAndBetweenWords)
{
    // The underscore is a word character and the full stop is not: cat_x and _cat are passed over,
    // while "cat." is a hit. The start and the end of the file both count as word borders.
    Item(L"cat", L"", 1, 1);
    Pass("cat concat cat_x cat.\n_cat cats cat", false);
    ASSERT_EQ(3u, m_hits.size());
    EXPECT_EQ(L"1: " + Marked(L"", L"cat", L" concat cat_x cat."), m_hits[0].text);
    EXPECT_EQ(L"1: " + Marked(L"cat concat cat_x ", L"cat", L"."), m_hits[1].text);
    EXPECT_EQ(L"2: " + Marked(L"_cat cats ", L"cat", L""), m_hits[2].text);
}

TEST_F(RunPassTest, CaseIsIgnoredInEveryEncoding)
{
    Item(L"\x00e9t\x00e9", L"", 0);
    // In UTF-8 the capital is C3 89 and the small letter C3 A9, so folding only the ASCII letters
    // would miss the first of the two words.
    Pass("\xEF\xBB\xBFsummer \xC3\x89T\xC3\x89 and \xC3\xA9t\xC3\xA9\n", false);
    EXPECT_EQ(TE_UTF8, m_dlg->m_nTextMode);
    ASSERT_EQ(2u, m_hits.size());
    EXPECT_EQ(L"1: " + Marked(L"summer ", L"\x00c9T\x00c9", L" and \x00e9t\x00e9"), m_hits[0].text);

    std::string utf16("\xFF\xFE", 2);
    for (wchar_t c : std::wstring(L"x \x00c9T\x00c9 y")) {
        // The low byte goes first, as the mark FF FE announces.
        utf16 += (char)(c & 0xFF);
        utf16 += (char)(c >> 8);
    }
    Pass(utf16, false);
    EXPECT_EQ(TE_UTF16LE, m_dlg->m_nTextMode);
    ASSERT_EQ(1u, m_hits.size());
    EXPECT_EQ(L"1: " + Marked(L"x ", L"\x00c9T\x00c9", L" y"), m_hits[0].text);
}

TEST_F(RunPassTest, ColumnsDoNotCountTheMark)
{
    // Columns are counted only when the list shows the hits in a window.
    m_dlg->m_bBatch = 0;
    Item(L"b");
    // The literal is split after the mark because "\xBFab" would be read as one long hex escape.
    Pass("\xEF\xBB\xBF" "ab\nxxb", false);
    ASSERT_EQ(2u, m_hits.size());
    // The mark's three bytes are left out; counting them would give 4 here instead of 1.
    EXPECT_EQ(1, m_hits[0].column);
    EXPECT_EQ(2, m_hits[1].column);
    // The length is given because the text holds zero bytes: two for the mark, four for "ab", two
    // for the line feed and four for "xb".
    Pass(std::string("\xFF\xFE" "a\0b\0\n\0x\0b\0", 12), false);
    ASSERT_EQ(2u, m_hits.size());
    EXPECT_EQ(1, m_hits[0].column);
    EXPECT_EQ(1, m_hits[1].column);
    EXPECT_EQ((std::vector<long long>{1, 2}), Lines());
}

TEST_F(RunPassTest, Utf16ColumnsCountCharacters)
{
    // Cyrillic characters have a high byte that is not zero, and U+0A41 one that is a
    // line feed: each is one character of the column.
    m_dlg->m_bBatch = 0;
    Item(L"b");
    Pass(std::string("\xFF\xFE" "\x3F\x04\x40\x04" "b\0" "\n\0" "\x41\x0A" "x\0" "b\0", 16), false);
    ASSERT_EQ(2u, m_hits.size());
    EXPECT_EQ(2, m_hits[0].column);
    EXPECT_EQ(2, m_hits[1].column);
    EXPECT_EQ((std::vector<long long>{1, 2}), Lines());
}

TEST_F(RunPassTest, EncodingFromTheFirstBuffer)
{
    // The cases fix which sign wins. A UTF-16 mark comes before a control byte, and a control byte
    // before a charset. A control byte behind 1100 others no longer makes the file binary. The
    // charset is matched in small letters only. An XML extension means UTF-8 unless the
    // declaration names another encoding or the item is in HTML mode.
    struct Case {
        const char* name;
        std::string content;
        const wchar_t* file;
        int html;
        int expected;
    } cases[] = {
        {"control byte", std::string("ab\x01" "cd", 5), L"a.txt", 0, TE_BINARY},
        {"control byte after 1024", std::string(1100, 'a') + std::string("\x01", 1), L"a.txt", 0, TE_ANSI},
        {"utf-16 mark before a control byte", std::string("\xFF\xFE" "a\x00\x01\x00", 6), L"a.txt", 0, TE_UTF16LE},
        {"utf-8 mark", "\xEF\xBB\xBFtext", L"a.txt", 0, TE_UTF8},
        {"charset", "<meta charset=utf-8>", L"a.htm", 0, TE_UTF8},
        {"charset in capitals", "<meta CHARSET=UTF-8>", L"a.htm", 0, TE_ANSI},
        {"charset after a zero byte", std::string("ab\0charset=utf-8", 16), L"a.htm", 0, TE_BINARY},
        {"xml extension", "<a>text</a>", L"a.xml", 0, TE_UTF8},
        {"xml with an iso declaration", "<?XML version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", L"b.xml", 0, TE_ANSI},
        {"xml in html mode", "<a>text</a>", L"c.xml", 1, TE_ANSI},
    };
    m_dlg->m_strXmlExtensions = L".xml";
    for (const Case& c : cases) {
        // None of the contents holds this text, so only the encoding decision is tested.
        Item(L"zzz");
        m_dlg->m_Item.m_bHtmlMode = c.html;
        // With 32768 bytes the whole content is in the first buffer, including the control byte at
        // index 1100, so a missing buffer is not why that byte is ignored.
        Pass(c.content, false, 32768, c.file);
        EXPECT_EQ(c.expected, m_dlg->m_nTextMode) << c.name;
    }
}

TEST_F(RunPassTest, ReplaceWritesTheFileWithItsMark)
{
    Item(L"old", L"new!");
    EXPECT_EQ("\xEF\xBB\xBF" "new! and new!\n", Pass("\xEF\xBB\xBF" "old and old\n", true));
    EXPECT_EQ(2, m_dlg->m_nFileReplacements);
    // The delta is old size minus new size: two replacements of three bytes by four give 2 * (3 -
    // 4) = -2.
    EXPECT_EQ(-2, m_dlg->m_nSizeDelta);

    // The same over buffers that cut the occurrences.
    std::string text, expected;
    for (int i = 0; i < 3000; ++i) {
        // Five rounds take 25 bytes, which does not divide 1024, so the boundaries meet the
        // occurrences at different letters. Some occurrences also follow each other without a
        // blank.
        text += "old" + std::string(i % 5, ' ');
        expected += "new!" + std::string(i % 5, ' ');
    }
    EXPECT_EQ(expected, Pass(text, true, 1024));
    EXPECT_EQ(3000, m_dlg->m_nFileReplacements);
}

TEST_F(RunPassTest, APassWritesItsOutputFromItsFirstChangeOn)
{
    Item(L"needle", L"pin");
    // 5000 bytes fill more than four buffers of 1024, so several have been read without output
    // before the first change. The text they held must still reach the output, ahead of the
    // replacement.
    const std::string lead(5000, 'x');
    // Without a hit nothing is written (Pass checks that): the text stays the input's.
    EXPECT_EQ(lead, Pass(lead, true, 1024));
    EXPECT_FALSE(m_outputWritten);
    // A first hit some buffers in: what lies before it is written from the input.
    EXPECT_EQ(lead + "pin" + lead + "pin", Pass(lead + "needle" + lead + "needle", true, 1024));
    EXPECT_TRUE(m_outputWritten);
    // The mark belongs to the part that is written late and must come out once, at the front.
    EXPECT_EQ("\xEF\xBB\xBF" + lead + "pin", Pass("\xEF\xBB\xBF" + lead + "needle", true, 1024));
}

TEST_F(RunPassTest, EveryHitGetsItsOwnFoundText)
{
    // Case is ignored, so the three hits differ in spelling. Filling in the placeholder once for
    // the whole pass would give "<abc>" three times.
    Item(L"abc", L"<%%LXFOUND%%>", 0);
    EXPECT_EQ("<abc> <ABC> <aBc>", Pass("abc ABC aBc", true));
}

TEST_F(RunPassTest, ReplaceCaseProcessing)
{
    Item(L"big cat", L"small dog", 0);
    // Processing 2 follows the found text: "Big Cat" gives "Small Dog" and "big cat" gives "small
    // dog".
    m_dlg->m_Options.m_nReplaceProcessing = 2;
    EXPECT_EQ("Small Dog, small dog", Pass("Big Cat, big cat", true));
    // Processing 1 capitalizes each word of the replacement, even though the found text is in
    // small letters.
    m_dlg->m_Options.m_nReplaceProcessing = 1;
    EXPECT_EQ("Small Dog", Pass("big cat", true));
}

TEST_F(RunPassTest, OneHit)
{
    m_dlg->m_Options.m_bOneHit = 1;
    Item(L"a", L"b");
    Pass("a a\na", false);
    EXPECT_EQ(1u, m_hits.size());
    // After the one replacement the rest of the file is still copied, with its other occurrences
    // untouched.
    EXPECT_EQ("b a\na", Pass("a a\na", true));
    EXPECT_EQ(1, m_dlg->m_nFileReplacements);
}

TEST_F(RunPassTest, PatternReplaceAcrossBuffers)
{
    Item(L"+3[0-9]", L"#", 1, 0, 1);
    std::string text, expected;
    for (int i = 0; i < 2000; ++i) {
        // The numbers run from 100 to 999, so each has three digits and each entry five bytes.
        // 1024 is no multiple of five, so boundaries also fall inside numbers.
        text += "v" + std::to_string(100 + i % 900) + ";";
        expected += "v#;";
    }
    EXPECT_EQ(expected, Pass(text, true, 1024));
    EXPECT_EQ(2000, m_dlg->m_nFileReplacements);
}

TEST_F(RunPassTest, LongestMatchLargerThanTheBufferStillEnds)
{
    // The pattern allows matches far longer than the buffer: every buffer must still start
    // after the previous one did.
    Item(L"a*z", L"", 1, 0, 1);
    std::string text;
    // Each line has seven bytes, 2100 in all, so the pass needs more than one buffer. One hit per
    // line is expected.
    for (int i = 0; i < 300; ++i) text += "a bc z\n";
    Pass(text, false, 1024);
    EXPECT_EQ(300u, m_hits.size());
}

TEST_F(RunPassTest, NumBuffersToProcessLimitsASearch)
{
    Item(L"hit");
    m_dlg->m_Options.m_nBuffersToProcess = 1;
    // The second occurrence starts at 2003, beyond the 1024 bytes of the single buffer allowed.
    Pass("hit" + std::string(2000, '.') + "hit", false, 1024);
    EXPECT_EQ(1u, m_hits.size());
}

TEST_F(RunPassTest, BinaryFilesShowOffsets)
{
    Item(L"KEY");
    Pass(std::string("\x00\x01KEY\x02", 6), false);
    EXPECT_EQ(TE_BINARY, m_dlg->m_nTextMode);
    ASSERT_EQ(1u, m_hits.size());
    EXPECT_EQ(2, m_hits[0].where);
    // The control bytes on either side end the shown text, so only the found text remains between
    // the prefix and the line's end.
    EXPECT_EQ(L"2: " + Marked(L"", L"KEY", L""), m_hits[0].text);

    m_dlg->m_Options.m_bProcessBinaryFiles = 0;
    Pass(std::string("\x00\x01KEY\x02", 6), false);
    EXPECT_TRUE(m_hits.empty());
    // A replace pass that skips the file still gives the input back whole.
    EXPECT_EQ(std::string("\x00\x01KEY\x02", 6), Pass(std::string("\x00\x01KEY\x02", 6), true));
}

TEST_F(RunPassTest, HitLinesAreCutToMaxDisplayChars)
{
    // With a limit of 4 the line keeps three characters before the hit and the first four of the
    // hit. The closing marker is still set, so the shown part stays marked.
    m_dlg->m_nMaxDisplayChars = 4;
    Item(L"middle");
    Pass("0123456789middle9876543210\n", false);
    ASSERT_EQ(1u, m_hits.size());
    EXPECT_EQ(L"1: " + Marked(L"789", L"midd", L""), m_hits[0].text);
}

TEST_F(RunPassTest, LineNumbersAndPrefixes)
{
    Item(L"x");
    Pass("a\nb\r\nx\n\nyx", false);
    EXPECT_EQ((std::vector<long long>{3, 5}), Lines());
}

TEST_F(RunPassTest, AppendAndPrependWithoutQuestions)
{
    Item(L"Binary mode -->>", L"END");
    // For a whole-file operation the search text is only a label; what is to be done stands in
    // m_strBinarySearch. It is set after Item, which does not touch it.
    m_dlg->m_Item.m_strBinarySearch = L"%%LXAPPEND%%";
    EXPECT_EQ("text\nEND", Pass("text\n", true));
    EXPECT_EQ(1, m_dlg->m_nFileReplacements);
    // Three bytes are added and none removed, hence -3. The whole operation counts as one
    // replacement.
    EXPECT_EQ(-3, m_dlg->m_nSizeDelta);

    Item(L"Binary mode -->>", L"TOP");
    m_dlg->m_Item.m_strBinarySearch = L"%%LXPREPEND%%";
    // The text goes in behind the mark, since a mark is only one at the very start of a file.
    EXPECT_EQ("\xEF\xBB\xBFTOPtext", Pass("\xEF\xBB\xBFtext", true));
    std::string utf16("\xFF\xFE" "a\0", 4);
    // The replacement is written in the file's encoding: two bytes of mark, six for TOP and two
    // for the a make 10.
    EXPECT_EQ(std::string("\xFF\xFET\0O\0P\0a\0", 10), Pass(utf16, true));
    EXPECT_EQ(1, m_dlg->m_nFileReplacements);
}

TEST_F(RunPassTest, WholeFileQuestions)
{
    // Prompt mode 0 asks before a whole-file operation; the answer decides.
    m_dlg->m_Options.m_nPromptMode = 0;
    // After Yes and No alike the rest of the file is skipped, as the operation concerns the file
    // once. Only Cancel leaves that flag down and stops the run instead.
    struct Case {
        int button;
        const char* output;
        int stopped, allRemaining, skipRest;
    } cases[] = {
        {IDYES, "TOPtext\n", 0, 0, 1},
        {IDC_KS_MESSAGE_YES_TO_ALL, "TOPtext\n", 0, 1, 1},
        // No keeps the file as it was: the pass gives its input back whole.
        {IDNO, "text\n", 0, 0, 1},
        // Cancel stops the run with the file's text unchanged.
        {IDCANCEL, "text\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        Item(L"Binary mode -->>", L"TOP");
        m_dlg->m_Item.m_strBinarySearch = L"%%LXPREPEND%%";
        // Pass does not reset this flag. Left over from the Yes to All case, it would answer the
        // next question before it was asked.
        m_dlg->m_bReplaceAllRemaining = 0;
        CString question;
        // The driver must be in place before Pass, because the question is answered while
        // RunItemPass is still waiting. The text is read before the click, as the click closes the
        // window.
        LxTest::DialogDriver driver([&](HWND hwnd) {
            question = CWnd::TextOf(GetDlgItem(hwnd, IDC_KS_MESSAGE_TEXT));
            LxTest::Click(hwnd, c.button);
        });
        const std::string output = Pass("text\n", true);
        EXPECT_TRUE(driver.Acted());
        EXPECT_EQ(std::wstring(L"Prepend the replace string to file?"), std::wstring(question.GetString()));
        EXPECT_EQ(c.output, output) << c.button;
        EXPECT_EQ(c.allRemaining, m_dlg->m_bReplaceAllRemaining) << c.button;
        EXPECT_EQ(c.skipRest, m_dlg->m_bSkipRestOfFile) << c.button;
        EXPECT_EQ(c.stopped, m_stoppedAfter) << c.button;
    }

    // Reformatting asks with the width, and writes the whole file in one step.
    Item(L"Binary mode -->>", L"");
    m_dlg->m_Item.m_strBinarySearch = L"%%LXFORMAT%%=10";
    CString question;
    LxTest::DialogDriver driver([&](HWND hwnd) {
        question = CWnd::TextOf(GetDlgItem(hwnd, IDC_KS_MESSAGE_TEXT));
        LxTest::Click(hwnd, IDYES);
    });
    const std::string output = Pass("one two three four five six\r\n", true);
    EXPECT_EQ(std::wstring(L"Reformat to 10 columns in file?"), std::wstring(question.GetString()));
    EXPECT_NE(std::string::npos, output.find("\r\n")) << output;
    // The input's own line end is at index 27, so finding one is not enough: a break before index
    // 10 shows that the text was wrapped to the width.
    EXPECT_LT(output.find("\r\n"), 10u) << output;
    EXPECT_EQ(1, m_dlg->m_nFileReplacements);
    EXPECT_EQ(0, m_dlg->m_nSizeDelta);
}

TEST_F(RunPassTest, ReplaceConfirmationAnswers)
{
    m_dlg->m_Options.m_nPromptMode = 0;
    struct Case {
        int button;
        const char* output;
        int restInFile, skipRest, stopped;
    } cases[] = {
        // Once for the file: the rest is replaced without more questions.
        {IDC_REPL_REST_IN_FILE, "b b b", 1, 0, 0},
        {IDC_REPL_SKIP_REST_OF_FILE, "a a a", 0, 1, 0},
        {IDCANCEL, "a a a", 0, 0, 1},
    };
    for (const Case& c : cases) {
        Item(L"a", L"b");
        // Pass leaves this flag alone, so after the first case the next one would replace without
        // asking and the driver would have nothing to click.
        m_dlg->m_bReplaceRestInFile = 0;
        CString preview;
        LxTest::DialogDriver driver([&](HWND hwnd) { LxTest::Click(hwnd, c.button); });
        const std::string output = Pass("a a a", true);
        EXPECT_TRUE(driver.Acted());
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(c.output, output) << c.button;
        EXPECT_EQ(c.restInFile, m_dlg->m_bReplaceRestInFile) << c.button;
        EXPECT_EQ(c.skipRest, m_dlg->m_bSkipRestOfFile) << c.button;
        EXPECT_EQ(c.stopped, m_stoppedAfter) << c.button;
    }
}

TEST_F(RunPassTest, RepeatRuleAsksForAnotherPassOnlyAfterReplacements)
{
    Item(L"aa", L"a");
    m_dlg->m_Item.m_nRepeatCount = 3;
    // One pass turns "aaaa" into "aa", which holds another occurrence; that is what the repeat
    // count is for.
    Pass("aaaa", true);
    EXPECT_TRUE(m_repeat);
    EXPECT_EQ(1, m_dlg->m_nFileRepeat);
    // Repeats would still be allowed here, but a pass without a replacement has left nothing new
    // to find.
    Pass("bbbb", true);
    EXPECT_FALSE(m_repeat);
}

TEST_F(RunPassTest, ReplacePreview)
{
    m_dlg->m_Item.m_strReplace = L"new\ttext";
    m_dlg->m_nTextMode = TE_ANSI;
    CString preview(L"Replace - ");
    // BuildReplacePrompt appends the hit's line with the replacement put between the markers. The
    // tab becomes a blank, and a line without markers adds nothing to the prompt.
    m_dlg->BuildReplacePrompt(preview, Marked(L"a ", L"old", L" b").c_str());
    EXPECT_EQ(L"Replace - " + Marked(L"a ", L"new text", L" b"), std::wstring(preview.GetString()));
    CString none(L"x");
    m_dlg->BuildReplacePrompt(none, L"no markers");
    EXPECT_EQ(L"x", std::wstring(none.GetString()));
}

TEST_F(RunPassTest, BooleanSplit)
{
    // BuildBooleanSearch returns the number of terms, makes one script item of each and numbers
    // them E1, E2 and so on in order of appearance. Text without an operator gives 0 and no items.
    // An operator without a right side is kept as it stands, as in "E1 AND ".
    struct Case {
        const wchar_t* text;
        int terms;
        const wchar_t* expression;
        std::vector<std::wstring> items;
    } cases[] = {
        {L"red & blue", 2, L"E1 AND E2", {L"red", L"blue"}},
        {L"(cat | dog) & ~mouse", 3, L"(E1 OR E2) AND NOT E3", {L"cat", L"dog", L"mouse"}},
        {L"plain words", 0, L"", {}},
        {L"a & ", 1, L"E1 AND ", {L"a"}},
    };
    for (const Case& c : cases) {
        m_dlg->m_Item.m_strSearch = c.text;
        m_dlg->m_Item.m_strReplace = L"R";
        // Set to something so that the check below can show that the split clears it: the terms do
        // not come from a script file.
        m_dlg->m_Script.m_strFile = L"C:\\some.lxs";
        EXPECT_EQ(c.terms, m_dlg->BuildBooleanSearch()) << Narrow(c.text);
        // Operators bring their own blanks, so blanks may stand twice; the expression
        // parser does not mind.
        CString expression = m_dlg->m_Script.m_strExpression;
        // One Replace turns four blanks into two, so it is repeated until it reports no change.
        while (expression.Replace(L"  ", L" ") > 0) {
        }
        EXPECT_EQ(std::wstring(c.expression), std::wstring(expression.GetString()));
        EXPECT_TRUE(m_dlg->m_Script.m_strFile.IsEmpty());
        ASSERT_EQ(c.items.size(), (size_t)m_dlg->m_Script.m_Items.GetSize());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(c.items[i], std::wstring(m_dlg->m_Script.m_Items[(int)i]->m_strSearch.GetString()));
            EXPECT_EQ(L"R", std::wstring(m_dlg->m_Script.m_Items[(int)i]->m_strReplace.GetString()));
        }
    }
}

}  // namespace
