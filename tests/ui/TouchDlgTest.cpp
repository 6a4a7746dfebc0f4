// The Touch dialog driven as a user would: its data exchange, the Update button, the
// attribute boxes, and touching a list of files and a file list builder's list with it.
#include "ui/TouchDlg.h"
#include "files/FileData.h"
#include "files/FileListBuilder.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "TouchTimes.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>

using LxTest::Click;
using LxTest::DialogDriver;
using namespace TouchTimes;

// ---------------------------------------------------------------------------------------
// The dialog

namespace {

// The message is sent and not posted, so the picker has handled it when this returns.
void SetPicker(HWND dialog, int id, const SYSTEMTIME& st)
{
    SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&st);
}

// The structure starts zeroed, so a picker that gives no time yields zeros and not stray stack
// values.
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

// The callback plays the user while DoModal runs: it first notes what the controls show, then
// changes them and presses OK. The expectations after DoModal compare both the noted states and
// the members that OK filled.
TEST(TouchDialog, DataExchangeFillsTheMembersFromTheControls)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
    // Set before DoModal so that the opening exchange has to show them: 1 as a checked box, 0 as
    // an unchecked one. Hidden keeps its value from the constructor and must show as undecided.
    dlg.m_nArchive = 1;
    dlg.m_nReadOnly = 0;
    // 99 is no button state, so the comparisons fail if the callback never runs.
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
        // Both pickers get full but differing values; if the dialog took the wrong half from
        // either, the year 2001 or the hour 1 would turn up in the result.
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

    // The mode is the zero-based position of the radio button: times only 0, attributes only 1,
    // both 2.
    EXPECT_EQ(2, dlg.m_nMode);
    EXPECT_EQ(1, dlg.m_bSetCreation);
    EXPECT_EQ(0, dlg.m_bSetAccess);
    // One click took Hidden from undecided to 0, while System was not clicked and is still 2.
    EXPECT_EQ(0, dlg.m_nHidden);
    EXPECT_EQ(1, dlg.m_nArchive);
    EXPECT_EQ(2, dlg.m_nSystem);
    EXPECT_EQ(-3600, dlg.m_nAddSeconds);
    // The moment joins 2023-04-05 from one picker with 17:18:19 from the other. The shift of -3600
    // is not worked into it but stays apart in m_nAddSeconds.
    EXPECT_EQ(Seconds(LocalTime(2023, 4, 5, 17, 18, 19)), Seconds(dlg.m_ftTime));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
}

