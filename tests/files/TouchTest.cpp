// Touching files: one file's times and attributes, the time texts of the command line
// and the attribute boxes preset from a set of files. The Touch dialog's own tests are
// with the other dialogs'.
#include "files/Touch.h"
#include "files/FileData.h"
#include "TestSupport.h"
#include "TouchTimes.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>

using namespace TouchTimes;

namespace {

// Whether this file system keeps the attribute bit (Wine keeps some in extended attributes).
bool KeepsAttribute(const LxTest::TempFolder& tmp, DWORD bit)
{
    CString probe = tmp.Write(L"probe.tmp", "p");
    SetFileAttributesW(probe, bit);
    const bool kept = (GetFileAttributesW(probe) & bit) != 0;
    SetFileAttributesW(probe, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe);
    return kept;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TouchFile

TEST(TouchFile, SetsTheGivenTimesToTheSecond)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"a.txt", "a");
    const FILETIME older = LocalTime(2010, 5, 6, 7, 8, 9);
    SetTimes(path, older, older);

    // Last write only: the access time stays.
    TouchFile(path, &kNewYearsEve, nullptr, nullptr, 0, 2, 2, 2, 2, 0);
    CFileData back = Snapshot(path);
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(back.m_ftLastWrite));
    EXPECT_EQ(Seconds(older), Seconds(back.m_ftLastAccess));

    // And the access time when asked; the file system holds the UTC form.
    const FILETIME later = LocalTime(2025, 1, 2, 3, 4, 5);
    TouchFile(path, &later, nullptr, &later, 0, 2, 2, 2, 2, 0);
    back = Snapshot(path);
    EXPECT_EQ(Seconds(later), Seconds(back.m_ftLastWrite));
    EXPECT_EQ(Seconds(later), Seconds(back.m_ftLastAccess));
    WIN32_FILE_ATTRIBUTE_DATA raw;
    ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &raw));
    FILETIME utc;
    LocalFileTimeToFileTime(&later, &utc);
    EXPECT_EQ(Seconds(utc), Seconds(raw.ftLastWriteTime));
    EXPECT_EQ(std::string("a"), LxTest::ReadFile(path));
}

TEST(TouchFile, AddedSecondsMoveTheFilesOwnTimes)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"a.txt", "a");
    const FILETIME write = LocalTime(2020, 6, 1, 12, 0, 0);
    const FILETIME access = LocalTime(2021, 6, 1, 12, 0, 0);
    SetTimes(path, write, access);

    // The given moment is not used; the access time stays without its flag.
    TouchFile(path, &kNewYearsEve, nullptr, nullptr, -3600, 2, 2, 2, 2, 0);
    CFileData back = Snapshot(path);
    EXPECT_EQ(Seconds(write) - 3600, Seconds(back.m_ftLastWrite));
    EXPECT_EQ(Seconds(access), Seconds(back.m_ftLastAccess));

    TouchFile(path, &kNewYearsEve, nullptr, &kNewYearsEve, 90, 2, 2, 2, 2, 0);
    back = Snapshot(path);
    EXPECT_EQ(Seconds(write) - 3600 + 90, Seconds(back.m_ftLastWrite));
    EXPECT_EQ(Seconds(access) + 90, Seconds(back.m_ftLastAccess));

    // A move before the start of FILETIME leaves the time as it was.
    TouchFile(path, &kNewYearsEve, nullptr, nullptr, -2147483647 - 1, 2, 2, 2, 2, 0);
    TouchFile(path, &kNewYearsEve, nullptr, nullptr, -2147483647 - 1, 2, 2, 2, 2, 0);
    CFileData moved = Snapshot(path);
    EXPECT_GT(Seconds(moved.m_ftLastWrite), 0);
}

TEST(TouchFile, ProtectedFilesTakeTheTimesAndKeepTheirAttributes)
{
    LxTest::TempFolder tmp;
    std::vector<DWORD> kinds = {FILE_ATTRIBUTE_READONLY};
    if (KeepsAttribute(tmp, FILE_ATTRIBUTE_HIDDEN)) kinds.push_back(FILE_ATTRIBUTE_HIDDEN);
    if (KeepsAttribute(tmp, FILE_ATTRIBUTE_SYSTEM)) kinds.push_back(FILE_ATTRIBUTE_SYSTEM);
    kinds.push_back(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    for (DWORD kind : kinds) {
        SCOPED_TRACE(testing::Message() << "attributes " << kind);
        CString path = tmp.Write(L"p.txt", "p");
        SetFileAttributesW(path, kind | FILE_ATTRIBUTE_ARCHIVE);
        const DWORD before = Attributes(path);
        TouchFile(path, &kNewYearsEve, nullptr, nullptr, 0, 2, 2, 2, 2, 0);
        EXPECT_EQ(before, Attributes(path));
        EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(path).m_ftLastWrite));

        // Times and a changed attribute together: the new attributes are the ones put back.
        TouchFile(path, &kNewYearsEve, nullptr, nullptr, 60, 2, 2, 2, 2 /* read-only left */, 1);
        EXPECT_EQ(before, Attributes(path));
        EXPECT_EQ(Seconds(kNewYearsEve) + 60, Seconds(Snapshot(path).m_ftLastWrite));
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path);
    }
}

