/*
 * Tests the parts of the framework that touch the system: settings in the registry, files on disk,
 * message boxes and modal dialogs. The profile tests write through the application object, and the
 * first one also reads the raw values with the registry API, so that a wrong key or type shows.
 * The file tests work in temporary folders. The message box tests change shared settings (the
 * hook, quiet mode and the sink) and put them back at the end, because later tests would see them.
 */
#include "framework/Framework.h"
#include "framework/LxDialog.h"
#include "TestSupport.h"
#include "resources/resource.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <vector>

// Runs "wine reg query" style checks through the registry API directly: the values must
// sit under the documented key with the documented names and types.
static DWORD RawType(const wchar_t* section, const wchar_t* entry, std::vector<unsigned char>& data)
{
    CString path = CString(L"Software\\Kestrand Software Inc.\\LX32\\") + section;
    HKEY key;
    // REG_NONE stands for a key that cannot be opened; it equals none of the types the tests
    // expect, so the check fails there instead of querying through a handle that was never set.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return REG_NONE;
    DWORD type = 0, size = 0;
    // A first call without a buffer only asks for the type and the size in bytes; the second fills
    // the buffer once it has that size.
    RegQueryValueExW(key, entry, nullptr, &type, nullptr, &size);
    data.resize(size);
    RegQueryValueExW(key, entry, nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    return type;
}

TEST(Profile, RoundTripsThroughTheRegistry)
{
    CWinApp* app = LxGetApp();
    ASSERT_NE(nullptr, app);
    const wchar_t* sec = L"FrameworkTest";
    // A null entry name removes the whole section, so values left by an earlier run cannot answer
    // the reads below.
    app->DeleteProfileValue(sec, nullptr);

    EXPECT_EQ(77u, app->GetProfileInt(sec, L"Missing", 77));
    EXPECT_STREQ(L"dflt", app->GetProfileString(sec, L"Missing", L"dflt"));

    EXPECT_TRUE(app->WriteProfileInt(sec, L"Max Reg Expr", -5));
    // The number comes back unsigned, -5 as 4294967291, and the cast restores the sign.
    EXPECT_EQ(-5, (int)app->GetProfileInt(sec, L"Max Reg Expr", 0));
    EXPECT_TRUE(app->WriteProfileString(sec, L"Line Prefix", L"Zeile \x00e4 %3ld"));
    EXPECT_STREQ(L"Zeile \x00e4 %3ld", app->GetProfileString(sec, L"Line Prefix"));
    const uint64_t big = 0x0123456789ABCDEFull;
    EXPECT_TRUE(app->WriteProfileBinary(sec, L"Min Size", &big, sizeof big));
    std::vector<unsigned char> back;
    ASSERT_TRUE(app->GetProfileBinary(sec, L"Min Size", back));
    ASSERT_EQ(8u, back.size());
    uint64_t read = 0;
    memcpy(&read, back.data(), 8);
    EXPECT_EQ(big, read);

    std::vector<unsigned char> raw;
    EXPECT_EQ((DWORD)REG_DWORD, RawType(sec, L"Max Reg Expr", raw));
    EXPECT_EQ((DWORD)REG_SZ, RawType(sec, L"Line Prefix", raw));
    EXPECT_EQ((DWORD)REG_BINARY, RawType(sec, L"Min Size", raw));
    EXPECT_EQ(8u, raw.size());

    // A value of the wrong type reads as the default.
    EXPECT_EQ(9u, app->GetProfileInt(sec, L"Line Prefix", 9));
    EXPECT_FALSE(app->GetProfileBinary(sec, L"Max Reg Expr", back));
    app->DeleteProfileValue(sec, nullptr);
    EXPECT_EQ(3u, app->GetProfileInt(sec, L"Max Reg Expr", 3));
}

// Inside a bulk read the answers are those without it: a section missing at first and
// written later, a long text, a value changed and a section removed in the middle.
TEST(Profile, ABulkReadAnswersAsSingleReadsDo)
{
    CWinApp* app = LxGetApp();
    ASSERT_NE(nullptr, app);
    const wchar_t* sec = L"FrameworkBulkTest";
    app->DeleteProfileValue(sec, nullptr);
    const CString longText(L'x', 1000);
    {
        CProfileReadScope bulk;
        EXPECT_EQ(5u, app->GetProfileInt(sec, L"Count", 5));
        EXPECT_TRUE(app->WriteProfileInt(sec, L"Count", 6));
        EXPECT_EQ(6u, app->GetProfileInt(sec, L"Count", 5));
        EXPECT_TRUE(app->WriteProfileString(sec, L"Text", longText));
        EXPECT_EQ(longText, app->GetProfileString(sec, L"Text", L""));
        EXPECT_TRUE(app->WriteProfileString(sec, L"Short", L"ab"));
        // Two characters read after a thousand must come back without a tail of the longer text.
        EXPECT_STREQ(L"ab", app->GetProfileString(sec, L"Short", L""));
        // Changed behind the application's back: the open key sees the new value.
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, app->GetRegistryBase() + L"\\" + sec, 0,
                                               KEY_WRITE, &key));
        const DWORD seven = 7;
        RegSetValueExW(key, L"Count", 0, REG_DWORD, (const BYTE*)&seven, sizeof seven);
        RegCloseKey(key);
        EXPECT_EQ(7u, app->GetProfileInt(sec, L"Count", 5));
        app->DeleteProfileValue(sec, nullptr);
        EXPECT_EQ(5u, app->GetProfileInt(sec, L"Count", 5));
        EXPECT_STREQ(L"none", app->GetProfileString(sec, L"Text", L"none"));
    }
    EXPECT_EQ(5u, app->GetProfileInt(sec, L"Count", 5));
}

