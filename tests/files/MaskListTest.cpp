/*
 * Runs the mask code from the bottom up: first the wildcard matcher alone, then the split of one
 * mask into folder and file parts, then whole mask lists judged against full paths, and last the
 * fields of parsed entries. The first three stages walk constant tables, so a new case is one more
 * row. The list tests also depend on g_WalkStartFolder, which must be set before parsing because
 * it decides whether a folder part is split off; they put it back to null at the end.
 */
#include "files/MaskList.h"
#include <gtest/gtest.h>

namespace {

struct WildcardCase {
    const wchar_t* pattern;
    const wchar_t* text;
    // With 0, letters match across case, so "*.txt" accepts "A.TXT"; with 1 the same pair fails.
    int exactCase;
    bool matches;
};

// For "*aa" on "aaa" the run is found at index 0, which does not reach the end of the text. The
// next search starts at index 2, where a single 'a' is left, so the match fails. On "xaa" the run
// is found at index 1 and ends the text, so it succeeds.
const WildcardCase kWildcardCases[] = {
    {L"a?c", L"abc", 0, true},
    {L"*", L"", 0, true},
    {L"", L"", 0, true},
    {L"?", L"", 0, false},
    {L"", L"a", 0, false},
    {L"*", L"any\\thing", 0, true},
    // No backtracking: the first 'a' is taken and not given back.
    {L"*a?c", L"aXaYc", 0, false},
    {L"*a?c", L"Xabc", 0, true},
    // The last run is searched again only from just past its previous occurrence.
    {L"*aa", L"aaa", 0, false},
    {L"*aa", L"xaa", 0, true},
    {L"*ab", L"abxab", 0, true},
    {L"*.txt", L"A.TXT", 0, true},
    {L"*.txt", L"b.txtx", 0, false},
    {L"*.txt", L"A.TXT", 1, false},
    {L"*.*", L"readme.", 0, true},
    {L"*.", L"readme.", 0, true},
    {L"*.", L"a.b", 0, false},
    {L"a*", L"a", 0, true},
    {L"a*b*c", L"aXbYc", 0, true},
    {L"a*b", L"aXXbc", 0, false},
    {L"*?", L"a", 0, true},
    {L"*??", L"a", 0, false},
    {L"*?.txt", L"x.txt", 0, true},
    {L"\\sub\\*", L"\\sub\\deeper\\", 0, true},
    {L"\\sub\\*", L"\\subx\\", 0, false},
    // Outside ASCII a single character is folded by the system...
    {L"\x00e9", L"\x00c9", 0, true},
    {L"\x00e9", L"\x00c9", 1, false},
    // ...but the search for a literal run after '*' folds only ASCII letters.
    {L"*\x00e9", L"x\x00c9", 0, false},
    {L"*\x00e9", L"x\x00e9", 0, true},
};

TEST(WildcardMatch, Table)
{
    for (const WildcardCase& c : kWildcardCases) {
        EXPECT_EQ(c.matches, WildcardMatch(CString(c.pattern), CString(c.text), c.exactCase))
            << "pattern " << c.pattern << " text " << c.text;
    }
}

struct SplitCase {
    const wchar_t* item;
    const wchar_t* folder;
    const wchar_t* file;
    unsigned char hasFolder, anyLevel, withSub;
};

// In "*\sub\*\*.txt" the leading "*\" becomes anyLevel and the "*\" before the file mask becomes
// withSub, which leaves "\sub\" as the folder. "*\*.txt" leaves an empty folder, yet hasFolder is
// still 1.
const SplitCase kSplitCases[] = {
    {L"*.txt", L"", L"*.txt", 0, 0, 0},
    {L"sub\\*.txt", L"\\sub\\", L"*.txt", 1, 0, 0},
    {L"*\\sub\\*.txt", L"\\sub\\", L"*.txt", 1, 1, 0},
    {L"sub\\*\\*.txt", L"\\sub\\", L"*.txt", 1, 0, 1},
    {L"*\\sub\\*\\*.txt", L"\\sub\\", L"*.txt", 1, 1, 1},
    {L"sub\\", L"\\sub\\", L"*.*", 1, 0, 0},
    {L"*\\*.txt", L"", L"*.txt", 1, 1, 0},
    {L"a\\b\\c.txt", L"\\a\\b\\", L"c.txt", 1, 0, 0},
    // A folder part naming only the start folder limits the mask to it.
    {L"\\*.txt", L"\\", L"*.txt", 1, 0, 0},
    {L"\\", L"\\", L"*.*", 1, 0, 0},
    {L"", L"", L"", 0, 0, 0},
};

TEST(SplitMaskSpec, FolderGrammar)
{
    for (const SplitCase& c : kSplitCases) {
        // The same string goes in as the whole item and comes back as the folder part, so it needs
        // a fresh copy for each row.
        CString spec = c.item;
        // The old text and the 9s below differ from every expected value, so an output that is
        // left unwritten fails the row, even where the expected result is empty or 0.
        CString file = L"old";
        unsigned char h = 9, a = 9, w = 9;
        SplitMaskSpec(spec, file, h, a, w);
        EXPECT_EQ(CString(c.folder), spec) << c.item;
        EXPECT_EQ(CString(c.file), file) << c.item;
        EXPECT_EQ(c.hasFolder, h) << c.item;
        EXPECT_EQ(c.anyLevel, a) << c.item;
        EXPECT_EQ(c.withSub, w) << c.item;
    }
}

struct DecisionCase {
    // Null and empty differ: with an empty start folder "dir\*.txt" is still split into folder and
    // file.
    const wchar_t* startFolder;   // null: parsed and matched with no start folder
    const wchar_t* maskList;
    const wchar_t* path;
    bool taken;
};

// With "*.*;~*.bak;keep.bak", keep.bak matches all three entries and the last one includes it,
// while x.bak stops matching after the exclusion and is refused. A path that no entry matches is
// refused too, so "~*.bak" alone takes nothing. In "a*\*.txt" the star of the folder part also
// crosses backslashes, which is why "a\b\x.txt" is taken.
const DecisionCase kDecisionCases[] = {
    {L"C:\\d\\", L"*.txt", L"C:\\d\\A.TXT", true},
    {L"C:\\d\\", L"*.txt", L"C:\\d\\b.txtx", false},
    {L"C:\\d\\", L"readme", L"C:\\d\\readme", true},
    {L"C:\\d\\", L"readme", L"C:\\d\\readme.txt", false},
    {L"C:\\d\\", L".log", L"C:\\d\\x.log", true},
    {L"C:\\d\\", L"*.", L"C:\\d\\noext", true},
    {L"C:\\d\\", L"*.", L"C:\\d\\a.b", false},
    {L"C:\\d\\", L"*", L"C:\\d\\a.b", true},
    {L"C:\\d\\", L"*.*", L"C:\\d\\noext", true},
    // Exclusions: the last matching entry decides.
    {L"C:\\d\\", L"*.*;~*.bak;keep.bak", L"C:\\d\\keep.bak", true},
    {L"C:\\d\\", L"*.*;~*.bak;keep.bak", L"C:\\d\\x.bak", false},
    {L"C:\\d\\", L"*.*;~*.bak;keep.bak", L"C:\\d\\x.txt", true},
    {L"C:\\d\\", L"~*.bak", L"C:\\d\\x.txt", false},
    {L"C:\\d\\", L"~*.bak", L"C:\\d\\x.bak", false},
    {L"C:\\d\\", L"*.txt;;~", L"C:\\d\\x.txt", true},
    // Blanks around items are trimmed, but a leading blank hides the '~' and the '.'.
    {L"C:\\d\\", L" *.txt ; *.log ", L"C:\\d\\x.log", true},
    {L"C:\\d\\", L"*.*; ~*.bak", L"C:\\d\\x.bak", true},
    {L"C:\\d\\", L"*.*; ~*.bak", L"C:\\d\\~x.bak", true},
    {L"C:\\d\\", L" .txt", L"C:\\d\\a.txt", false},
    {L"C:\\d\\", L" .txt", L"C:\\d\\.txt", true},
    {L"C:\\d\\", L" readme", L"C:\\d\\readme", true},
    // Folder parts, relative to the start folder.
    {L"C:\\data", L"sub\\*.txt", L"C:\\data\\sub\\a.txt", true},
    {L"C:\\data\\", L"sub\\*.txt", L"C:\\data\\sub\\a.txt", true},
    {L"C:\\data\\", L"sub\\*.txt", L"C:\\data\\x\\sub\\a.txt", false},
    {L"C:\\data\\", L"sub\\*.txt", L"C:\\data\\sub\\deeper\\a.txt", false},
    {L"C:\\data\\", L"sub\\*.txt", L"C:\\data\\a.txt", false},
    {L"C:\\data\\", L"*\\sub\\*.txt", L"C:\\data\\sub\\a.txt", true},
    {L"C:\\data\\", L"*\\sub\\*.txt", L"C:\\data\\x\\sub\\a.txt", true},
    {L"C:\\data\\", L"*\\sub\\*.txt", L"C:\\data\\sub\\deeper\\a.txt", false},
    {L"C:\\data\\", L"sub\\*\\*.txt", L"C:\\data\\sub\\deeper\\a.txt", true},
    {L"C:\\data\\", L"sub\\*\\*.txt", L"C:\\data\\sub\\a.txt", true},
    {L"C:\\data\\", L"sub\\*\\*.txt", L"C:\\data\\subx\\a.txt", false},
    {L"C:\\data\\", L"*\\sub\\*\\*.txt", L"C:\\data\\x\\sub\\y\\a.txt", true},
    {L"C:\\data\\", L"*\\*.txt", L"C:\\data\\x\\a.txt", true},
    {L"C:\\data\\", L"SUB\\*.TXT", L"C:\\data\\sub\\a.txt", true},
    {L"C:\\data\\", L"a*\\*.txt", L"C:\\data\\abc\\x.txt", true},
    {L"C:\\data\\", L"a*\\*.txt", L"C:\\data\\a\\b\\x.txt", true},
    {L"C:\\data\\", L"a*\\*.txt", L"C:\\data\\x.txt", false},
    // A mask that ends in a backslash takes every file of that folder.
    {L"C:\\data\\", L"sub\\", L"C:\\data\\sub\\noext", true},
    {L"C:\\data\\", L"sub\\", L"C:\\data\\sub\\a.b", true},
    {L"C:\\data\\", L"sub\\", L"C:\\data\\a.b", false},
    {L"C:\\data\\", L"*.*;~sub\\", L"C:\\data\\sub\\a.b", false},
    {L"C:\\data\\", L"*.*;~sub\\", L"C:\\data\\a.b", true},
    {L"C:\\data\\", L"\\*.txt", L"C:\\data\\a.txt", true},
    {L"C:\\data\\", L"\\*.txt", L"C:\\data\\sub\\a.txt", false},
    // Without a start folder the whole item is a file mask.
    {nullptr, L"sub\\*.txt", L"C:\\data\\sub\\a.txt", false},
    {nullptr, L"*.txt", L"C:\\data\\sub\\a.txt", true},
    // The archive member filter matches "\member" names against an empty start folder.
    {L"", L"dir\\*.txt", L"\\dir\\a.txt", true},
    {L"", L"dir\\*.txt", L"\\a.txt", false},
    {L"", L"*.txt", L"\\dir\\a.txt", true},
};

TEST(MaskList, DecisionTable)
{
    for (const DecisionCase& c : kDecisionCases) {
        g_WalkStartFolder = c.startFolder;
        CPtrArray masks;
        ParseMaskListInto(c.maskList, masks);
        // A failed expectation does not leave the loop, so the entries are still freed and the
        // start folder is still reset.
        EXPECT_EQ(c.taken, MaskListTakes(masks, c.path))
            << "start " << (c.startFolder ? c.startFolder : L"(none)") << " masks " << c.maskList
            << " path " << c.path;
        // CPtrArray holds plain pointers and does not free what they point to.
        DeleteMaskEntries(masks);
        g_WalkStartFolder = nullptr;
    }
}

TEST(MaskList, EntriesAsParsed)
{
    g_WalkStartFolder = L"C:\\data\\";
    CPtrArray masks;
    ParseMaskListInto(L" ~*.bak;~x;sub\\*\\*.c;.h", masks);
    // Stops here on a wrong count, because the lines below index entries 0 to 3.
    ASSERT_EQ(4, masks.GetSize());
    const CMaskEntry* e0 = static_cast<const CMaskEntry*>(masks[0]);
    EXPECT_EQ(1, e0->m_bInclude);
    EXPECT_EQ(CString(L"~*.bak"), e0->m_strFileMask);
    const CMaskEntry* e1 = static_cast<const CMaskEntry*>(masks[1]);
    EXPECT_EQ(0, e1->m_bInclude);
    // A mask without a dot gets one at its end. This is how "readme" takes the file readme but not
    // readme.txt in the table above.
    EXPECT_EQ(CString(L"x."), e1->m_strFileMask);
    const CMaskEntry* e2 = static_cast<const CMaskEntry*>(masks[2]);
    EXPECT_EQ(CString(L"*.c"), e2->m_strFileMask);
    // The stored folder mask is the split folder "\sub\" plus a star, so it covers sub itself and
    // the folders below it, but not "\subx\".
    EXPECT_EQ(CString(L"\\sub\\*"), e2->m_strFolderMask);
    EXPECT_EQ(1, e2->m_bWithSubfolders);
    const CMaskEntry* e3 = static_cast<const CMaskEntry*>(masks[3]);
    EXPECT_EQ(CString(L"*.h"), e3->m_strFileMask);
    EXPECT_TRUE(e3->m_strFolderMask.IsEmpty());
    DeleteMaskEntries(masks);
    EXPECT_EQ(0, masks.GetSize());

    // From here on the backslash no longer separates a folder: the item is only trimmed and kept
    // whole as the file mask.
    g_WalkStartFolder = nullptr;
    CMaskEntry whole;
    whole.Set(L"  sub\\*.txt ", 1);
    EXPECT_EQ(CString(L"sub\\*.txt"), whole.m_strFileMask);
    EXPECT_EQ(0, whole.m_bHasFolder);
}

}  // namespace
