/*
 * Checks the records behind the results list, each a line of marked text with an array of hits.
 * What a line is (header, information, message, hit or plain) is read from the markers in its
 * text, while text or binary is decided by its first hit, so the two are tested apart. Copies,
 * assignments and array moves must keep text and hits together. The last test asks the list box
 * the same questions about its own lines. Each test builds its own records, so their order does
 * not matter.
 */
#include "results/CachedHit.h"
#include "results/SearchListBox.h"
#include <gtest/gtest.h>

namespace {

// Leaves the encoding at its default of 1, which is what makes GetLineKind call the line text.
CHitInfo TextHit(int line, int64_t column)
{
    CHitInfo hit;
    hit.m_nLineNumber = line;
    hit.m_nColumn = column;
    hit.m_FoundBytes = "foo";
    return hit;
}

// Encoding 0 marks the hit as binary. The bytes come as a plain C string, so they end at the first
// zero byte.
CHitInfo BinaryHit(int64_t offset, const char* bytes)
{
    CHitInfo hit;
    hit.m_nFileOffset = offset;
    hit.m_FoundBytes = bytes;
    hit.m_nTextEncoding = 0;
    return hit;
}

// The encoding's default of 1 is the telling one: elements that SetSize had only filled with zeros
// would pass the other checks and fail this one.
TEST(CachedHit, NewRecordsAndArrayElementsHaveTheirDefaults)
{
    CArray<CHitInfo> hits;
    hits.SetSize(2);
    for (const CHitInfo& hit : hits) {
        EXPECT_EQ(0, hit.m_nColumn);
        EXPECT_EQ(0, hit.m_nFileOffset);
        EXPECT_EQ(0, hit.m_nLineNumber);
        EXPECT_TRUE(hit.m_FoundBytes.IsEmpty());
        EXPECT_EQ(1, hit.m_nTextEncoding);
    }
    CCachedHit line;
    EXPECT_TRUE(line.m_strText.IsEmpty());
    EXPECT_TRUE(line.m_Hits.IsEmpty());
}

TEST(CachedHit, CopiesAreDeepAndAssignmentReplacesTheWholeHitArray)
{
    CCachedHit a(L"Line   7 - " MARK_FOUND_BEGIN L"foo" MARK_FOUND_END, TextHit(7, 11));
    // 5000000000 is more than 2^32; cut to 32 bits it would arrive as 705032704.
    a.m_Hits[0].m_nFileOffset = 5000000000LL;   // all five fields travel, 64-bit ones whole

    CCachedHit b(a);
    b.m_strText += L"x";
    // The byte string counts a zero byte instead of ending at it: b's hit grows from 3 bytes to 4,
    // and a's must stay at 3.
    b.m_Hits[0].m_FoundBytes.AppendByte('\0');
    b.m_Hits.Add(TextHit(7, 20));
    EXPECT_EQ(CString(L"Line   7 - " MARK_FOUND_BEGIN L"foo" MARK_FOUND_END), a.m_strText);
    ASSERT_EQ(1, a.m_Hits.GetSize());
    EXPECT_EQ(3, a.m_Hits[0].m_FoundBytes.GetLength());
    EXPECT_EQ(4, b.m_Hits[0].m_FoundBytes.GetLength());
    EXPECT_EQ(5000000000LL, b.m_Hits[0].m_nFileOffset);
    EXPECT_EQ(11, b.m_Hits[0].m_nColumn);

    CCachedHit c;
    // Three hits stand in c beforehand, so an assignment that appended would leave four and one
    // that overwrote only the first would leave three.
    c.m_Hits.Add(BinaryHit(1, "a"));
    c.m_Hits.Add(BinaryHit(2, "b"));
    c.m_Hits.Add(BinaryHit(3, "c"));
    c = a;
    ASSERT_EQ(1, c.m_Hits.GetSize());
    EXPECT_EQ(7, c.m_Hits[0].m_nLineNumber);
    // An assignment that emptied its target before copying would lose the hit here.
    c = c;
    EXPECT_EQ(1, c.m_Hits.GetSize());

    // Records move whole when the arrays that hold them insert and remove.
    CCachedHitArray lines;
    lines.Add(CCachedHit(L"first"));
    lines.Add(a);
    // The array goes from first, a to zero, first, a; removing index 1 then leaves zero, a.
    lines.InsertAt(0, CCachedHit(L"zero", BinaryHit(9, "zz")));
    lines.RemoveAt(1);
    ASSERT_EQ(2, lines.GetSize());
    EXPECT_EQ(9, lines[0].m_Hits[0].m_nFileOffset);
    EXPECT_EQ(a.m_strText, lines[1].m_strText);
    EXPECT_EQ(7, lines[1].m_Hits[0].m_nLineNumber);
}

TEST(CachedHit, LinesAreToldApartByTheirText)
{
    const CString prefix = GetFileHeaderPrefix();
    // The table fixes the rules: a header marker wins over a found marker, an opening found marker
    // is enough for a hit even without its end, and an end marker alone leaves the line plain. No
    // line is both header and child.
    struct Case {
        CString text;
        ResultLineKind kind;
        bool header;
        bool child;
    } cases[] = {
        {prefix + L"C:\\Texts\\a.txt", ResultLineKind::FileHeader, true, false},
        {MakeArchiveHeaderLine(L"C:\\a.zip", L"docs\\b.txt"), ResultLineKind::FileHeader, true, false},
        {CString(MARK_FILE_HEADER L"Searched 3 file(s), found 4 occurrences in 2 file(s)"),
         ResultLineKind::FileHeader, true, false},
        // Both markers: the header test comes first.
        {prefix + L"C:\\x" MARK_FOUND_BEGIN L"y" MARK_FOUND_END, ResultLineKind::FileHeader, true, false},
        {CString(MARK_FILE_INFO L"12/19/2026 10:30 AM, 1234 bytes"), ResultLineKind::FileInfo, false, true},
        {MakeFileMessageLine(L"Found 3 occurrences."), ResultLineKind::FileMessage, false, true},
        {CString(L"Line   7 - a " MARK_FOUND_BEGIN L"foo" MARK_FOUND_END L" b"), ResultLineKind::Hit, false, true},
        {CString(L"Line   7 - " MARK_FOUND_BEGIN L"a" MARK_FOUND_END L" " MARK_FOUND_BEGIN L"b" MARK_FOUND_END),
         ResultLineKind::Hit, false, true},
        {CString(L"Offset 0x1f    - " MARK_FOUND_BEGIN L"PK"), ResultLineKind::Hit, false, true},
        {CString(L"Error reading file C:\\a.txt"), ResultLineKind::Plain, false, false},
        {CString(L"only an end " MARK_FOUND_END), ResultLineKind::Plain, false, false},
        {CString(L"lone \x01 lead and \x02\x03"), ResultLineKind::Plain, false, false},
        {CString(), ResultLineKind::Plain, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << (&c - cases));
        EXPECT_EQ(c.kind, ClassifyResultLine(c.text));
        EXPECT_EQ(c.header, IsFileHeaderLine(c.text));
        EXPECT_EQ(c.child, IsChildLine(c.text));
        // Compared with the kind, not with a column of the table, so each test must also say no to
        // every other kind of line.
        EXPECT_EQ(c.kind == ResultLineKind::FileInfo, IsFileInfoLine(c.text));
        EXPECT_EQ(c.kind == ResultLineKind::FileMessage, IsFileMessageLine(c.text));
    }
}

// The prefix itself ends with the header marker, so the path begins right after it. An archive's
// path and its member's are joined by " | ".
TEST(CachedHit, HeaderLinesAreBuiltAndReadWithTheLoadedPrefix)
{
    EXPECT_EQ(CString(L"Processing file : " MARK_FILE_HEADER), GetFileHeaderPrefix());
    CString header = MakeFileHeaderLine(L"C:\\Texts\\a.txt");
    EXPECT_EQ(CString(L"Processing file : " MARK_FILE_HEADER L"C:\\Texts\\a.txt"), header);
    EXPECT_EQ(CString(L"Processing file : " MARK_FILE_HEADER L"C:\\a.zip | docs\\b.txt"),
              MakeArchiveHeaderLine(L"C:\\a.zip", L"docs\\b.txt"));

    EXPECT_TRUE(BeginsWithFileHeaderPrefix(header));
    EXPECT_FALSE(BeginsWithFileHeaderPrefix(MARK_FILE_HEADER L"Searched 1 file(s)"));   // a summary
    // The prefix must match in full: a different case, a missing marker or a text shorter than the
    // prefix all fail.
    EXPECT_FALSE(BeginsWithFileHeaderPrefix(L"processing file : " MARK_FILE_HEADER L"C:\\a"));
    EXPECT_FALSE(BeginsWithFileHeaderPrefix(L"Processing file : C:\\a"));
    EXPECT_FALSE(BeginsWithFileHeaderPrefix(L"Processing"));

    CString path;
    EXPECT_TRUE(GetHeaderLinePath(header, path));
    EXPECT_EQ(CString(L"C:\\Texts\\a.txt"), path);
    // path still holds the result of the call above, which shows that a failed call empties it.
    EXPECT_FALSE(GetHeaderLinePath(L"Line 1 - x", path));
    EXPECT_TRUE(path.IsEmpty());
}

TEST(CachedHit, LabelledHitLinesNeedTheLabelAndAFoundSegment)
{
    const CString hit(L"Line   7 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END);
    EXPECT_TRUE(IsLabelledHitLine(hit, L"Line"));
    EXPECT_TRUE(IsLabelledHitLine(hit, L""));
    EXPECT_FALSE(IsLabelledHitLine(hit, L"Offset"));
    EXPECT_FALSE(IsLabelledHitLine(L"Line 7 - x", L"Line"));
    // With an empty label even a file information line is accepted, so a true result then does not
    // prove that the line is a hit.
    EXPECT_TRUE(IsLabelledHitLine(MARK_FILE_INFO L"12/19/2026", L""));
}

TEST(CachedHit, GetLineKindFollowsTheFirstHit)
{
    CCachedHit merged(L"Line 7 - " MARK_FOUND_BEGIN L"a" MARK_FOUND_END MARK_FOUND_BEGIN L"b" MARK_FOUND_END,
                      TextHit(7, 9));
    merged.m_Hits.Add(TextHit(7, 10));
    // A text hit follows the binary one, so the expected binary kind shows that later hits have no
    // say.
    CCachedHit binaryFirst(L"Offset 0x10 - x", BinaryHit(16, "PK"));
    binaryFirst.m_Hits.Add(TextHit(3, 1));
    // A record without hits has no kind, whatever its text says, and neither has a binary hit at
    // offset 0 without found bytes.
    struct Case {
        CCachedHit record;
        int kind;
    } cases[] = {
        {CCachedHit(MakeFileHeaderLine(L"C:\\a.txt")), LineKindNone},
        {CCachedHit(MARK_FILE_INFO L"12/19/2026, 3 bytes"), LineKindNone},
        {CCachedHit(MakeFileMessageLine(L"Found 1 occurrences.")), LineKindNone},
        {CCachedHit(L"plain"), LineKindNone},
        {CCachedHit(L"Line 1 - x", TextHit(1, 9)), LineKindText},
        {merged, LineKindText},
        {CCachedHit(L"Offset 0x10 - x", BinaryHit(16, "PK")), LineKindBinary},
        {CCachedHit(L"Offset 0x0 - x", BinaryHit(0, std::string("\0", 1).c_str())), LineKindNone},
        {CCachedHit(L"Offset 0x0 - x", BinaryHit(0, "")), LineKindNone},
        {binaryFirst, LineKindBinary},
    };
    // Filled in the order of the table, so that i addresses the same case in both.
    CCachedHitArray lines;
    for (const Case& c : cases) lines.Add(c.record);
    for (int i = 0; i < lines.GetSize(); ++i) {
        SCOPED_TRACE(i);
        CCachedHit out;
        EXPECT_EQ(cases[i].kind, GetLineKind(lines, i, out));
        // The whole record is handed out even when the kind is none.
        EXPECT_EQ(lines[i].m_strText, out.m_strText);
        EXPECT_EQ(lines[i].m_Hits.GetSize(), out.m_Hits.GetSize());
    }

    // A negative index, or any index into an empty array, gives none and leaves the output alone.
    // With lines present, an index equal to their count throws instead.
    CCachedHit untouched(L"keep");
    EXPECT_EQ(LineKindNone, GetLineKind(lines, -1, untouched));
    EXPECT_EQ(CString(L"keep"), untouched.m_strText);
    EXPECT_EQ(LineKindNone, GetLineKind(CCachedHitArray(), 0, untouched));
    EXPECT_EQ(CString(L"keep"), untouched.m_strText);
    EXPECT_THROW(GetLineKind(lines, lines.GetSize(), untouched), CInvalidArgException);
}

TEST(CachedHit, TheResultsListAnswersForItsOwnLines)
{
    // The list is used without creating its window; its lines are put straight into m_Lines.
    CSearchListBox list;
    CCachedHit out;
    EXPECT_EQ(LineKindNone, list.GetLineKind(0, out));
    list.m_Lines.Add(CCachedHit(MakeFileHeaderLine(L"C:\\a.txt")));
    list.m_Lines.Add(CCachedHit(L"Line 2 - " MARK_FOUND_BEGIN L"x" MARK_FOUND_END, TextHit(2, 9)));
    EXPECT_EQ(LineKindNone, list.GetLineKind(0, out));
    EXPECT_EQ(LineKindText, list.GetLineKind(1, out));
    EXPECT_EQ(2, out.m_Hits[0].m_nLineNumber);

    list.m_strBeforeHit = L"[";
    list.m_strAfterHit = L"]";
    // ToPlainText changes the string it is given, so it gets a copy and the stored line keeps its
    // markers.
    CString text = list.m_Lines[1].m_strText;
    list.ToPlainText(text);
    EXPECT_EQ(CString(L"Line 2 - [x]"), text);
}

}  // namespace
