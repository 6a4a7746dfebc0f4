#include "files/ClipboardFile.h"
#include "framework/Framework.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>

using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

// Others (the system's clipboard manager) may hold the clipboard for a moment.
bool OpenClipboardSoon()
{
    for (int i = 0; i < 100; ++i) {
        if (OpenClipboard(nullptr))
            return true;
        Sleep(10);
    }
    return false;
}

void SetClipboard(UINT format, const void* data, size_t size)
{
    ASSERT_TRUE(OpenClipboardSoon());
    EmptyClipboard();
    if (data) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(h), data, size);
        GlobalUnlock(h);
        SetClipboardData(format, h);
    }
    CloseClipboard();
}

void SetClipboardText(const std::wstring& text)
{
    SetClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// The Unicode text on the clipboard, or "<none>".
std::wstring ClipboardText()
{
    std::wstring out = L"<none>";
    if (!OpenClipboardSoon())
        return L"<cannot open>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        out = (const wchar_t*)GlobalLock(h);
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

std::string Utf16(const std::wstring& text)
{
    return std::string((const char*)text.data(), text.size() * sizeof(wchar_t));
}

void WriteBytes(const CString& file, const std::string& bytes)
{
    LxWriteWholeFile(file, bytes.data(), bytes.size());
}

const std::string kMark("\xFF\xFE", 2);

}  // namespace

TEST(ClipboardFile, MakeClipboardTempNameCreatesAnEmptyFileInTheTemporaryFolder)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    CString a, b;
    EXPECT_EQ(&a, &MakeClipboardTempName(a));
    MakeClipboardTempName(b);
    EXPECT_NE(a, b);
    for (const CString& name : {a, b}) {
        EXPECT_EQ(0, name.Find(folder)) << name.GetString();
        EXPECT_EQ(0, name.Mid((int)wcslen(folder)).Find(L"CLP")) << name.GetString();
        EXPECT_TRUE(LxFileExists(name));
        EXPECT_EQ("", ReadFile(name));
        DeleteFileW(name);
    }
}

// All clipboard cases in one test: test processes run side by side and share the
// clipboard of the display.
TEST(ClipboardFile, TextGoesBetweenClipboardAndFileAsUtf16WithMark)
{
    TempFolder dir;
    CString file = dir / L"clip.txt";
    LxTest::MessageBoxes().Clear();

    struct ToFileCase {
        const wchar_t* text;   // nullptr: the clipboard holds no text
        int result;
        std::string bytes;
    };
    const ToFileCase toFile[] = {
        {L"abc", 3, kMark + Utf16(L"abc")},
        {L"", 0, kMark},
        {nullptr, 0, ""},
        // A text ending in an empty line keeps its line break; letters beyond ANSI survive.
        {L"line\r\n", 6, kMark + Utf16(L"line\r\n")},
        {L"\x00e9t\x00e9 \x0436", 5, kMark + Utf16(L"\x00e9t\x00e9 \x0436")},
    };
    for (const ToFileCase& c : toFile) {
        SCOPED_TRACE(c.text ? c.text : L"(no text)");
        if (c.text)
            SetClipboardText(c.text);
        else
            SetClipboard(CF_UNICODETEXT, nullptr, 0);
        WriteBytes(file, "stale content");
        EXPECT_EQ(c.result, ClipboardToFile(file, nullptr));
        EXPECT_EQ(c.bytes, ReadFile(file));
    }

    // Only a picture on the clipboard: an empty file.
    BITMAPINFOHEADER dib = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::string dibBytes((const char*)&dib, sizeof dib);
    dibBytes += std::string(4, '\x7f');
    SetClipboard(CF_DIB, dibBytes.data(), dibBytes.size());
    EXPECT_EQ(0, ClipboardToFile(file, nullptr));
    EXPECT_EQ("", ReadFile(file));

    // ANSI text only: converted from the ANSI code page.
    SetClipboard(CF_TEXT, "caf\xe9", 5);
    EXPECT_EQ(4, ClipboardToFile(file, nullptr));
    EXPECT_EQ(kMark + Utf16(L"caf\x00e9"), ReadFile(file));

    struct ToClipboardCase {
        std::string bytes;
        const wchar_t* text;
    };
    const ToClipboardCase toClipboard[] = {
        {kMark + Utf16(L"hello"), L"hello"},
        {Utf16(L"no mark"), L"no mark"},
        {Utf16(L"ab") + std::string(2, '\0') + Utf16(L"cd"), L"ab"},
        {kMark + Utf16(L"odd") + "x", L"odd"},
        {kMark, L""},
        {"", L""},
        {Utf16(L"line\r\n\x0436"), L"line\r\n\x0436"},
    };
    for (const ToClipboardCase& c : toClipboard) {
        SCOPED_TRACE(c.text);
        SetClipboardText(L"before");
        WriteBytes(file, c.bytes);
        EXPECT_EQ((uint64_t)c.bytes.size(), FileToClipboard(file, nullptr));
        EXPECT_EQ(c.text, ClipboardText());
    }

    // The text put there by one reads back through the other.
    WriteBytes(file, kMark + Utf16(L"round\r\ntrip"));
    FileToClipboard(file, nullptr);
    EXPECT_EQ(11, ClipboardToFile(file, nullptr));
    EXPECT_EQ(kMark + Utf16(L"round\r\ntrip"), ReadFile(file));
    EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());

    // File errors: a message box, the result 0, and the clipboard as it was.
    SetClipboardText(L"kept");
    EXPECT_EQ(0u, FileToClipboard(dir / L"missing.txt", nullptr));
    EXPECT_EQ(0, ClipboardToFile(dir / L"no\\such\\folder.txt", nullptr));
    EXPECT_EQ(L"kept", ClipboardText());
    EXPECT_EQ(2u, LxTest::MessageBoxes().Shown().size());
    LxTest::MessageBoxes().Clear();
}
