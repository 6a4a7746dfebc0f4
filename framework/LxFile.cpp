/*
 * Wraps a Win32 file handle and describes its failures with CFileException. Open translates the
 * flag bits into CreateFileW arguments and stores the handle, which the other calls use until
 * Close or Abort sets it back to null. Line reading sits on top: chunks of up to 8192 bytes go
 * into a buffer from which lines are cut, so the handle's position can run ahead of the lines
 * returned. The whole-file helpers open, transfer and close in one call.
 */
#include "LxFile.h"
#include <windows.h>

CFile::CFile(const wchar_t* fileName, unsigned int openFlags)
{
    CFileException e;
    if (!Open(fileName, openFlags, &e))
        throw e;
}

CFile::~CFile()
{
    // An exception must not leave a destructor, so this calls Abort and not Close, which raises on
    // failure.
    if (m_hFile && m_bCloseOnDelete)
        Abort();
}

bool CFile::Open(const wchar_t* fileName, unsigned int openFlags, CFileException* error)
{
    if (m_hFile)
        Abort();
    m_strFileName = fileName ? fileName : L"";

    DWORD access = 0;
    // The two lowest bits hold the access mode and the bits of 0x70 the sharing mode. 0x8040 thus
    // gives GENERIC_READ, lets others read, write and delete, and opens only an existing file.
    switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    DWORD share = 0;
    switch (openFlags & 0x70) {
    case shareCompat: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE; break;
    default: share = 0; break;
    }
    DWORD create = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: OPEN_ALWAYS keeps the contents of an
    // existing file, CREATE_ALWAYS empties it.
    if (openFlags & modeCreate)
        create = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD attrs = FILE_ATTRIBUTE_NORMAL;
    if (openFlags & osNoBuffer) attrs |= FILE_FLAG_NO_BUFFERING;
    if (openFlags & osWriteThrough) attrs |= FILE_FLAG_WRITE_THROUGH;
    if (openFlags & osRandomAccess) attrs |= FILE_FLAG_RANDOM_ACCESS;
    if (openFlags & osSequentialScan) attrs |= FILE_FLAG_SEQUENTIAL_SCAN;
    if (openFlags & osDeleteOnClose) {
        // Deleting on close needs DELETE access. Sharing that right lets another handle that asks
        // for it be opened too; under shareExclusive, reading and writing stay closed to others.
        attrs |= FILE_FLAG_DELETE_ON_CLOSE;
        access |= DELETE;
        share |= FILE_SHARE_DELETE;
    }
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, (openFlags & modeNoInherit) ? FALSE : TRUE};

    HANDLE h = CreateFileW(m_strFileName, access, share, &sa, create, attrs, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Fetched first, before another call can replace the thread's last error.
        DWORD err = GetLastError();
        if (error) {
            error->m_lOsError = (long)err;
            error->m_cause = CFileException::OsErrorToCause((long)err);
            error->m_strFileName = m_strFileName;
        }
        return false;
    }
    m_hFile = h;
    return true;
}

void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError((long)GetLastError(), m_strFileName);
}

void CFile::Close()
{
    if (m_hFile) {
        BOOL ok = CloseHandle(m_hFile);
        // Cleared before the throw so that the handle is not closed a second time by the
        // destructor. The name is still set for the exception.
        m_hFile = nullptr;
        if (!ok)
            ThrowLastError();
    }
    m_strFileName.Empty();
}

void CFile::Abort()
{
    if (m_hFile) {
        CloseHandle(m_hFile);
        m_hFile = nullptr;
    }
    m_strFileName.Empty();
}

unsigned int CFile::Read(void* buf, unsigned int count)
{
    if (!m_hFile)
        CFileException::Throw(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (count == 0) return 0;
    DWORD got = 0;
    if (!ReadFile(m_hFile, buf, count, &got, nullptr))
        ThrowLastError();
    return got;
}

void CFile::Write(const void* buf, unsigned int count)
{
    if (!m_hFile)
        CFileException::Throw(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (count == 0) return;
    DWORD put = 0;
    if (!WriteFile(m_hFile, buf, count, &put, nullptr))
        ThrowLastError();
    // A write can come up short without an error code, so the disk-full code is supplied here.
    if (put != count)
        CFileException::Throw(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile && !FlushFileBuffers(m_hFile))
        ThrowLastError();
}

uint64_t CFile::Seek(int64_t offset, unsigned int from)
{
    LARGE_INTEGER li, out;
    li.QuadPart = offset;
    DWORD method = from == current ? FILE_CURRENT : from == end ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(m_hFile, li, &out, method))
        ThrowLastError();
    return (uint64_t)out.QuadPart;
}

uint64_t CFile::GetPosition() const
{
    LARGE_INTEGER zero, out;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &out, FILE_CURRENT))
        ThrowLastError();
    return (uint64_t)out.QuadPart;
}

