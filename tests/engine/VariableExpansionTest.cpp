/*
 * Checks the expansion of %%...%% variables in a text: facts about a file, the current date and
 * time, environment values and the text a search has found. Tables of input and expected output
 * run through ExpandFileVariables, ExpandEnvVariables and CSearchItem::ExpandFoundText, which
 * rewrite their string in place, so the text is set anew before a call. The tests on a real file
 * share a fixture that writes one of known size and time. Two fixtures built on it skip their
 * tests unless the user locale matches.
 */
#include "engine/VariableExpansion.h"
#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <regex>
#include <string>

namespace {

// Sets a file's last write time to a local calendar time.
void SetLocalWriteTime(const CString& path, int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y; st.wMonth = (WORD)mo; st.wDay = (WORD)d;
    st.wHour = (WORD)h; st.wMinute = (WORD)mi; st.wSecond = (WORD)s;
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local));
    // This uses the time zone offset in force now, not the one of the given date, so the inverse
    // FileTimeToLocalFileTime gives the same hour back in any season.
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    HANDLE h2 = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h2);
    // A failed EXPECT goes on, unlike ASSERT, so the handle is still closed.
    EXPECT_TRUE(SetFileTime(h2, nullptr, nullptr, &utc));
    CloseHandle(h2);
}

// ExpandFileVariables changes its argument, so the literal is copied first; replaced receives its
// return value and may be left null.
CString Expanded(const wchar_t* text, const CString& path, bool* replaced = nullptr)
{
    CString t(text);
    const bool r = ExpandFileVariables(t, path);
    if (replaced) *replaced = r;
    return t;
}

class FileVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seven digits would show a grouping separator in the size, and the one-digit month, day,
        // hour, minute and second show where a format pads with zeros.
        m_file = m_tmp.Write(L"sub\\data.bin", std::string(1234567, 'x'));
        SetLocalWriteTime(m_file, 2024, 3, 7, 9, 5, 3);
    }
    LxTest::TempFolder m_tmp;
    CString m_file;
};

class EnglishFileVariables : public FileVariables {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so no file is made and the test body does not
        // run.
        if (GetUserDefaultLCID() != 0x409) GTEST_SKIP() << "needs the en-US user locale";
        FileVariables::SetUp();
    }
};

class GermanFileVariables : public FileVariables {
protected:
    void SetUp() override
    {
        if (GetUserDefaultLCID() != 0x407) GTEST_SKIP() << "runs with LC_ALL=de_DE.UTF-8";
        FileVariables::SetUp();
    }
};

}  // namespace

TEST(SpecialVariables, PathAndNameOfTheFile)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* text;
        const wchar_t* expected;
        // Kept apart from the text because an expansion to nothing still counts: a.txt with
        // %%lxpath%% gives an empty text and true.
        bool replaced;
    };
    // The path part keeps its final backslash, so path and name join to the full path. Without a
    // folder the path part is empty, and after a final backslash the name is.
    const Case cases[] = {
        {L"C:\\dir\\sub\\a.txt", L"%%LXPATH%%", L"C:\\dir\\sub\\", true},
        {L"C:\\dir\\sub\\a.txt", L"%%LXFILE%%", L"a.txt", true},
        {L"C:\\dir\\sub\\a.txt", L"[%%lxPath%%|%%LXFILE%%|%%lxfile%%]", L"[C:\\dir\\sub\\|a.txt|a.txt]", true},
        {L"a.txt", L"%%lxpath%%", L"", true},
        {L"a.txt", L"%%LXFile%%", L"a.txt", true},
        {L"C:\\dir\\", L"<%%LXFILE%%>", L"<>", true},
        // Nothing to expand: unchanged, and reported as such.
        {L"C:\\a.txt", L"no variables at all", L"no variables at all", false},
        {L"C:\\a.txt", L"100%% sure %%LXFILEX%%", L"100%% sure %%LXFILEX%%", false},
        {L"C:\\a.txt", L"%%LXFILE%", L"%%LXFILE%", false},
        {L"C:\\a.txt", L"", L"", false},
    };
    for (const Case& c : cases) {
        bool replaced = false;
        EXPECT_STREQ(c.expected, Expanded(c.text, c.path, &replaced).GetString()) << c.text << " / " << c.path;
        EXPECT_EQ(c.replaced, replaced) << c.text;
    }
}