// OK with a text that is no number must give one message, put the focus back on the field and
// leave the dialog running, so the callback has to end it with Cancel.
TEST(TouchDialog, ANonNumberInTheSecondsFieldKeepsTheDialogOpen)
{
    LxTest::MessageBoxes().Clear();
    CTouchDlg dlg;
    bool stayedOpen = false;
    bool focusOnField = false;
    DialogDriver driver([&](HWND h) {
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"ten");
        Click(h, IDOK);
        // Noted between the two clicks, because Cancel closes the window and would hide the
        // difference.
        stayedOpen = IsWindowVisible(h) != FALSE;
        focusOnField = GetFocus() == GetDlgItem(h, IDC_TOUCH_ADD_SECONDS);
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(focusOnField);
    // An ASSERT, since the next line reads element 0 and must not do so on an empty list.
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Enter an integer."), LxTest::MessageBoxes().Shown()[0].text);
    // The refused text has not reached the member.
    EXPECT_EQ(0, dlg.m_nAddSeconds);
}

// Changes the pickers, two boxes and the seconds, then presses Update without OK. The pickers must
// move to the present, and the other controls must return to the values they had at opening.
TEST(TouchDialog, UpdateShowsNowAndUndoesWhatWasNotConfirmed)
{
    CTouchDlg dlg;
    SYSTEMTIME date = {}, time = {};
    UINT creation = 99, archive = 99;
    CString seconds;
    DialogDriver driver([&](HWND h) {
        // The time fields stay zero, so both pickers are moved to midnight of a day long past, and
        // a picker that Update left alone is easy to tell.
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
        // Read back before Cancel, while the controls still exist.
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
    // The time picker supplies only hours, minutes and seconds, so today's date completes it. The
    // limit of five seconds covers the time between the Update click and this check: a picker at
    // 10:00:00 checked at 10:00:02 differs by 2.
    FILETIME shown = LocalTime(now.wYear, now.wMonth, now.wDay, time.wHour, time.wMinute, time.wSecond);
    EXPECT_LE(std::llabs(NowSeconds() - Seconds(shown)), 5);
    EXPECT_EQ((UINT)BST_UNCHECKED, creation);
    EXPECT_EQ((UINT)BST_INDETERMINATE, archive);
    EXPECT_EQ(CString(L"0"), seconds);
}

// An attribute click means nothing while only times are set, so the dialog must change its mode to
// attributes only. The rows of radios are three moments in the callback, the columns the three
// radio buttons in mode order.
TEST(TouchDialog, ClickingAnAttributeWhileOnlyTimesAreSetSwitchesToAttributes)
{
    CTouchDlg dlg;
    UINT radios[3][3] = {};
    DialogDriver driver([&](HWND h) {
        const int ids[3] = {IDC_TOUCH_TIME_ONLY, IDC_TOUCH_ATTRIBUTES_ONLY, IDC_TOUCH_TIME_AND_ATTRIBUTES};
        // The dialog opens with times only, so this first click must already switch.
        Click(h, IDC_TOUCH_ARCHIVE);
        for (int i = 0; i < 3; ++i) radios[0][i] = Box(h, ids[i]);
        // With both selected, a click changes nothing else.
        Click(h, IDC_TOUCH_TIME_AND_ATTRIBUTES);
        Click(h, IDC_TOUCH_SYSTEM);
        for (int i = 0; i < 3; ++i) radios[1][i] = Box(h, ids[i]);
        // Back to times only by hand, to show that the switch also works a second time and from
        // another box.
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
    // OK stores the mode that the last switch chose, not the one clicked by hand before it.
    EXPECT_EQ(1, dlg.m_nMode);
}

// ---------------------------------------------------------------------------------------
// Touching lists

TEST(TouchLists, SelectedFilesAreTouchedAsTheDialogSays)
{
    // One prompt serves all the calls below. They build on each other: each step starts from the
    // times and attributes that the step before left on the files.
    CTouchDlgPrompt prompt;
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    CStringArray files;
    files.Add(tmp.Write(L"one.txt", "1"));
    files.Add(tmp.Write(L"two.txt", "2"));
    // Only a path: no file is written under this name, so the list holds one entry whose
    // attributes can't be read.
    files.Add(tmp / L"gone.txt");
    const FILETIME write = LocalTime(2022, 2, 2, 2, 2, 2);
    SetTimes(files[0], write, write);
    SetTimes(files[1], write, write);
    // Read Only is now on one file and not on the other, which makes its box undecided, while
    // Archive is common to both.
    SetFileAttributesW(files[1], FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // Empty: no dialog at all.
    {
        // This driver is here only to close a dialog that should not come, as the test would
        // otherwise hang. The block ends it before the next driver is made.
        DialogDriver noDialog([](HWND h) { Click(h, IDCANCEL); });
        EXPECT_EQ(0u, TouchSelectedFiles(CStringArray(), prompt));
        EXPECT_FALSE(noDialog.Acted());
    }

    // The boxes start from the files' attributes; the missing file leaves them undecided.
    UINT readOnly = 99, archive = 99;
    DialogDriver driver([&](HWND h) {
        readOnly = Box(h, IDC_TOUCH_READ_ONLY);
        archive = Box(h, IDC_TOUCH_ARCHIVE);
        // Only the shift is entered; the pickers keep what the dialog gave them.
        SetDlgItemTextW(h, IDC_TOUCH_ADD_SECONDS, L"-3600");
        Click(h, IDOK);
    });
    // The missing file is in the count too.
    EXPECT_EQ(3u, TouchSelectedFiles(files, prompt));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ((UINT)BST_INDETERMINATE, readOnly);
    // Every readable file has it; the missing one adds nothing to what all files share.
    EXPECT_EQ((UINT)BST_CHECKED, archive);
    // With a shift given, the file's own time moves and the pickers' moment is not used: 02:02:02
    // becomes 01:02:02.
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[0]).m_ftLastWrite));
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[1]).m_ftLastWrite));
    // An undecided box leaves the bit as it was, and the bit did not keep the time from being
    // changed.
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
    // Read just before the call, so that the comparison covers this step alone.
    const DWORD before0 = Attributes(files[0]), before1 = Attributes(files[1]);
    EXPECT_EQ(2u, TouchSelectedFiles(files, prompt));
    EXPECT_EQ(before0, Attributes(files[0]));
    EXPECT_EQ(before1, Attributes(files[1]));
    // The mode without times leaves the write time where the shift of the first step put it.
    EXPECT_EQ(Seconds(write) - 3600, Seconds(Snapshot(files[0]).m_ftLastWrite));

    // Both, with Read Only cleared: times from the pickers, the bit gone.
    DialogDriver both([](HWND h) {
        Click(h, IDC_TOUCH_TIME_AND_ATTRIBUTES);
        CheckDlgButton(h, IDC_TOUCH_READ_ONLY, BST_UNCHECKED);
        // One value goes to both pickers, which use its date half and its time half. The seconds
        // stay zero, giving 23:59:00.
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
    EXPECT_EQ(2u, TouchSelectedFiles(files, prompt));
    // A cleared box removes the bit, unlike the undecided one in the first step.
    EXPECT_FALSE(Attributes(files[1]) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(files[0]).m_ftLastWrite));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(files[1]).m_ftLastWrite));

    // Cancel touches nothing.
    DialogDriver cancel([](HWND h) { Click(h, IDCANCEL); });
    // Zero tells the caller that the user cancelled, though the list holds two files.
    EXPECT_EQ(0u, TouchSelectedFiles(files, prompt));
}

