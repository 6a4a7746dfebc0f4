// Touching files: one file's times and attributes, the time texts of the command line,
// the attribute boxes preset from a set of files, and the Touch dialog driven as a user
// would over a list of files and a file list builder's list.
#include "files/Touch.h"
#include "files/FileData.h"
#include "files/FileListBuilder.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

FILETIME LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)y;
    st.wMonth = (WORD)mo;
    st.wDay = (WORD)d;
    st.wHour = (WORD)h;
    st.wMinute = (WORD)mi;
    st.wSecond = (WORD)s;
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

int64_t Seconds(const FILETIME& ft)
{
    return (int64_t)((((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000);
}

int64_t NowSeconds()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return Seconds(ft);
}

CFileData Snapshot(const CString& path)
{
    CFileData data;
    EXPECT_EQ(1, data.ReadFromFile(path)) << path.GetString();
    return data;
}

DWORD Attributes(const CString& path)
{
    return GetFileAttributesW(path);
}

// Sets a file's last write and access time (local) directly.
void SetTimes(const CString& path, const FILETIME& write, const FILETIME& access)
{
    CFileData data = Snapshot(path);
    data.m_ftLastWrite = write;
    data.m_ftLastAccess = access;
    ASSERT_EQ(1, data.ApplyToFile(path));
}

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

const FILETIME kNewYearsEve = LocalTime(2024, 12, 31, 23, 59, 0);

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
TEST(TouchDialog, ParseTouchTimeTriesEveryBlank)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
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

TEST(TouchDialog, ParseTouchTimeTakesNowOrADateAndATime)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
    EXPECT_EQ(0, dlg.ParseTouchTime(nullptr));
    EXPECT_EQ(0, dlg.ParseTouchTime(L""));

    ASSERT_EQ(1, dlg.ParseTouchTime(L"Now"));
    EXPECT_LE(std::llabs(NowSeconds() - Seconds(dlg.m_ftTime)), 5);
    // Exactly that word.
    EXPECT_EQ(0, dlg.ParseTouchTime(L"now"));

    // The test runs in the English (United States) formats: M/d/yyyy, h:mm:ss tt.
    ASSERT_EQ(1, dlg.ParseTouchTime(L"12/31/2024 11:59:00 PM"));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(dlg.m_ftTime));
    ASSERT_EQ(1, dlg.ParseTouchTime(L"3/7/2024 9:05:03 PM"));
    EXPECT_EQ(Seconds(LocalTime(2024, 3, 7, 21, 5, 3)), Seconds(dlg.m_ftTime));

    SYSTEMTIME today;
    GetLocalTime(&today);
    FILETIME midnight = LocalTime(today.wYear, today.wMonth, today.wDay, 0, 0, 0);
    ASSERT_EQ(1, dlg.ParseTouchTime(L"%%today-1 8:00:00"));
    EXPECT_EQ(Seconds(midnight) - 86400 + 8 * 3600, Seconds(dlg.m_ftTime));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // Refused texts leave the time as it was; a bad date or time says why.
    const FILETIME kept = dlg.m_ftTime;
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
        EXPECT_EQ(0, dlg.ParseTouchTime(b.text));
        EXPECT_EQ(Seconds(kept), Seconds(dlg.m_ftTime));
        if (b.message) {
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_EQ(CString(b.message), LxTest::MessageBoxes().Shown()[0].text);
        } else {
            EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
        }
    }
}

TEST(TouchDialog, AttributeBoxesArePresetFromTheFiles)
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
        CTouchDlg dlg;
        dlg.PresetAttributes(c.attrOr, c.attrAnd);
        EXPECT_EQ(c.readOnly, dlg.m_nReadOnly);
        EXPECT_EQ(c.archive, dlg.m_nArchive);
        EXPECT_EQ(c.hidden, dlg.m_nHidden);
        EXPECT_EQ(c.system, dlg.m_nSystem);
        EXPECT_EQ(0, dlg.m_nMode);
    }
}

// ---------------------------------------------------------------------------------------
// The dialog

namespace {

void SetPicker(HWND dialog, int id, const SYSTEMTIME& st)
{
    SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
}

SYSTEMTIME Picker(HWND dialog, int id)
{
    SYSTEMTIME st = {};
    SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, (LPARAM)&st);
    return st;
}

UINT Box(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id);
}

}  // namespace