TEST_F(FileVariables, SizeOfARealFileAndEmptyPartsOfAMissingOne)
{
    EXPECT_STREQ(L"1234567 bytes", Expanded(L"%%LXFILESIZE%% bytes", m_file).GetString());
    EXPECT_STREQ(L"data.bin:1234567", Expanded(L"%%LXFILE%%:%%lxfilesize%%", m_file).GetString());
    EXPECT_STREQ((m_tmp.Path() + L"sub\\").GetString(), Expanded(L"%%LXPATH%%", m_file).GetString());

    bool replaced = false;
    const CString missing = m_tmp / L"missing.txt";
    // The missing file turns each of the three variables into nothing, leaving the brackets and
    // bars, and that still counts as replaced.
    EXPECT_STREQ(L"[||]", Expanded(L"[%%LXFILEDATE%%|%%LXFILETIME%%|%%LXFILESIZE%%]", missing, &replaced).GetString());
    EXPECT_TRUE(replaced);

    // A file's own variables are not confused with today's.
    const CString today = Expanded(L"%%LXDATE%%", m_file);
    EXPECT_FALSE(today.IsEmpty());
    EXPECT_STRNE(Expanded(L"%%LXFILEDATE%%", m_file).GetString(), today.GetString());
}

TEST_F(EnglishFileVariables, DatesAndTimesInTheUsersFormat)
{
    EXPECT_STREQ(L"3/7/2024 9:05:03 AM",
                 Expanded(L"%%LXFILEDATE%% %%LXFILETIME%%", m_file).GetString());
    const std::wstring now = Expanded(L"%%LXDATE%%|%%LXTIME%%", m_file).GetString();
    // The current time is unknown, so only its shape is tested; regex_match must cover the whole
    // text, so stray characters fail too.
    EXPECT_TRUE(std::regex_match(now, std::wregex(L"\\d{1,2}/\\d{1,2}/\\d{4}\\|\\d{1,2}:\\d{2}:\\d{2} [AP]M")))
        << now;
}

TEST_F(GermanFileVariables, DatesAndTimesInTheUsersFormat)
{
    EXPECT_STREQ(L"7.3.2024 09:05:03",
                 Expanded(L"%%LXFILEDATE%% %%LXFILETIME%%", m_file).GetString());
    const std::wstring now = Expanded(L"%%LXDATE%%|%%LXTIME%%", m_file).GetString();
    EXPECT_TRUE(std::regex_match(now, std::wregex(L"\\d{1,2}\\.\\d{1,2}\\.\\d{4}\\|\\d{2}:\\d{2}:\\d{2}"))) << now;
}

TEST(SpecialVariables, EnvironmentValuesPlainAndEscaped)
{
    SetEnvironmentVariableW(L"LX_TEST_PERCENT", L"50%");
    SetEnvironmentVariableW(L"LX_TEST_MIXED", L"a\\b+c(d)<e>");
    SetEnvironmentVariableW(L"NOSUCHVARIABLE_LX", nullptr);
    struct Case {
        const wchar_t* text;
        const wchar_t* escapes;
        const wchar_t* expected;
    };
    // In the repeated case 1, 50%, 2, 50% and 3 join to 150%250%3: the single percent sign of a
    // value does not disturb the next key.
    const Case cases[] = {
        {L"%%ENVVAR=NOSUCHVARIABLE_LX%%x", nullptr, L"x"},
        {L"[%%envvar=LX_TEST_PERCENT%%]", nullptr, L"[50%]"},
        {L"[%%EnvVar=LX_TEST_PERCENT%%]", g_ReplacePatternEscapes, L"[50\\%]"},
        // Backslashes already in the value are doubled; those added for later
        // characters of the set are not.
        {L"%%ENVVAR=LX_TEST_MIXED%%", g_SearchPatternEscapes, L"a\\\\b\\+c\\(d\\)<e>"},
        {L"%%ENVVAR=LX_TEST_MIXED%%", g_ReplacePatternEscapes, L"a\\\\b+c(d)\\<e\\>"},
        {L"1%%ENVVAR=LX_TEST_PERCENT%%2%%ENVVAR=LX_TEST_PERCENT%%3", nullptr, L"150%250%3"},
        // Without its closing "%%" the key is dropped and the name stays.
        {L"x%%ENVVAR=PATH", nullptr, L"xPATH"},
        {L"%%ENVVAR=%%y", nullptr, L"y"},
        {L"no key %% here", g_SearchPatternEscapes, L"no key %% here"},
        {L"%%LXFILE%%", nullptr, L"%%LXFILE%%"},
    };
    for (const Case& c : cases) {
        CString t(c.text);
        ExpandEnvVariables(t, c.escapes);
        EXPECT_STREQ(c.expected, t.GetString()) << c.text;
    }
    // The environment belongs to the whole process, so later tests would see these values.
    SetEnvironmentVariableW(L"LX_TEST_PERCENT", nullptr);
    SetEnvironmentVariableW(L"LX_TEST_MIXED", nullptr);
}

