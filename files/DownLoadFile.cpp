#include "files/DownLoadFile.h"
#include <windows.h>

namespace {

// The movable, zero-filled block a copy streams through, released on every way out.
class CCopyBuffer {
public:
    explicit CCopyBuffer(SIZE_T size)
    {
        m_hMem = GlobalAlloc(GHND, size);
        if (m_hMem)
            m_pData = GlobalLock(m_hMem);
    }
    ~CCopyBuffer()
    {
        if (m_pData)
            GlobalUnlock(m_hMem);
        if (m_hMem)
            GlobalFree(m_hMem);
    }
    CCopyBuffer(const CCopyBuffer&) = delete;
    CCopyBuffer& operator=(const CCopyBuffer&) = delete;
    void* Data() const { return m_pData; }

private:
    HGLOBAL m_hMem = nullptr;
    void* m_pData = nullptr;
};

// The new content is written beside the target and only renamed over it once it is
// complete: a read error, a full disk or a lost share in the middle of a copy must not
// leave the target cut short (the target is often the very file a replace has just read).
class CStagingFile {
public:
    ~CStagingFile() { Discard(); }

    void Create(const CString& target)
    {
        int last = -1;
        for (int i = 0; i < target.GetLength(); ++i)
            if (target[i] == L'\\' || target[i] == L'/' || target[i] == L':')
                last = i;
        CString folder = target.Left(last + 1);
        DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
        for (int attempt = 0; attempt < 256; ++attempt) {
            CString name;
            name.Format(L"%s~lx%04x.tmp", folder.GetString(), (unsigned)((seed + attempt * 7919u) & 0xFFFF));
            HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                m_hFile = h;
                m_strName = name;
                return;
            }
            DWORD err = GetLastError();
            if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
                CFileException::ThrowOsError((long)err, target);
        }
        CFileException::ThrowOsError(ERROR_FILE_EXISTS, target);
    }

    void Write(const void* data, DWORD count, const CString& target)
    {
        DWORD put = 0;
        if (!WriteFile(m_hFile, data, count, &put, nullptr))
            CFileException::ThrowOsError((long)GetLastError(), target);
        if (put != count)
            CFileException::Throw(CFileException::diskFull, ERROR_DISK_FULL, target);
    }

    // Closes the staging file and puts it in the target's place.
    void Commit(const CString& target)
    {
        HANDLE h = m_hFile;
        m_hFile = nullptr;
        if (!CloseHandle(h))
            CFileException::ThrowOsError((long)GetLastError(), target);
        if (!MoveFileExW(m_strName, target, MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError((long)GetLastError(), target);
        m_strName.Empty();
    }

private:
    void Discard()
    {
        if (m_hFile)
            CloseHandle(m_hFile);
        m_hFile = nullptr;
        if (!m_strName.IsEmpty())
            DeleteFileW(m_strName);
        m_strName.Empty();
    }

    HANDLE m_hFile = nullptr;
    CString m_strName;
};

bool SameFile(HANDLE open, const CString& other)
{
    HANDLE h = CreateFileW(other, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    bool same = GetFileInformationByHandle(open, &a) && GetFileInformationByHandle(h, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(h);
    return same;
}

}  // namespace

CDownLoadFile::CDownLoadFile(const wchar_t* fileName, unsigned int openFlags) : CFile(fileName, openFlags)
{
}

CDownLoadFile::~CDownLoadFile() = default;

void CDownLoadFile::CopyTo(const wchar_t* targetName)
{
    const CString target(targetName);
    SeekToBegin();

    // Without its buffer the copy cannot be made; a copy that silently did nothing would
    // let a move delete its only source.
    CCopyBuffer buffer(kCopyBufferSize);
    if (!buffer.Data())
        CFileException::Throw(CFileException::genericException, ERROR_NOT_ENOUGH_MEMORY, target);

    // What creating the target in place would refuse is refused before anything is written:
    // a read-only file or a folder of that name, and this very file (copying a file onto
    // itself and then removing it would lose it).
    DWORD attrs = GetFileAttributesW(target);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, target);
    if (attrs != INVALID_FILE_ATTRIBUTES && SameFile(m_hFile, target))
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, target);

    CStagingFile staging;
    staging.Create(target);
    // Until a read gives nothing: a short read is not taken for the end of the file, so a
    // source that delivers less than asked is never copied cut short.
    for (;;) {
        unsigned int got = Read(buffer.Data(), kCopyBufferSize);
        if (got == 0)
            break;
        staging.Write(buffer.Data(), got, target);
    }
    staging.Commit(target);
}

void CDownLoadFile::MoveTo(const wchar_t* target)
{
    CopyTo(target);
    CloseAndRemove();
}

void CDownLoadFile::CloseAndRemove()
{
    const CString name = GetFilePath();   // closing forgets it
    if (IsOpen()) {
        try {
            Close();
        } catch (const CFileException&) {
        }
    }
    if (!name.IsEmpty()) {
        try {
            CFile::Remove(name);
        } catch (const CFileException&) {
        }
    }
}