TEST(TouchDialog, DataExchangeFillsTheMembersFromTheControls)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
    dlg.m_nArchive = 1;
    dlg.m_nReadOnly = 0;
    UINT shownArchive = 99, shownReadOnly = 99, shownHidden = 99;
    bool timeOnlyShown = false;
    CString caption;
    DialogDriver driver([&](HWND h) {
        caption = CWnd::TextOf(h);
        shownArchive = Box(h, IDC_TOUCH_ARCHIVE);
        shownReadOnly = Box(h, IDC_TOUCH_READ_ONLY);
        shownHidden = Box(h, IDC_TOUCH_HIDDEN);
        timeOnlyShown = Box(h, IDC_TOUCH_TIME_ONLY) == BST_CHECKED;
        SYSTEMTIME date = {};
        date.wYear = 2023;
        date.wMonth = 4;
        date.wDay = 5;
        date.wHour = 1;   // the date picker's time of day is not used
        SYSTEMTIME time = date;
        time.wYear = 2001;   // nor the time picker's date
        time.wHour = 17;
        time.wMinute = 18;
        time.wSecond = 19;
        SetPicker(h, IDC_TOUCH_DATE, date);
        SetPicker(h, IDC_TOUCH_TIME, time);
        Click(h, IDC_TOUCH_TIME_AND_ATTRIBUTES);
        Click(h, IDC_TOUCH_SET_CREATION);
        Click(h, IDC_TOUCH_HIDDEN);   // indeterminate to clear
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"-3600");
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(CString(L"Touch"), caption);
    EXPECT_EQ((UINT)BST_CHECKED, shownArchive);
    EXPECT_EQ((UINT)BST_UNCHECKED, shownReadOnly);
    EXPECT_EQ((UINT)BST_INDETERMINATE, shownHidden);
    EXPECT_TRUE(timeOnlyShown);

    EXPECT_EQ(2, dlg.m_nMode);
    EXPECT_EQ(1, dlg.m_bSetCreation);
    EXPECT_EQ(0, dlg.m_bSetAccess);
    EXPECT_EQ(0, dlg.m_nHidden);
    EXPECT_EQ(1, dlg.m_nArchive);
    EXPECT_EQ(2, dlg.m_nSystem);
    EXPECT_EQ(-3600, dlg.m_nAddSeconds);
    EXPECT_EQ(Seconds(LocalTime(2023, 4, 5, 17, 18, 19)), Seconds(dlg.m_ftTime));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

TEST(TouchDialog, ANonNumberInTheSecondsFieldKeepsTheDialogOpen)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
    bool stayedOpen = false;
    bool focusOnField = false;
    DialogDriver driver([&](HWND h) {
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"ten");
        Click(h, IDOK);
        stayedOpen = IsWindowVisible(h) != FALSE;
        focusOnField = GetFocus() == GetDlgItem(h, IDC_TOUCH_ADD_SECONDS);
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focusOnField);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Enter an integer."), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ(0, dlg.m_nAddSeconds);
}

TEST(TouchDialog, UpdateShowsNowAndUndoesWhatWasNotConfirmed)
{
    CTouchDlg dlg;
    SYSTEMTIME date = {}, time = {};
    UINT creation = 99, archive = 99;
    CString seconds;
    DialogDriver driver([&](HWND h) {
        SYSTEMTIME old = {};
        old.wYear = 2001;
        old.wMonth = 2;
        old.wDay = 3;
        SetPicker(h, IDC_TOUCH_DATE, old);
        SetPicker(h, IDC_TOUCH_TIME, old);
        Click(h, IDC_TOUCH_SET_CREATION);
        Click(h, IDC_TOUCH_ARCHIVE);
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"55");
        Click(h, IDC_TOUCH_UPDATE);
        date = Picker(h, IDC_TOUCH_DATE);
        time = Picker(h, IDC_TOUCH_TIME);
        creation = Box(h, IDC_TOUCH_SET_CREATION);
        archive = Box(h, IDC_TOUCH_ARCHIVE);
        seconds = CWnd::TextOf(GetDlgItem(h, IDC_TOUCH_ADD_SECONDS));
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, date.wYear);
    EXPECT_EQ(now.wMonth, date.wMonth);
    EXPECT_EQ(now.wDay, date.wDay);
    FILETIME shown = LocalTime(now.wYear, now.wMonth, now.wDay, time.wHour, time.wMinute, time.wSecond);
    EXPECT_LE(std::llabs(NowSeconds() - Seconds(shown)), 5);
    EXPECT_EQ((UINT)BST_UNCHECKED, creation);
    EXPECT_EQ((UINT)BST_INDETERMINATE, archive);
    EXPECT_EQ(CString(L"0"), seconds);
}

