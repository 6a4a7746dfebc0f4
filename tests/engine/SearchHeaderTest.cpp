/*
 * Checks the text that CSearchItem::BuildSearchHeader writes into a CString. Each test fills an
 * item's fields, builds the header and cuts it into lines, which are then compared by index. The
 * date line depends on the clock and the user's locale, so it is compared with readings taken
 * around the build instead of a fixed text.
 */
#include "engine/SearchHeader.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

namespace {

std::vector<CString> Lines(const CString& text)
{
    std::vector<CString> lines;
    int start = 0;
    // Each pass resumes behind the CR LF just found, so start ends at the text's length only if
    // the text ends with CR LF: "a\r\n\r\n" gives "a" and "" with start at 5.
    for (int i; (i = text.Find(L"\r\n", start)) >= 0; start = i + 2)
        lines.push_back(text.Mid(start, i - start));
    EXPECT_EQ(text.GetLength(), start) << "the last line is not ended by CR LF";
    return lines;
}

CString Now()
{
    wchar_t date[80], time[80];
    // A null time pointer makes both calls use the current local time.
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 80);
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 80);
    return CString(date) + L" " + time;
}

// The first line against the clock read just before and just after building it.
void ExpectDateLine(const CSearchItem& item)
{
    // If the second ticks over during the build, the line still equals one of the two readings.
    CString before = Now(), header;
    item.BuildSearchHeader(header, L"C:\\", L"*.*", 0, 0);
    CString after = Now();
    CString first = Lines(header).at(0);
    EXPECT_TRUE(first == before || first == after) << first.GetString();
}

}  // namespace

TEST(SearchHeader, SixLinesOfTextsPathMaskAndOptions)
{
    CSearchItem item;
    item.m_strSearch = L"needle";
    item.m_strReplace = L"";
    // The other options keep their constructor values, so the empty last line below also requires
    // them to start switched off.
    item.m_bMatchCase = 0;
    CString header = L"previous content";
    item.BuildSearchHeader(header, L"C:\\src;D:\\docs", L"*.cpp;*.h", 0, 0);
    std::vector<CString> lines = Lines(header);
    // Stops the test here on a wrong count, before the indexing below could run past the vector.
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(CString(L"Search String: needle"), lines[1]);
    EXPECT_EQ(CString(L"Replace String: "), lines[2]);
    EXPECT_EQ(CString(L"Path: C:\\src;D:\\docs"), lines[3]);
    EXPECT_EQ(CString(L"File Mask: *.cpp;*.h"), lines[4]);
    EXPECT_EQ(CString(L""), lines[5]);
    ExpectDateLine(item);

    // The options in their fixed order, whichever are on; HTML mode is never listed.
    struct Case {
        int subFolders, archives, matchCase, wholeWord, regExpr, ignoreWhitespace;
        const wchar_t* line;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0, L"Case Sensitive, Whole Word Match"},
        {1, 1, 1, 1, 1, 1,
         L"Search Subdirectories, Search ZIP Files, Case Sensitive, Whole Word Match, Regular Expression, "
         L"Ignore Whitespace"},
        {0, 1, 0, 0, 0, 1, L"Search ZIP Files, Ignore Whitespace"},
        {1, 0, 0, 0, 1, 0, L"Search Subdirectories, Regular Expression"},
    };
    for (const Case& c : cases) {
        item.m_bMatchCase = c.matchCase;
        item.m_bWholeWord = c.wholeWord;
        item.m_bRegExpr = c.regExpr;
        item.m_bIgnoreWhitespace = c.ignoreWhitespace;
        item.m_bHtmlMode = 1;
        // The header still holds the preceding result; appending instead of replacing would give
        // 12 lines.
        item.BuildSearchHeader(header, L"p", L"m", c.subFolders, c.archives);
        lines = Lines(header);
        ASSERT_EQ(6u, lines.size());
        EXPECT_EQ(CString(c.line), lines[5]);
    }
}

TEST(SearchHeader, BinaryBlocksAndMultiLineTexts)
{
    CSearchItem item;
    // With this marker as the search text, the header shows m_strBinarySearch. The replace text is
    // no marker, so its binary field stays out.
    item.m_strSearch = L"Binary mode -->>";
    item.m_strBinarySearch = L"\\x00\\xff";
    item.m_strReplace = L"plain";
    item.m_strBinaryReplace = L"\\x01";
    CString header;
    item.BuildSearchHeader(header, L"", L"", 0, 0);
    std::vector<CString> lines = Lines(header);
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(CString(L"Search String: \\x00\\xff"), lines[1]);
    EXPECT_EQ(CString(L"Replace String: plain"), lines[2]);

    // The line break passes into the header, making seven lines and moving the replace line from
    // index 2 to 3.
    item.m_strSearch = L"first\r\nsecond";
    item.m_strReplace = L"Binary mode -->>";
    item.BuildSearchHeader(header, L"", L"", 0, 0);
    lines = Lines(header);
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ(CString(L"Search String: first"), lines[1]);
    EXPECT_EQ(CString(L"second"), lines[2]);
    EXPECT_EQ(CString(L"Replace String: \\x01"), lines[3]);
}

TEST(GermanSearchHeader, DateAndTimeOfTheUsersLocale)
{
    if (GetUserDefaultLCID() != 0x407)
        GTEST_SKIP() << "runs with LC_ALL=de_DE.UTF-8";
    CSearchItem item;
    ExpectDateLine(item);
    CString header;
    item.BuildSearchHeader(header, L"", L"", 0, 0);
    // Find gives -1 without a dot, so this needs one after at least one character.
    EXPECT_GE(Lines(header).at(0).Find(L'.'), 1);
}