TEST(TouchFile, AttributeStatesClearSetOrLeaveEachBit)
{
    LxTest::TempFolder tmp;
    const bool hidden = KeepsAttribute(tmp, FILE_ATTRIBUTE_HIDDEN);
    struct Case {
        DWORD start;
        int archive, hiddenState, system, readOnly;
        int apply;
        DWORD expected;
    };
    const DWORD A = FILE_ATTRIBUTE_ARCHIVE, R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN;
    const Case cases[] = {
        {A, 2, 2, 2, 1, 1, A | R},        // read-only set
        {A | R, 2, 2, 2, 0, 1, A},        // read-only cleared
        {A | R, 2, 2, 2, 2, 1, A | R},    // left
        {A | R, 2, 2, 2, 0, 0, A | R},    // nothing applied
        {A, 2, 1, 2, 2, 1, A | H},        // hidden set
        {A | H | R, 2, 0, 2, 0, 1, A},    // both cleared
        {A | H, 2, 7, 2, 1, 1, A | H | R},  // any other value leaves
    };
    const FILETIME write = LocalTime(2019, 9, 9, 9, 9, 9);
    for (const Case& c : cases) {
        if (!hidden && ((c.start | c.expected) & H)) continue;
        SCOPED_TRACE(testing::Message() << "start " << c.start << " expected " << c.expected);
        CString path = tmp.Write(L"s.txt", "s");
        SetTimes(path, write, write);
        SetFileAttributesW(path, c.start);
        ASSERT_EQ(c.start, Attributes(path));
        // Attributes only: the times stay.
        TouchFile(path, nullptr, nullptr, nullptr, 0, c.archive, c.hiddenState, c.system, c.readOnly, c.apply);
        EXPECT_EQ(c.expected, Attributes(path));
        EXPECT_EQ(Seconds(write), Seconds(Snapshot(path).m_ftLastWrite));
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path);
    }
}

TEST(TouchFile, FoldersKeepTheirTimesAndMissingFilesAreSkipped)
{
    LxTest::TempFolder tmp;
    CString folder = tmp.MakeFolder(L"dir");
    const FILETIME write = LocalTime(2012, 12, 12, 12, 12, 12);
    const int64_t before = Seconds(Snapshot(folder).m_ftLastWrite);
    TouchFile(folder, &write, nullptr, nullptr, 0, 2, 2, 2, 2, 2);
    EXPECT_EQ(before, Seconds(Snapshot(folder).m_ftLastWrite));
    TouchFile(folder, &write, nullptr, nullptr, 3600, 2, 2, 2, 2, 2);
    EXPECT_EQ(before, Seconds(Snapshot(folder).m_ftLastWrite));

    // Its attributes are still set, as far as the file system keeps them on folders.
    SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
    const bool keepsHidden = (Attributes(folder) & FILE_ATTRIBUTE_HIDDEN) != 0;
    SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
    if (keepsHidden) {
        TouchFile(folder, &write, nullptr, nullptr, 0, 2, 1, 2, 2, 2);
        EXPECT_TRUE(Attributes(folder) & FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(Attributes(folder) & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ(before, Seconds(Snapshot(folder).m_ftLastWrite));
        TouchFile(folder, nullptr, nullptr, nullptr, 0, 2, 0, 2, 2, 1);
        EXPECT_FALSE(Attributes(folder) & FILE_ATTRIBUTE_HIDDEN);
    }

    CString missing = tmp / L"absent.txt";
    TouchFile(missing, &kNewYearsEve, nullptr, nullptr, 0, 1, 1, 1, 1, 1);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, Attributes(missing));
}

// ---------------------------------------------------------------------------------------
// Time texts and presets

// A date text with a blank of its own (the date reader skips blanks before a number):
// each blank is tried as the split until one gives a date and a time; a text that none
// gives says why once.
TEST(TouchSettings, ParseTouchTimeTriesEveryBlank)
{
    LxTest::MessageBoxes().Clear();
    CTouchSettings dlg;
    ASSERT_EQ(1, dlg.ParseTouchTime(L"12/ 31/2024 11:59:00 PM"));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(dlg.m_ftTime));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    const struct {
        const wchar_t* text;
        const wchar_t* message;
    } bad[] = {
        {L"12/ 31/2024 25:00:00", L"Invalid hour"},   // the split with a date names the time
        {L"12/ 32/2024 8:00:00", L"Invalid date"},    // no split has a date: the first one's
    };
    for (const auto& b : bad) {
        LxTest::MessageBoxes().Clear();
        EXPECT_EQ(0, dlg.ParseTouchTime(b.text)) << b.text;
        ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size()) << b.text;
        EXPECT_EQ(CString(b.message), LxTest::MessageBoxes().Shown()[0].text) << b.text;
    }
    LxTest::MessageBoxes().Clear();
}