TEST(TouchDialog, ClickingAnAttributeWhileOnlyTimesAreSetSwitchesToAttributes)
{
    CTouchDlg dlg;
    UINT radios[3][3] = {};
    DialogDriver driver([&](HWND h) {
        const int ids[3] = {IDC_TOUCH_TIME_ONLY, IDC_TOUCH_ATTRIBUTES_ONLY, IDC_TOUCH_TIME_AND_ATTRIBUTES};
        Click(h, IDC_TOUCH_ARCHIVE);
        for (int i = 0; i < 3; ++i) radios[0][i] = Box(h, ids[i]);
        // With both selected, a click changes nothing else.
        Click(h, IDC_TOUCH_TIME_AND_ATTRIBUTES);
        Click(h, IDC_TOUCH_SYSTEM);
        for (int i = 0; i < 3; ++i) radios[1][i] = Box(h, ids[i]);
        Click(h, IDC_TOUCH_TIME_ONLY);
        Click(h, IDC_TOUCH_READ_ONLY);
        for (int i = 0; i < 3; ++i) radios[2][i] = Box(h, ids[i]);
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    const UINT attributesOnly[3] = {BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED};
    const UINT both[3] = {BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attributesOnly[i], radios[0][i]) << i;
        EXPECT_EQ(both[i], radios[1][i]) << i;
        EXPECT_EQ(attributesOnly[i], radios[2][i]) << i;
    }
    EXPECT_EQ(1, dlg.m_nMode);
}

// ---------------------------------------------------------------------------------------
// Touching lists

TEST(TouchLists, SelectedFilesAreTouchedAsTheDialogSays)
{
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    CStringArray files;
    files.Add(tmp.Write(L"one.txt", "1"));
    files.Add(tmp.Write(L"two.txt", "2"));
    files.Add(tmp / L"gone.txt");
    const FILETIME write = LocalTime(2022, 2, 2, 2, 2, 2);
    SetTimes(files[0], write, write);
    SetTimes(files[1], write, write);
    SetFileAttributesW(files[1], FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // Empty: no dialog at all.
    {
        DialogDriver noDialog([](HWND h) { Click(h, IDCANCEL); });
        EXPECT_EQ(0u, TouchSelectedFiles(CStringArray()));
        EXPECT_FALSE(noDialog.Acted());
    }

    // The boxes start from the files' attributes; the missing file leaves them undecided.
    UINT readOnly = 99, archive = 99;
    DialogDriver driver([&](HWND h) {
        readOnly = Box(h, IDC_TOUCH_READ_ONLY);
        archive = Box(h, IDC_TOUCH_ARCHIVE);
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"-3600");
        Click(h, IDOK);
    });
    EXPECT_EQ(3u, TouchSelectedFiles(files));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ((UINT)BST_INDETERMINATE, readOnly);
    // Every readable file has it; the missing one adds nothing to what all files share.
    EXPECT_EQ((UINT)BST_CHECKED, archive);
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[0]).m_ftLastWrite));
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[1]).m_ftLastWrite));
    EXPECT_TRUE(Attributes(files[1]) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // Attributes only with every box undecided: nothing changes, yet every file counts.
    files.RemoveAt(2);
    DialogDriver attributesOnly([](HWND h) {
        Click(h, IDC_TOUCH_ATTRIBUTES_ONLY);
        for (int id : {IDC_TOUCH_READ_ONLY, IDC_TOUCH_ARCHIVE, IDC_TOUCH_HIDDEN, IDC_TOUCH_SYSTEM})
            CheckDlgButton(h, id, BST_INDETERMINATE);
        Click(h, IDOK);
    });
    const DWORD before0 = Attributes(files[0]), before1 = Attributes(files[1]);
    EXPECT_EQ(2u, TouchSelectedFiles(files));
    EXPECT_EQ(before0, Attributes(files[0]));
    EXPECT_EQ(before1, Attributes(files[1]));
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[0]).m_ftLastWrite));

    // Both, with Read Only cleared: times from the pickers, the bit gone.
    DialogDriver both([](HWND h) {
        Click(h, IDC_TOUCH_TIME_AND_ATTRIBUTES);
        CheckDlgButton(h, IDC_TOUCH_READ_ONLY, BST_UNCHECKED);
        SYSTEMTIME st = {};
        st.wYear = 2024;
        st.wMonth = 12;
        st.wDay = 31;
        st.wHour = 23;
        st.wMinute = 59;
        SetPicker(h, IDC_TOUCH_DATE, st);
        SetPicker(h, IDC_TOUCH_TIME, st);
        Click(h, IDOK);
    });
    EXPECT_EQ(2u, TouchSelectedFiles(files));
    EXPECT_FALSE(Attributes(files[1]) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(files[0]).m_ftLastWrite));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(files[1]).m_ftLastWrite));

    // Cancel touches nothing.
    DialogDriver cancel([](HWND h) { Click(h, IDCANCEL); });
    EXPECT_EQ(0u, TouchSelectedFiles(files));
}