TEST(SpecialVariables, EnvironmentValueTooLongForTheBufferIsLeftOut)
{
    // 10239 characters and the terminating zero take 10240 places, the most that is accepted; one
    // character more is too long.
    const std::wstring fits(10239, L'v');
    const std::wstring tooLong(10240, L'w');
    SetEnvironmentVariableW(L"LX_TEST_LONG", fits.c_str());
    CString t(L"<%%ENVVAR=LX_TEST_LONG%%>");
    ExpandEnvVariables(t, nullptr);
    EXPECT_EQ(10241, t.GetLength());
    SetEnvironmentVariableW(L"LX_TEST_LONG", tooLong.c_str());
    t = L"<%%ENVVAR=LX_TEST_LONG%%>";
    ExpandEnvVariables(t, nullptr);
    // A value that is too long is left out whole, not cut.
    EXPECT_STREQ(L"<>", t.GetString());
    SetEnvironmentVariableW(L"LX_TEST_LONG", nullptr);
}

TEST(SpecialVariables, FoundTextAndItsFormWithoutCharacters)
{
    struct Case {
        const wchar_t* replace;
        const char* found;
        const wchar_t* expected;
        int count;
    };
    // Characters between the key and the closing %% are taken out of the found text: without comma
    // and period 1,234.50 becomes 123450. In the unclosed case b, blank and y are removed, so abc
    // yb leaves ac after the x.
    const Case cases[] = {
        {L"[%%LXFOUND,.%%]", "1,234.50", L"[123450]", 1},
        {L"%%lxfound%%-%%LXFOUND%%", "ab", L"ab-ab", 2},
        {L"%%LXFOUND%%/%%lxfoundb%%/%%LXFOUNDac%%", "abc", L"abc/ac/b", 3},
        // The removal is exact: an upper-case letter is not a lower-case one.
        {L"%%LXFOUNDA%%", "aAa", L"aa", 1},
        // Without a closing "%%" the rest of the text lists the characters.
        {L"x%%LXFOUNDb y", "abc yb", L"xac", 1},
        {L"nothing here", "abc", L"nothing here", 0},
        {L"100%% %%LXFOUNDS", "", L"100%% ", 1},
    };
    for (const Case& c : cases) {
        CSearchItem item;
        item.m_strReplace = c.replace;
        EXPECT_EQ(c.count, item.ExpandFoundText(c.found, (int)strlen(c.found), TE_ANSI)) << c.replace;
        EXPECT_STREQ(c.expected, item.m_strReplace.GetString()) << c.replace;
    }
}

TEST(SpecialVariables, FoundTextIsReadInItsEncoding)
{
    CSearchItem item;
    item.m_strReplace = L"<%%LXFOUND%%>";
    item.ExpandFoundText("\xC3\xA9t\xC3\xA9", 5, TE_UTF8);
    EXPECT_STREQ(L"<\x00e9t\x00e9>", item.m_strReplace.GetString());

    item.m_strReplace = L"<%%LXFOUND%%>";
    const char utf16[] = {'\xE9', 0, 'a', 0, 0, 0};
    item.ExpandFoundText(utf16, 6, TE_UTF16LE);
    // A comparison as a C string would stop at the zero, so length and single positions are
    // checked: three units and two brackets make 5.
    EXPECT_EQ(5, item.m_strReplace.GetLength());  // the zero unit is part of the found text
    EXPECT_EQ(L'\x00e9', item.m_strReplace[1]);
    EXPECT_EQ(L'\0', item.m_strReplace[3]);
}