TEST(CFile, ErrorsCarryTheFileName)
{
    LxTest::TempFolder tmp;
    // The folder exists and only the file is missing, which gives fileNotFound; the missing folder
    // further down gives badPath.
    CString missing = tmp / L"no such file.txt";
    try {
        CFile f(missing, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
        FAIL() << "opening a missing file must raise";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
        EXPECT_EQ((long)ERROR_FILE_NOT_FOUND, e.m_lOsError);
        EXPECT_EQ(missing, e.m_strFileName);
        EXPECT_GE(e.GetErrorMessage().Find(missing), 0);
    }
    CFile g;
    CFileException err;
    // Given an exception object, Open reports the failure through it and by returning false
    // instead of throwing. modeCreate makes the file but not the folder it lies in.
    EXPECT_FALSE(g.Open(tmp / L"nofolder\\x.txt", CFile::modeCreate | CFile::modeWrite, &err));
    EXPECT_EQ(CFileException::badPath, err.m_cause);
    EXPECT_THROW(CFile::Remove(missing), CFileException);
}

TEST(CFile, ReadWriteSeekAndSharing)
{
    LxTest::TempFolder tmp;
    CString path = tmp / L"data.bin";
    {
        CFile f(path, 0x9012);   // modeCreate|modeReadWrite|shareExclusive|typeBinary
        f.Write("hello\0world", 11);
        EXPECT_EQ(11u, f.GetLength());
        f.SeekToBegin();
        char buf[32] = {};
        EXPECT_EQ(11u, f.Read(buf, sizeof buf));
        EXPECT_EQ(0, memcmp(buf, "hello\0world", 11));
        EXPECT_EQ(0u, f.Read(buf, sizeof buf));
        // Exclusive: a second open fails with a sharing violation.
        CFile other;
        CFileException e;
        // The second open offers to share everything, but the first handle shares nothing, and
        // that decides.
        EXPECT_FALSE(other.Open(path, CFile::modeRead | CFile::shareDenyNone, &e));
        EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
        f.SetLength(5);
        EXPECT_EQ(5u, f.GetLength());
        EXPECT_STREQ(L"data.bin", f.GetFileName());
        EXPECT_STREQ(L"data", f.GetFileTitle());
    }
    // The end of the block has closed the exclusive handle, which would otherwise keep this read
    // out as well. Of the 11 bytes written, SetLength(5) left hello.
    EXPECT_EQ(std::string("hello"), LxTest::ReadFile(path));

    LxTest::TempFolder t2;
    // The line ends are mixed and the last line has none; ReadString strips both kinds and still
    // delivers the last line before it returns false.
    CString text = t2.Write(L"sub\\lines.txt", "one\r\ntwo\nthree");
    CStdioFile in(text, CFile::modeRead | CFile::typeText);
    CString line;
    std::vector<CString> lines;
    while (in.ReadString(line)) lines.push_back(line);
    ASSERT_EQ(3u, lines.size());
    EXPECT_STREQ(L"one", lines[0]);
    EXPECT_STREQ(L"two", lines[1]);
    EXPECT_STREQ(L"three", lines[2]);
}

TEST(LxMessageBoxTest, HookSeesBoxesAndQuietAnswersDefault)
{
    LxTest::MessageBoxes().Clear();
    LxTest::MessageBoxes().QueueAnswer(IDNO);
    EXPECT_EQ(IDNO, LxMessageBox(L"Question?", MB_YESNOCANCEL));
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_STREQ(L"Question?", LxTest::MessageBoxes().Shown()[0].text);
    // With no default button named, the first one counts, Yes here; MB_DEFBUTTON2 moves the choice
    // to No.
    EXPECT_EQ(IDYES, LxDefaultMessageBoxAnswer(MB_YESNO));
    EXPECT_EQ(IDNO, LxDefaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(IDOK, LxDefaultMessageBoxAnswer(MB_OK));

    // The hook is taken off while quiet mode is tested and kept in old, so that later tests get it
    // back as it was.
    LxMessageBoxHook old = LxSetMessageBoxHook(nullptr);
    LxSetQuietMessages(true);
    EXPECT_EQ(IDCANCEL, LxMessageBox(L"quiet", MB_YESNOCANCEL | MB_DEFBUTTON3));
    LxSetQuietMessages(false);
    // Taking the kept texts empties the store, so this box does not turn up in a later test.
    LxTakeQuietMessages();
    LxSetMessageBoxHook(old);
}

// Without a window nothing may wait: a silenced box hands its text on and answers with
// the choice that changes no file, and a modal dialog ends at once without a window.
TEST(LxMessageBoxTest, QuietBoxesGoToTheSinkAndDialogsDoNotOpen)
{
    struct Seen {
        std::vector<CString> texts;
    } seen;
    LxTakeQuietMessages();
    LxSetQuietMessages(true);
    EXPECT_EQ(IDNO, LxMessageBox(L"kept", MB_YESNO));
    // The lambda captures nothing and gets at seen through the context pointer, so seen has to
    // exist for as long as the sink is set.
    LxSetQuietMessageSink([](const CString& text, unsigned int, void* context) { static_cast<Seen*>(context)->texts.push_back(text); },
                          &seen);
    // The expected answer is the refusing button where there is one, even against the default
    // button: MB_YESNO with MB_DEFBUTTON1 gives No, whereas LxDefaultMessageBoxAnswer gives Yes
    // for MB_YESNO.
    const struct {
        unsigned int type;
        int answer;
    } answers[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDCANCEL},       {MB_YESNO | MB_DEFBUTTON1, IDNO},
                   {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}};
    for (const auto& a : answers) EXPECT_EQ(a.answer, LxMessageBox(L"asked", a.type)) << a.type;
    EXPECT_EQ(6u, seen.texts.size());
    // A box said before the sink was there is kept for it, in order.
    const CStringArray kept = LxTakeQuietMessages();
    ASSERT_EQ(1, (int)kept.GetSize());
    EXPECT_EQ(CString(L"kept"), kept[0]);
    EXPECT_EQ(0, (int)LxTakeQuietMessages().GetSize());

    CDialog dialog(IDD_KS_MESSAGE);
    // Counts the thread's top-level windows before the dialog, as it may own some already; an
    // equal count afterwards shows that DoModal left none behind.
    const int windowsBefore = [] {
        int n = 0;
        EnumThreadWindows(GetCurrentThreadId(), [](HWND, LPARAM p) { ++*(int*)p; return TRUE; }, (LPARAM)&n);
        return n;
    }();
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    int windowsAfter = 0;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND, LPARAM p) { ++*(int*)p; return TRUE; }, (LPARAM)&windowsAfter);
    EXPECT_EQ(windowsBefore, windowsAfter);
    LxSetQuietMessageSink(nullptr, nullptr);
    LxSetQuietMessages(false);
}
