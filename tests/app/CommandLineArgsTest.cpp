#include "app/CommandLineArgs.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "resource.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

namespace {

// The letters of the flags that are set, in the record's order.
std::wstring SetFlags(const CCommandLineArgs& args)
{
    static const wchar_t letters[] = L"idwxhtrqnsu";
    std::wstring set;
    for (int i = 0; i < CCommandLineArgs::FlagCount; ++i)
        if (args.m_Flags[i]) set += letters[i];
    return set;
}

TEST(CommandLineArgs, Grammar)
{
    const wchar_t* clear = g_szClearMarker;
    struct Case {
        const wchar_t* line;
        const wchar_t* flags;
        const wchar_t* s;
        const wchar_t* r;
        const wchar_t* p;
        const wchar_t* o;
        const wchar_t* c;
        const wchar_t* t;
        const wchar_t* b;
    } cases[] = {
        {L"", L"", L"", L"", L"", L"", L"", L"", L""},
        {L"no switches at all", L"", L"", L"", L"", L"", L"", L"", L""},
        {L"C:\\lx64.exe /i", L"i", L"", L"", L"", L"", L"", L"", L""},
        // Flags: one per slash, or a run after one slash; either case.
        {L"/i /d /w /x", L"idwx", L"", L"", L"", L"", L"", L"", L""},
        {L"/idwx", L"idwx", L"", L"", L"", L"", L"", L"", L""},
        {L"/IdWx /H /Q /N /U", L"idwxhqnu", L"", L"", L"", L"", L"", L"", L""},
        {L"/i/d", L"id", L"", L"", L"", L"", L"", L"", L""},
        {L"/i /i /i", L"i", L"", L"", L"", L"", L"", L"", L""},
        // Inside a run t, r and s only set their flags.
        {L"/ids", L"ids", L"", L"", L"", L"", L"", L"", L""},
        {L"/itrs", L"itrs", L"", L"", L"", L"", L"", L"", L""},
        // Unknown letters: nothing for them; the run ends at one, and the text up to the
        // next slash is skipped.
        {L"/z /i", L"i", L"", L"", L"", L"", L"", L"", L""},
        {L"/izw d", L"i", L"", L"", L"", L"", L"", L"", L""},
        {L"/ifoo/d", L"id", L"", L"", L"", L"", L"", L"", L""},
        {L"/", L"", L"", L"", L"", L"", L"", L"", L""},
        {L"//i", L"i", L"", L"", L"", L"", L"", L"", L""},
        {L"/1 /-x /x", L"x", L"", L"", L"", L"", L"", L"", L""},
        // Values follow the letter directly: up to the next blank.
        {L"/sfoo /rbar", L"rs", L"foo", L"bar", L"", L"", L"", L"", L""},
        {L"/Sfoo /Rbar /PC:\\T /OC:\\o.txt /Cx.lxs /T10:00 /BC:\\bk\\", L"trs", L"foo", L"bar", L"C:\\T",
         L"C:\\o.txt", L"x.lxs", L"10:00", L"C:\\bk\\"},
        {L"/snow/i", L"s", L"now/i", L"", L"", L"", L"", L"", L""},
        {L"/sa\tb /i", L"is", L"a\tb", L"", L"", L"", L"", L"", L""},
        {L"/pC:\\Texts;*.txt /d", L"d", L"", L"", L"C:\\Texts;*.txt", L"", L"", L"", L""},
        // A blank after the letter: an empty value, and the word after it is skipped.
        {L"/s foo /i", L"is", L"", L"", L"", L"", L"", L"", L""},
        {L"/s", L"s", L"", L"", L"", L"", L"", L"", L""},
        // Quoted values keep blanks and slashes; \" is a quote; without a closing quote
        // the value runs to the end; text after the closing quote is skipped.
        {L"/s\"hello world\" /i", L"is", L"hello world", L"", L"", L"", L"", L"", L""},
        {L"/t\"12/24/2026 10:00\"", L"t", L"", L"", L"", L"", L"", L"12/24/2026 10:00", L""},
        {L"/s\"say \\\"hi\\\" now\" /w", L"ws", L"say \"hi\" now", L"", L"", L"", L"", L"", L""},
        {L"/s\"open to the end /i", L"s", L"open to the end /i", L"", L"", L"", L"", L"", L""},
        {L"/s\"a\"tail /i", L"is", L"a", L"", L"", L"", L"", L"", L""},
        {L"/s\"a\"/i", L"is", L"a", L"", L"", L"", L"", L"", L""},
        {L"/s\"\" /i", L"is", L"", L"", L"", L"", L"", L"", L""},
        {L"/p\"C:\\My Files\\*.txt\"", L"", L"", L"", L"C:\\My Files\\*.txt", L"", L"", L"", L""},
        {L"/s\\\"x\\\"", L"s", L"\"x\"", L"", L"", L"", L"", L"", L""},
        // Only \" is an escape; a backslash before the closing quote keeps it open.
        {L"/s\"a\\\\b\\\" /i", L"s", L"a\\\\b\" /i", L"", L"", L"", L"", L"", L""},
        // Missing values: t gives "Now", o and b the clear marker, the others stay empty.
        {L"/t", L"t", L"", L"", L"", L"", L"", L"Now", L""},
        {L"/t /o /b /p /c /r", L"tr", L"", L"", L"", clear, L"", L"Now", clear},
        {L"/o\"\" /b\"\"", L"", L"", L"", L"", clear, L"", L"", clear},
        // Repeated switches: the last value given wins; one at the very end without a
        // value keeps the value given before.
        {L"/sfoo /sbar", L"s", L"bar", L"", L"", L"", L"", L"", L""},
        {L"/sfoo /s", L"s", L"foo", L"", L"", L"", L"", L"", L""},
        {L"/ofile.txt /o", L"", L"", L"", L"", L"file.txt", L"", L"", L""},
        {L"/o /ofile.txt", L"", L"", L"", L"", L"file.txt", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CCommandLineArgs args(c.line);
        EXPECT_EQ(std::wstring(c.flags), SetFlags(args));
        EXPECT_EQ(CString(c.s), args.m_strSearchValue);
        EXPECT_EQ(CString(c.r), args.m_strReplaceValue);
        EXPECT_EQ(CString(c.p), args.m_strPathValue);
        EXPECT_EQ(CString(c.o), args.m_strOutputValue);
        EXPECT_EQ(CString(c.c), args.m_strScriptValue);
        EXPECT_EQ(CString(c.t), args.m_strTouchValue);
        EXPECT_EQ(CString(c.b), args.m_strBackupValue);
    }
}

TEST(CommandLineArgs, FlagLettersAndTheTextOfAStringId)
{
    const wchar_t letters[] = L"idwxhtrqnsu";
    for (int i = 0; i < CCommandLineArgs::FlagCount; ++i) {
        EXPECT_EQ(i, CCommandLineArgs::FlagIndex(letters[i]));
        EXPECT_EQ(i, CCommandLineArgs::FlagIndex((wchar_t)(letters[i] - L'a' + L'A')));
    }
    EXPECT_EQ(-1, CCommandLineArgs::FlagIndex(L'p'));
    EXPECT_EQ(-1, CCommandLineArgs::FlagIndex(L'/'));
    EXPECT_EQ(-1, CCommandLineArgs::FlagIndex(L'\x130'));   // dotted capital I is not a letter here

    // A string-table id in place of the text: its text is parsed (this one holds no switch).
    CCommandLineArgs fromId(MAKEINTRESOURCEW(IDS_PROCESSING_FILE));
    EXPECT_EQ(L"", SetFlags(fromId));
    CCommandLineArgs none(nullptr);
    EXPECT_EQ(L"", SetFlags(none));
}

class ApplyCommandLine : public testing::Test {
protected:
    void SetUp() override
    {
        item.m_strSearch = L"old search";
        item.m_strReplace = L"old replace";
        item.m_bMatchCase = 0;
        item.m_bWholeWord = 1;
        item.m_bRegExpr = 1;
        item.m_bIgnoreWhitespace = 1;
        options.m_bSearchSubdirs = 1;
        options.m_strOutputFile = L"C:\\report.txt";
        options.m_strBackupPath = L"C:\\Backup\\";
        path = L"old path";
        mask = L"old mask";
    }
    void Apply(const wchar_t* line)
    {
        CCommandLineArgs args(line);
        args.ApplyCommandLine(item, path, mask, script, options);
    }
    CSearchItem item;
    CSearchOptions options;
    CString path, mask, script;
};

TEST_F(ApplyCommandLine, ALineWithoutSwitchesStillSetsTheFiveOptions)
{
    Apply(L"nothing here");
    EXPECT_EQ(1, item.m_bMatchCase);
    EXPECT_EQ(0, item.m_bWholeWord);
    EXPECT_EQ(0, item.m_bRegExpr);
    EXPECT_EQ(0, item.m_bIgnoreWhitespace);
    EXPECT_EQ(0, options.m_bSearchSubdirs);
    EXPECT_EQ(CString(L"old search"), item.m_strSearch);
    EXPECT_EQ(CString(L"old replace"), item.m_strReplace);
    EXPECT_EQ(CString(L"old path"), path);
    EXPECT_EQ(CString(L"old mask"), mask);
    EXPECT_TRUE(script.IsEmpty());
    EXPECT_EQ(CString(L"C:\\report.txt"), options.m_strOutputFile);
    EXPECT_EQ(CString(L"C:\\Backup\\"), options.m_strBackupPath);

    Apply(L"/idwxh");
    EXPECT_EQ(0, item.m_bMatchCase);
    EXPECT_EQ(1, item.m_bWholeWord);
    EXPECT_EQ(1, item.m_bRegExpr);
    EXPECT_EQ(1, item.m_bIgnoreWhitespace);
    EXPECT_EQ(1, options.m_bSearchSubdirs);
}

TEST_F(ApplyCommandLine, SearchOutputAndBackupValues)
{
    Apply(L"/sfoo /onew.txt /bD:\\Keep\\");
    EXPECT_EQ(CString(L"foo"), item.m_strSearch);
    EXPECT_EQ(CString(L"new.txt"), options.m_strOutputFile);
    EXPECT_EQ(CString(L"D:\\Keep\\"), options.m_strBackupPath);

    // An s switch without a value empties the search (a Search that lists files); o and
    // b without a value empty their settings.
    Apply(L"/s /o /b");
    EXPECT_TRUE(item.m_strSearch.IsEmpty());
    EXPECT_TRUE(options.m_strOutputFile.IsEmpty());
    EXPECT_TRUE(options.m_strBackupPath.IsEmpty());
}

TEST_F(ApplyCommandLine, ReplaceTextWithAndWithoutAScript)
{
    Apply(L"/r");
    EXPECT_TRUE(item.m_strReplace.IsEmpty());

    item.m_strReplace = L"old replace";
    Apply(L"/cjob.lxs /r");
    EXPECT_EQ(CString(L"job.lxs"), script);
    EXPECT_EQ(CString(L"old replace"), item.m_strReplace);

    Apply(L"/cjob.lxs /rnew");
    EXPECT_EQ(CString(L"new"), item.m_strReplace);

    Apply(L"/rnewer");
    EXPECT_EQ(CString(L"newer"), item.m_strReplace);
    // Without an r switch the replace text is left alone.
    Apply(L"/sx");
    EXPECT_EQ(CString(L"newer"), item.m_strReplace);
}

TEST_F(ApplyCommandLine, PathValueIsSplitIntoPathAndMask)
{
    LxTest::TempFolder folder;
    CString file = folder.Write(L"notes.txt", "x");

    Apply(CString(L"/p\"") + file + L"\"");
    EXPECT_EQ(folder.Path(), path);
    EXPECT_EQ(CString(L"notes.txt"), mask);

    Apply(CString(L"/p\"") + folder.Path() + L";*.txt;*.log\"");
    EXPECT_EQ(folder.Path(), path);
    EXPECT_EQ(CString(L"*.txt;*.log"), mask);

    // The record itself is not changed by applying it.
    CCommandLineArgs args(L"/pC:\\Texts;*.txt /o");
    args.ApplyCommandLine(item, path, mask, script, options);
    EXPECT_EQ(CString(L"C:\\Texts;*.txt"), args.m_strPathValue);
    EXPECT_EQ(CString(g_szClearMarker), args.m_strOutputValue);
}

}  // namespace