TEST(TouchLists, FileListTouchesWithACommandLineTimeWithoutTheDialog)
{
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    const FILETIME write = LocalTime(2015, 1, 1, 0, 0, 0);
    CString a = tmp.Write(L"a.txt", "a");
    CString b = tmp.Write(L"sub\\b.txt", "b");
    SetTimes(a, write, write);
    SetTimes(b, write, write);
    SetFileAttributesW(b, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // No dialog may appear here; should one, it is cancelled and the test fails.
    DialogDriver noDialog([](HWND h) { Click(h, IDCANCEL); });
    CFileListBuilder empty;
    EXPECT_EQ(0u, empty.TouchFiles(L"Now"));
    EXPECT_EQ(0u, empty.TouchFiles(nullptr));

    CFileListBuilder builder;
    ASSERT_EQ(2u, builder.BuildFileList(tmp.Path(), L"*.txt", 1, nullptr, nullptr));
    EXPECT_EQ(2u, builder.TouchFiles(L"Now"));
    for (const CString& path : {a, b}) {
        CFileData back = Snapshot(path);
        EXPECT_LE(std::llabs(NowSeconds() - Seconds(back.m_ftLastWrite)), 5) << path.GetString();
        // Neither creation nor access time was asked for.
        EXPECT_EQ(Seconds(write), Seconds(back.m_ftLastAccess)) << path.GetString();
    }
    EXPECT_TRUE(Attributes(b) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // The list is read from its first entry again for the next user.
    EXPECT_EQ(2u, builder.TouchFiles(L"12/31/2024 11:59:00 PM"));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(a).m_ftLastWrite));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(b).m_ftLastWrite));
    CString first;
    builder.m_Files.GetNext(first);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_FALSE(noDialog.Acted());
}

TEST(TouchLists, FileListAsksWithTheDialogWhenTheTimeIsRefused)
{
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    CString a = tmp.Write(L"a.txt", "a");
    SetFileAttributesW(a, FILE_ATTRIBUTE_ARCHIVE);
    CFileListBuilder builder;
    ASSERT_EQ(1u, builder.BuildFileList(tmp.Path(), L"*.txt", 0, nullptr, nullptr));

    // The date's message, then the dialog, preset from the walk's attributes.
    UINT archive = 99, readOnly = 99;
    DialogDriver driver([&](HWND h) {
        archive = Box(h, IDC_TOUCH_ARCHIVE);
        readOnly = Box(h, IDC_TOUCH_READ_ONLY);
        Click(h, IDCANCEL);
    });
    const int64_t before = Seconds(Snapshot(a).m_ftLastWrite);
    EXPECT_EQ(0u, builder.TouchFiles(L"99/99/2024 8:00:00"));
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Invalid month"), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ((UINT)BST_CHECKED, archive);
    EXPECT_EQ((UINT)BST_UNCHECKED, readOnly);
    EXPECT_EQ(before, Seconds(Snapshot(a).m_ftLastWrite));

    // No text: the dialog; OK touches with the pickers' moment.
    DialogDriver ok([](HWND h) {
        SYSTEMTIME st = {};
        st.wYear = 2024;
        st.wMonth = 12;
        st.wDay = 31;
        st.wHour = 23;
        st.wMinute = 59;
        SetPicker(h, IDC_TOUCH_DATE, st);
        SetPicker(h, IDC_TOUCH_TIME, st);
        Click(h, IDOK);
    });
    EXPECT_EQ(1u, builder.TouchFiles(nullptr));
    EXPECT_TRUE(ok.Acted());
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(a).m_ftLastWrite));
}
