#include "files/ClipboardFile.h"
#include "framework/LxApp.h"
#include "framework/LxFile.h"
#include <windows.h>
#include <cwchar>
#include <cstring>

namespace {

// Clipboard viewers and managers (the system's own among them) open the clipboard for a
// moment whenever it changes: an open that finds it busy is tried again for a short while
// before the copy is given up.
bool OpenClipboardPatiently(HWND owner)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (OpenClipboard(owner))
            return true;
        Sleep(attempt < 5 ? 1 : 10);
    }
    return false;
}

// Holds the clipboard open for one copy in or out and closes it on every way out.
class CClipboardOpen {
public:
    explicit CClipboardOpen(HWND owner) : m_bOpen(OpenClipboardPatiently(owner)) {}
    ~CClipboardOpen()
    {
        if (m_bOpen)
            CloseClipboard();
    }
    CClipboardOpen(const CClipboardOpen&) = delete;
    CClipboardOpen& operator=(const CClipboardOpen&) = delete;
    bool IsOpen() const { return m_bOpen; }

private:
    bool m_bOpen;
};

// Data put on a clipboard opened without a window is refused by the system (emptying it
// then leaves no owner), so a caller without a window lends the program's main window,
// or a hidden message-only window made for the one copy.
class CClipboardOwner {
public:
    explicit CClipboardOwner(HWND window) : m_hWnd(window)
    {
        if (!m_hWnd && LxGetApp())
            m_hWnd = LxGetApp()->m_hMainWnd;
        if (!m_hWnd) {
            m_hWnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
            m_bOwnWindow = m_hWnd != nullptr;
        }
    }
    ~CClipboardOwner()
    {
        if (m_bOwnWindow)
            DestroyWindow(m_hWnd);
    }
    CClipboardOwner(const CClipboardOwner&) = delete;
    CClipboardOwner& operator=(const CClipboardOwner&) = delete;
    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd;
    bool m_bOwnWindow = false;
};

// The clipboard's text, never read beyond its memory block; false when it holds none.
bool ReadClipboardText(HWND window, CString& text)
{
    CClipboardOpen clipboard(window);
    if (!clipboard.IsOpen())
        return false;
    if (HANDLE h = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr) {
        if (const wchar_t* p = (const wchar_t*)GlobalLock(h)) {
            size_t units = GlobalSize(h) / sizeof(wchar_t);
            text = CString(std::wstring(p, wcsnlen(p, units)));
            GlobalUnlock(h);
            return true;
        }
    }
    if (HANDLE h = IsClipboardFormatAvailable(CF_TEXT) ? GetClipboardData(CF_TEXT) : nullptr) {
        if (const char* p = (const char*)GlobalLock(h)) {
            int n = (int)strnlen(p, GlobalSize(h));
            std::wstring wide;
            int units = n ? MultiByteToWideChar(CP_ACP, 0, p, n, nullptr, 0) : 0;
            if (units > 0) {
                wide.resize((size_t)units);
                MultiByteToWideChar(CP_ACP, 0, p, n, &wide[0], units);
            }
            GlobalUnlock(h);
            text = CString(std::move(wide));
            return true;
        }
    }
    return false;
}

void WriteBytes(CFile& file, const void* data, size_t size)
{
    const char* p = (const char*)data;
    while (size > 0) {
        unsigned int n = size > 0x40000000u ? 0x40000000u : (unsigned int)size;
        file.Write(p, n);
        p += n;
        size -= n;
    }
}

// A movable block handed to the clipboard on success, freed otherwise.
class CGlobalBlock {
public:
    ~CGlobalBlock()
    {
        if (m_hMem)
            GlobalFree(m_hMem);
    }
    HGLOBAL m_hMem = nullptr;
    HGLOBAL Release()
    {
        HGLOBAL h = m_hMem;
        m_hMem = nullptr;
        return h;
    }
};

}  // namespace

CString& MakeClipboardTempName(CString& out)
{
    wchar_t folder[MAX_PATH] = {0};
    wchar_t name[MAX_PATH] = {0};
    DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH || !GetTempFileNameW(folder, L"CLP", 0, name))
        out.Empty();
    else
        out = name;
    return out;
}

int ClipboardToFile(const wchar_t* fileName, HWND window)
{
    try {
        CFile file(fileName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive | CFile::typeBinary);
        CString text;
        // The clipboard is closed again before the file is written.
        if (!ReadClipboardText(window, text))
            return 0;
        static const unsigned char mark[2] = {0xFF, 0xFE};
        file.Write(mark, sizeof mark);
        WriteBytes(file, text.GetString(), (size_t)text.GetLength() * sizeof(wchar_t));
        file.Close();
        return text.GetLength();
    } catch (const CFileException& e) {
        e.ReportError();
        return 0;
    }
}

uint64_t FileToClipboard(const wchar_t* fileName, HWND window)
{
    uint64_t length = 0;
    CGlobalBlock block;
    try {
        CFile file(fileName, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
        length = file.GetLength();
        // The clipboard takes one block of memory: a text beyond what a block can hold is
        // refused rather than put there cut short.
        if (length > 0x7FFFFFF0u)
            CFileException::Throw(CFileException::genericException, ERROR_NOT_ENOUGH_MEMORY, fileName);
        // Room for every byte of the file and a terminating zero character; the clipboard is
        // not touched unless the whole text could be read.
        SIZE_T units = (SIZE_T)(length / 2);
        block.m_hMem = GlobalAlloc(GMEM_MOVEABLE, (units + 1) * sizeof(wchar_t));
        if (!block.m_hMem)
            return 0;
        wchar_t* text = (wchar_t*)GlobalLock(block.m_hMem);
        if (!text)
            return 0;
        uint64_t total = 0;
        try {
            while (total < length) {
                uint64_t want = length - total;
                unsigned int got = file.Read((char*)text + total, want > 0x40000000u ? 0x40000000u : (unsigned int)want);
                if (got == 0)
                    break;
                total += got;
            }
        } catch (...) {
            GlobalUnlock(block.m_hMem);
            throw;
        }
        SIZE_T count = wcsnlen(text, (SIZE_T)(total / 2));
        if (count > 0 && text[0] == 0xFEFF) {
            memmove(text, text + 1, (count - 1) * sizeof(wchar_t));
            --count;
        }
        text[count] = 0;
        GlobalUnlock(block.m_hMem);
        if (count < units) {
            if (HGLOBAL smaller = GlobalReAlloc(block.m_hMem, (count + 1) * sizeof(wchar_t), GMEM_MOVEABLE))
                block.m_hMem = smaller;
        }
    } catch (const CFileException& e) {
        e.ReportError();
        return 0;
    }

    CClipboardOwner owner(window);
    CClipboardOpen clipboard(owner.Handle());
    if (!clipboard.IsOpen() || !EmptyClipboard())
        return 0;
    if (!SetClipboardData(CF_UNICODETEXT, block.m_hMem))
        return 0;
    block.Release();   // the clipboard owns it now
    return length;
}
