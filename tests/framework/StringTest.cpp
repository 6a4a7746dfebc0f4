/*
 * Checks the wide string class: formatting with the Windows meanings of the printf codes, strings
 * from the resource table, case mapping, searching and cutting at the edges of the text, and
 * editing in place. Much of the editing test is a chain on one string, so a step that goes wrong
 * upsets the checks after it.
 */
#include "framework/Framework.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <cstdint>

TEST(CStringFormat, WindowsConventions)
{
    struct Case { CString got; const wchar_t* want; };
    CString a, b, c, d, e, f, g, h;
    a.Format(L"%s|%S", L"wide", "narrow");
    b.Format(L"%I64d", (int64_t)1 << 40);
    c.Format(L"%ld|%lx", 123456L, 0xBEEFL);
    d.Format(L"%u", 4000000000u);
    e.Format(L"Line %3ld - ", 7L);
    // The minus sign pads on the right: 1f and four blanks fill the six places, then comes the
    // blank before the dash.
    f.Format(L"Offset 0x%-6lx - ", 0x1fL);
    g.Format(L"%5.2f|%c", 3.14159, L'x');
    h.Format(L"%I64u", (uint64_t)-1);
    const Case cases[] = {
        {a, L"wide|narrow"}, {b, L"1099511627776"}, {c, L"123456|beef"}, {d, L"4000000000"},
        {e, L"Line   7 - "}, {f, L"Offset 0x1f     - "}, {g, L" 3.14|x"}, {h, L"18446744073709551615"},
    };
    for (const Case& k : cases)
        EXPECT_STREQ(k.want, k.got);

    CString longText;
    longText.Format(L"%s", CString(L'x', 5000).GetString());
    EXPECT_EQ(5000, longText.GetLength());
}

TEST(CStringFormat, FromStringTable)
{
    CString s;
    s.Format(IDS_LINE_PREFIX_DEFAULT, 42L);
    EXPECT_STREQ(L"Line  42 - ", s);
    EXPECT_TRUE(s.LoadString(IDS_FOUND_FILES_IN_DIRS));
    EXPECT_STREQ(L"Found <NUMFILES> files in <NUMDIRS> directories", s);
    EXPECT_FALSE(s.LoadString(1));
    // A failed load clears the string, which still held the text loaded before.
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringCase, NonAsciiLettersKeepLength)
{
    CString s(L"\x00e9t\x00e9 \x0436\x0416 \x00df abc");
    // The sharp s would become SS in a full case mapping; here it stays, so the length holds.
    s.MakeUpper();
    EXPECT_STREQ(L"\x00c9T\x00c9 \x0416\x0416 \x00df ABC", s);
    s.MakeLower();
    EXPECT_STREQ(L"\x00e9t\x00e9 \x0436\x0436 \x00df abc", s);
    EXPECT_EQ(0, CString(L"\x00c4pfel").CompareNoCase(L"\x00e4PFEL"));
    EXPECT_NE(0, CString(L"abc").CompareNoCase(L"abd"));
    EXPECT_LT(CString(L"abc").CompareNoCase(L"ABD"), 0);
}

TEST(CStringSearch, FindAndMidAtTheEnds)
{
    CString s(L"abcabc");
    EXPECT_EQ(0, s.Find(L'a'));
    EXPECT_EQ(3, s.Find(L'a', 1));
    EXPECT_EQ(-1, s.Find(L'a', 4));
    EXPECT_EQ(-1, s.Find(L'a', 6));
    EXPECT_EQ(-1, s.Find(L'a', 100));
    // Position 6 is the end of the text: an empty search string is still found there, but not one
    // place further.
    EXPECT_EQ(6, s.Find(L"", 6));
    EXPECT_EQ(-1, s.Find(L"", 7));
    EXPECT_EQ(3, s.Find(L"abc", 1));
    EXPECT_EQ(-1, s.Find(L"abcd"));
    EXPECT_EQ(5, s.ReverseFind(L'c'));
    EXPECT_EQ(2, s.FindOneOf(L"xc"));

    EXPECT_STREQ(L"", s.Mid(6));
    EXPECT_STREQ(L"", s.Mid(10, 2));
    EXPECT_STREQ(L"bc", s.Mid(4, 100));
    // A negative start is taken as 0 and the count stays 3, so the result is abc.
    EXPECT_STREQ(L"abc", s.Mid(-3, 3));
    EXPECT_STREQ(L"", s.Mid(2, -1));
    EXPECT_STREQ(L"abcabc", s.Left(99));
    EXPECT_STREQ(L"", s.Left(-1));
    EXPECT_STREQ(L"c", s.Right(1));
    EXPECT_STREQ(L"abcabc", s.Right(7));
    EXPECT_THROW(s.GetAt(6), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
}

TEST(CStringEdit, ReplaceTrimInsertDelete)
{
    CString s(L"  a--b--c  ");
    s.Trim();
    EXPECT_STREQ(L"a--b--c", s);
    EXPECT_EQ(2, s.Replace(L"--", L"-+-"));
    EXPECT_STREQ(L"a-+-b-+-c", s);
    // Each -+- put in above holds two dashes, so two replacements make four here and leave two
    // plus signs for Remove.
    EXPECT_EQ(4, s.Replace(L'-', L'_'));
    EXPECT_EQ(2, s.Remove(L'+'));
    EXPECT_STREQ(L"a__b__c", s);
    s.Delete(1, 2);
    s.Insert(1, L"XY");
    EXPECT_STREQ(L"aXYb__c", s);
    s.TrimRight(L"c_");
    EXPECT_STREQ(L"aXYb", s);

    CString withNul(L"a\0b", 3);
    EXPECT_EQ(3, withNul.GetLength());
    EXPECT_EQ(L'\0', withNul[1]);
    CString copy = withNul + L"c";
    EXPECT_EQ(4, copy.GetLength());

    int pos = 0;
    CString list(L"x;;y;z");
    EXPECT_STREQ(L"x", list.Tokenize(L";", pos));
    EXPECT_STREQ(L"y", list.Tokenize(L";", pos));
    EXPECT_STREQ(L"z", list.Tokenize(L";", pos));
    // The empty piece between the two semicolons was skipped, so the text is used up after z and
    // this call sets pos to -1.
    list.Tokenize(L";", pos);
    EXPECT_EQ(-1, pos);
}