TEST(TouchSettings, ParseTouchTimeTakesNowOrADateAndATime)
{
    LxTest::MessageBoxes().Clear();
    CTouchSettings touch;
    EXPECT_EQ(0, touch.ParseTouchTime(nullptr));
    EXPECT_EQ(0, touch.ParseTouchTime(L""));

    ASSERT_EQ(1, touch.ParseTouchTime(L"Now"));
    EXPECT_LE(std::llabs(NowSeconds() - Seconds(touch.m_ftTime)), 5);
    // Exactly that word.
    EXPECT_EQ(0, touch.ParseTouchTime(L"now"));

    // The test runs in the English (United States) formats: M/d/yyyy, h:mm:ss tt.
    ASSERT_EQ(1, touch.ParseTouchTime(L"12/31/2024 11:59:00 PM"));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(touch.m_ftTime));
    ASSERT_EQ(1, touch.ParseTouchTime(L"3/7/2024 9:05:03 PM"));
    EXPECT_EQ(Seconds(LocalTime(2024, 3, 7, 21, 5, 3)), Seconds(touch.m_ftTime));

    SYSTEMTIME today;
    GetLocalTime(&today);
    FILETIME midnight = LocalTime(today.wYear, today.wMonth, today.wDay, 0, 0, 0);
    ASSERT_EQ(1, touch.ParseTouchTime(L"%%today-1 8:00:00"));
    EXPECT_EQ(Seconds(midnight) - 86400 + 8 * 3600, Seconds(touch.m_ftTime));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // Refused texts leave the time as it was; a bad date or time says why.
    const FILETIME kept = touch.m_ftTime;
    struct Bad {
        const wchar_t* text;
        const wchar_t* message;   // null: none
    } const bad[] = {
        {L"12/31/2024", nullptr},
        {L"13/31/2024 8:00:00", L"Invalid month"},
        {L"2/30/2024 8:00:00", L"Invalid day"},
        {L"12/31/2024 13:00:00 PM", L"Invalid hour"},
        {L"yesterday 8:00:00", L"Invalid date"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(testing::Message() << "text [" << b.text << "]");
        LxTest::MessageBoxes().Clear();
        EXPECT_EQ(0, touch.ParseTouchTime(b.text));
        EXPECT_EQ(Seconds(kept), Seconds(touch.m_ftTime));
        if (b.message) {
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_EQ(CString(b.message), LxTest::MessageBoxes().Shown()[0].text);
        } else {
            EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
        }
    }
}

TEST(TouchSettings, AttributeBoxesArePresetFromTheFiles)
{
    const int R = FILE_ATTRIBUTE_READONLY, A = FILE_ATTRIBUTE_ARCHIVE, H = FILE_ATTRIBUTE_HIDDEN,
              S = FILE_ATTRIBUTE_SYSTEM;
    struct Case {
        int attrOr, attrAnd;
        int readOnly, archive, hidden, system;
    } const cases[] = {
        {A, A, 0, 1, 0, 0},              // every file archive, nothing else
        {A | H | S, A, 0, 1, 2, 2},      // hidden and system mixed
        {R | A | H | S, R | A | H | S, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0},
        {-1, A, 2, 1, 2, 2},             // an unreadable file: anything may be set
        {A, -1, 2, 2, 2, 2},             // no attributes gathered: nothing preset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "or " << c.attrOr << " and " << c.attrAnd);
        CTouchSettings touch;
        touch.PresetAttributes(c.attrOr, c.attrAnd);
        EXPECT_EQ(c.readOnly, touch.m_nReadOnly);
        EXPECT_EQ(c.archive, touch.m_nArchive);
        EXPECT_EQ(c.hidden, touch.m_nHidden);
        EXPECT_EQ(c.system, touch.m_nSystem);
        EXPECT_EQ(0, touch.m_nMode);
    }
}