uint64_t CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError();
    return (uint64_t)size.QuadPart;
}

void CFile::SetLength(uint64_t newLength)
{
    // SetEndOfFile cuts or extends at the current position, so the position is moved and then put
    // back if it still lies inside the file. From 100, a new length of 500 returns to 100, while a
    // new length of 40 leaves it at 40, the new end.
    uint64_t pos = GetPosition();
    Seek((int64_t)newLength, begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError();
    if (pos < newLength)
        Seek((int64_t)pos, begin);
}

CString CFile::GetFileName() const
{
    int p = m_strFileName.FindOneOf(L"\\/");
    if (p < 0)
        return m_strFileName;
    int last = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i)
        if (m_strFileName[i] == L'\\' || m_strFileName[i] == L'/' || m_strFileName[i] == L':')
            last = i;
    // For C:\dir\a.txt the last separator is at 6, so the name starts at 7. If none were found,
    // last + 1 would be 0.
    return m_strFileName.Mid(last + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

void CFile::Remove(const wchar_t* fileName)
{
    if (!DeleteFileW(fileName))
        CFileException::ThrowOsError((long)GetLastError(), fileName);
}

void CFile::Rename(const wchar_t* oldName, const wchar_t* newName)
{
    if (!MoveFileW(oldName, newName))
        CFileException::ThrowOsError((long)GetLastError(), oldName);
}

bool CStdioFile::Fill()
{
    if (m_pos > 0) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    char chunk[8192];
    unsigned int n = CFile::Read(chunk, sizeof chunk);
    if (n == 0) return false;
    m_buf.append(chunk, n);
    return true;
}

bool CStdioFile::ReadLineBytes(std::string& line)
{
    line.clear();
    for (;;) {
        size_t nl = m_buf.find('\n', m_pos);
        if (nl != std::string::npos) {
            line.append(m_buf, m_pos, nl - m_pos);
            m_pos = nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // Without a line feed the rest of the buffer is only part of a line. It moves into line
        // before the next chunk is read, so a line can span many chunks. The carriage return is
        // checked once the line is complete, because it and its line feed may arrive in different
        // chunks.
        line.append(m_buf, m_pos, std::string::npos);
        m_buf.clear();
        m_pos = 0;
        if (!Fill()) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The last line needs no line feed: a file holding a, a line feed and b gives a, then
            // b, then false.
            return !line.empty();
        }
    }
}

bool CStdioFile::ReadString(CString& out)
{
    std::string bytes;
    if (!ReadLineBytes(bytes)) {
        out.Empty();
        return false;
    }
    // The conversion from c_str() ends at the first zero byte, so a line holding one is built
    // again below.
    out = CString(bytes.c_str());
    if (bytes.find('\0') != std::string::npos) {
        // Keep zero bytes: convert byte by byte through the ANSI page.
        std::wstring w;
        for (char c : bytes) {
            wchar_t wc = 0;
            if (c) MultiByteToWideChar(CP_ACP, 0, &c, 1, &wc, 1);
            w += wc;
        }
        out = CString(w);
    }
    return true;
}

void CStdioFile::WriteString(const wchar_t* text)
{
    if (!text || !*text) return;
    std::wstring w(text);
    // The first call only measures. Passing the length keeps the terminating zero out of the
    // count, so n is exactly the text's bytes.
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes((size_t)n, '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, w.c_str(), (int)w.size(), &bytes[0], n, nullptr, nullptr);
    std::string out;
    out.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c == '\n') out += '\r';
        out += c;
    }
    Write(out.data(), (unsigned int)out.size());
}

std::string LxReadWholeFile(const wchar_t* fileName)
{
    CFile f(fileName, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
    std::string data;
    char chunk[65536];
    for (;;) {
        unsigned int n = f.Read(chunk, sizeof chunk);
        if (n == 0) break;
        data.append(chunk, n);
    }
    f.Close();
    return data;
}

void LxWriteWholeFile(const wchar_t* fileName, const void* data, size_t size)
{
    CFile f(fileName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary);
    const char* p = (const char*)data;
    // Write takes an unsigned int count, so data goes out in pieces of at most 1 GiB: 2.5 GiB
    // becomes 1, 1 and 0.5. A size of 0 skips the loop and leaves an empty file.
    while (size > 0) {
        unsigned int n = size > 0x40000000u ? 0x40000000u : (unsigned int)size;
        f.Write(p, n);
        p += n;
        size -= n;
    }
    // An explicit close lets a failure raise, which the destructor would drop.
    f.Close();
}

bool LxFileExists(const wchar_t* path)
{
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool LxFolderExists(const wchar_t* path)
{
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