// A time given as text must be applied without asking, and the list must be usable again
// afterwards. The single driver lives through the whole test, so its last check covers every call.
TEST(TouchLists, FileListTouchesWithACommandLineTimeWithoutTheDialog)
{
    CTouchDlgPrompt prompt;
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    const FILETIME write = LocalTime(2015, 1, 1, 0, 0, 0);
    CString a = tmp.Write(L"a.txt", "a");
    CString b = tmp.Write(L"sub\\b.txt", "b");
    SetTimes(a, write, write);
    SetTimes(b, write, write);
    // A read-only file in a subfolder: the touch must reach it, change its time and leave the bit
    // in place.
    SetFileAttributesW(b, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    // No dialog may appear here; should one, it is cancelled and the test fails.
    DialogDriver noDialog([](HWND h) { Click(h, IDCANCEL); });
    CFileListBuilder empty;
    EXPECT_EQ(0u, empty.TouchFiles(L"Now", prompt));
    // A null text would normally bring up the dialog, but with an empty list there is nothing to
    // ask about.
    EXPECT_EQ(0u, empty.TouchFiles(nullptr, prompt));

    CFileListBuilder builder;
    // The 1 takes in subfolders, without which sub\b.txt would not be found and the count would be
    // 1.
    ASSERT_EQ(2u, builder.BuildFileList(tmp.Path(), L"*.txt", 1, nullptr, nullptr));
    EXPECT_EQ(2u, builder.TouchFiles(L"Now", prompt));
    for (const CString& path : {a, b}) {
        CFileData back = Snapshot(path);
        // The file got the moment of the call, so a few seconds may have passed by now.
        EXPECT_LE(std::llabs(NowSeconds() - Seconds(back.m_ftLastWrite)), 5) << path.GetString();
        // Neither creation nor access time was asked for.
        EXPECT_EQ(Seconds(write), Seconds(back.m_ftLastAccess)) << path.GetString();
    }
    EXPECT_TRUE(Attributes(b) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // The list is read from its first entry again for the next user.
    EXPECT_EQ(2u, builder.TouchFiles(L"12/31/2024 11:59:00 PM", prompt));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(a).m_ftLastWrite));
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(b).m_ftLastWrite));
    CString first;
    // Getting an entry here shows that the touch left the list at its start; at its end there
    // would be nothing to read.
    builder.m_Files.GetNext(first);
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_FALSE(noDialog.Acted());
}

// A text that can't be read as a date must not touch files with a guessed time: the user sees the
// reason and then the dialog, which may be cancelled. A null text goes straight to the dialog.
TEST(TouchLists, FileListAsksWithTheDialogWhenTheTimeIsRefused)
{
    CTouchDlgPrompt prompt;
    LxTest::MessageBoxes().Clear();
    LxTest::TempFolder tmp;
    CString a = tmp.Write(L"a.txt", "a");
    // Sets exactly one attribute, so the states expected of the boxes are certain: Archive
    // checked, Read Only unchecked.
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
    // The write time before the call, to prove that Cancel changed nothing.
    const int64_t before = Seconds(Snapshot(a).m_ftLastWrite);
    // Month 99 is refused. The dialog that follows is cancelled, and so the count is 0.
    EXPECT_EQ(0u, builder.TouchFiles(L"99/99/2024 8:00:00", prompt));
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
    EXPECT_EQ(1u, builder.TouchFiles(nullptr, prompt));
    // The count alone would not prove that the time came through the dialog.
    EXPECT_TRUE(ok.Acted());
    EXPECT_EQ(Seconds(kNewYearsEve), Seconds(Snapshot(a).m_ftLastWrite));
}
