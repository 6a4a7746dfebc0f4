#include "TestSupport.h"
#include <windows.h>

namespace LxTest {

MessageBoxRecord& MessageBoxes()
{
    static MessageBoxRecord record;
    return record;
}

int MessageBoxRecord::Answer(const CString& text, unsigned int type)
{
    m_shown.push_back({text, type});
    if (!m_answers.empty()) {
        int a = m_answers.front();
        m_answers.erase(m_answers.begin());
        return a;
    }
    return LxDefaultMessageBoxAnswer(type);
}

TempFolder::TempFolder()
{
    wchar_t tmp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH, tmp);
    CString base(tmp, (int)n);
    static unsigned counter = 0;
    for (;;) {
        CString name;
        name.Format(L"lxtest_%lu_%u_%u\\", GetCurrentProcessId(), GetTickCount(), ++counter);
        m_path = base + name;
        if (CreateDirectoryW(m_path, nullptr))
            break;
    }
}

TempFolder::~TempFolder()
{
    RemoveTree(m_path);
}

CString TempFolder::MakeFolder(const wchar_t* relative) const
{
    CString full = m_path + relative;
    CString part;
    for (int i = 0; i < full.GetLength(); ++i) {
        wchar_t c = full[i];
        if ((c == L'\\' || c == L'/') && i > 2)
            CreateDirectoryW(part, nullptr);
        part += c;
    }
    CreateDirectoryW(part, nullptr);
    return full;
}

CString TempFolder::Write(const wchar_t* relative, const std::string& bytes) const
{
    CString full = m_path + relative;
    int slash = full.ReverseFind(L'\\');
    if (slash > m_path.GetLength() - 1)
        MakeFolder(CString(relative).Left(slash - m_path.GetLength()));
    LxWriteWholeFile(full, bytes.data(), bytes.size());
    return full;
}

void RemoveTree(const CString& folder)
{
    CString base = folder;
    if (base.IsEmpty()) return;
    if (base[base.GetLength() - 1] != L'\\') base += L'\\';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(base + L"*", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            CString name(fd.cFileName);
            if (name == L"." || name == L"..") continue;
            CString full = base + name;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                RemoveTree(full);
            } else {
                SetFileAttributesW(full, FILE_ATTRIBUTE_NORMAL);
                if (!DeleteFileW(full)) RemoveDirectoryW(full);
            }
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    SetFileAttributesW(base, FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(base);
}

std::string ReadFile(const CString& path)
{
    return LxReadWholeFile(path);
}

}  // namespace LxTest
