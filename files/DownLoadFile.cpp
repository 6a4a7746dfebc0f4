#include "files/DownLoadFile.h"
#include <windows.h>
#include <cwctype>
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// The movable, zero-filled block a copy streams through, released on every way out.
class CCopyBuffer {
public:
    explicit CCopyBuffer(SIZE_T size)
    {
        m_hMem = GlobalAlloc(GMEM_MOVEABLE, size);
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

// The folder part of a name, with its separator ("" when it has none).
CString FolderOf(const CString& name)
{
    int last = -1;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] == L'\\' || name[i] == L'/' || name[i] == L':')
            last = i;
    return name.Left(last + 1);
}

// "~lx" and four hex digits, ".tmp": the names staging files are given.
bool IsStagingName(const wchar_t* name)
{
    if (wcslen(name) != 11 || _wcsnicmp(name, L"~lx", 3) != 0 || _wcsicmp(name + 7, L".tmp") != 0)
        return false;
    for (int i = 3; i < 7; ++i)
        if (!iswxdigit(name[i]))
            return false;
    return true;
}

// The folders whose stale staging files went since the run began (lower case): a folder
// is read for them once per run, not once for every file written in it.
std::set<std::wstring>& CleanedFolders()
{
    static std::set<std::wstring> folders;
    return folders;
}

// Staging files of copies that never got to their rename (the process was killed, the
// power failed) go the first time in a run that a file of their folder is written. One
// that a running copy holds open cannot be deleted and stays.
void RemoveStaleStagingFiles(const CString& folder)
{
    CString key = folder;
    key.MakeLower();
    if (!CleanedFolders().insert(key.GetString()).second)
        return;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder + L"~lx*.tmp", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsStagingName(data.cFileName))
            DeleteFileW(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Marks an open file to be deleted when its last handle closes, also when the process
// ends without closing it; false when the system cannot (the file then stays on an end
// without its rename, for the next copy into its folder to remove).
bool SetDeleteOnClose(HANDLE h, bool on)
{
    FILE_DISPOSITION_INFO info;
    info.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// The security of an open file (what of it), self-relative; false when it cannot be read.
bool ReadSecurity(HANDLE h, SECURITY_INFORMATION what, std::vector<BYTE>& sd)
{
    // Most fit in a small block: one question, not one for the size and one for the data.
    sd.assign(512, 0);
    DWORD need = 0;
    if (GetKernelObjectSecurity(h, what, (PSECURITY_DESCRIPTOR)sd.data(), (DWORD)sd.size(), &need)) {
        const DWORD used = GetSecurityDescriptorLength((PSECURITY_DESCRIPTOR)sd.data());
        if (used > 0 && used <= sd.size()) sd.resize(used);
        return true;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || need == 0) {
        sd.clear();
        return false;
    }
    sd.assign(need, 0);
    if (!GetKernelObjectSecurity(h, what, (PSECURITY_DESCRIPTOR)sd.data(), need, &need)) {
        sd.clear();
        return false;
    }
    return true;
}

void ReadSecurityByName(const CString& name, std::vector<BYTE>& sd)
{
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                      DACL_SECURITY_INFORMATION;
    sd.clear();
    DWORD need = 0;
    GetFileSecurityW(name, what, nullptr, 0, &need);
    if (need == 0)
        return;
    sd.resize(need);
    if (!GetFileSecurityW(name, what, (PSECURITY_DESCRIPTOR)sd.data(), need, &need))
        sd.clear();
}

// The new content is written beside the target and only put in its place once it is
// complete and on the disk: a read error, a full disk or a lost share in the middle of a
// copy must not leave the target cut short (the target is often the very file a replace
// has just read).
class CStagingFile {
public:
    ~CStagingFile() { Discard(); }

    // keepOnEnd: the copy of a content that has no other place (the old content of a file
    // written in place) is not removed when the process ends, nor by a later copy.
    void Create(const CString& target, bool keepOnEnd = false)
    {
        const CString folder = FolderOf(target);
        if (!keepOnEnd) RemoveStaleStagingFiles(folder);
        DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
        for (int attempt = 0; attempt < 256; ++attempt) {
            CString name;
            name.Format(keepOnEnd ? L"%s~lk%04x.tmp" : L"%s~lx%04x.tmp", folder.GetString(),
                        (unsigned)((seed + attempt * 7919u) & 0xFFFF));
            // Its own access list and owner are set through this handle (an owner may
            // always read and change the access list of a file it made).
            HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                m_hFile = h;
                m_strName = name;
                m_bDeletePending = !keepOnEnd && SetDeleteOnClose(h, true);
                return;
            }
            DWORD err = GetLastError();
            if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
                CFileException::ThrowOsError((long)err, target);
        }
        CFileException::ThrowOsError(ERROR_FILE_EXISTS, target);
    }

    HANDLE Handle() const { return m_hFile; }
    const CString& Name() const { return m_strName; }

    // Closed and left on the disk, whatever happens after.
    void Keep()
    {
        if (m_hFile)
            CloseHandle(m_hFile);
        m_hFile = nullptr;
        m_strName.Empty();
    }

    void Write(const void* data, DWORD count, const CString& target)
    {
        DWORD put = 0;
        if (!WriteFile(m_hFile, data, count, &put, nullptr))
            CFileException::ThrowOsError((long)GetLastError(), target);
        if (put != count)
            CFileException::Throw(CFileException::diskFull, ERROR_DISK_FULL, target);
    }

    // The content on the disk, the original's security (read from it before, empty when
    // it has none to give) on it, the file kept when closed, and closed: it may take the
    // target's place. Kept is the last step before the rename, so that an end of the
    // process between them is as short as it can be.
    void Finish(const CString& target, const std::vector<BYTE>& security)
    {
        if (!FlushFileBuffers(m_hFile))
            CFileException::ThrowOsError((long)GetLastError(), target);
        if (!security.empty())
            GiveSecurity(security);
        if (m_bDeletePending && !SetDeleteOnClose(m_hFile, false))
            CFileException::ThrowOsError((long)GetLastError(), target);
        m_bDeletePending = false;
        HANDLE h = m_hFile;
        m_hFile = nullptr;
        if (!CloseHandle(h))
            CFileException::ThrowOsError((long)GetLastError(), target);
    }

    // The finished file takes the place of the target, which keeps its security, creation
    // time, short name and streams (the system's replace call); a target that does not
    // exist yet is made by the rename.
    void ReplaceTarget(const CString& target, bool exists)
    {
        if (exists) {
            if (ReplaceFileW(target, m_strName, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                             nullptr, nullptr)) {
                m_strName.Empty();
                return;
            }
            // Where the system cannot replace (an older file system, a share that refuses
            // it) the rename still puts the whole content in place.
            const DWORD err = GetLastError();
            if (GetFileAttributesW(m_strName) == INVALID_FILE_ATTRIBUTES)
                CFileException::ThrowOsError((long)err, target);
        }
        if (!MoveFileExW(m_strName, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CFileException::ThrowOsError((long)GetLastError(), target);
        m_strName.Empty();
    }

private:
    // Who may read the file stays who could read the original: its access list first,
    // on its own (giving the file another owner needs a right the user may not have, and
    // must not cost the file its access list), then its owner and group where they
    // differ from this file's own.
    void GiveSecurity(const std::vector<BYTE>& security)
    {
        PSECURITY_DESCRIPTOR sd = (PSECURITY_DESCRIPTOR)security.data();
        SetKernelObjectSecurity(m_hFile, DACL_SECURITY_INFORMATION, sd);
        if (!SameOwnerAndGroup(m_hFile, sd))
            SetFileSecurityW(m_strName, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, sd);
    }

    static bool SameOwnerAndGroup(HANDLE h, PSECURITY_DESCRIPTOR wanted)
    {
        std::vector<BYTE> own;
        if (!ReadSecurity(h, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, own))
            return false;
        PSID ownerA = nullptr, ownerB = nullptr, groupA = nullptr, groupB = nullptr;
        BOOL defaulted = FALSE;
        if (!GetSecurityDescriptorOwner((PSECURITY_DESCRIPTOR)own.data(), &ownerA, &defaulted) ||
            !GetSecurityDescriptorOwner(wanted, &ownerB, &defaulted) ||
            !GetSecurityDescriptorGroup((PSECURITY_DESCRIPTOR)own.data(), &groupA, &defaulted) ||
            !GetSecurityDescriptorGroup(wanted, &groupB, &defaulted))
            return false;
        auto same = [](PSID a, PSID b) { return (!a && !b) || (a && b && EqualSid(a, b)); };
        return same(ownerA, ownerB) && same(groupA, groupB);
    }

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
    bool m_bDeletePending = false;
};

// The file's index on its volume, from the open file alone (the full information adds
// the volume's serial number, which under Wine is a question to the mount manager).
bool ReadFileIndex(HANDLE h, uint64_t& index)
{
    struct InternalInformation {
        LARGE_INTEGER IndexNumber;
    };
    struct StatusBlock {
        union {
            LONG Status;
            PVOID Pointer;
        };
        ULONG_PTR Information;
    };
    using QueryFile = LONG(WINAPI*)(HANDLE, StatusBlock*, PVOID, ULONG, int);
    static const QueryFile query =
        (QueryFile)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
    const int kFileInternalInformation = 6;
    if (!query)
        return false;
    StatusBlock io{};
    InternalInformation info{};
    if (query(h, &io, &info, sizeof info, kFileInternalInformation) < 0)
        return false;
    index = (uint64_t)info.IndexNumber.QuadPart;
    return true;
}

// Two open files are one file: the same index on the same volume. Files of different
// indexes are different files whatever their volumes, so the volumes are asked only when
// the indexes agree.
bool SameOpenFile(HANDLE a, HANDLE b)
{
    uint64_t ia = 0, ib = 0;
    if (ReadFileIndex(a, ia) && ReadFileIndex(b, ib) && ia != ib)
        return false;
    BY_HANDLE_FILE_INFORMATION x, y;
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

// The target as one open of it tells: whether it is the copy's own source, the file its
// name stands for (a symbolic link or junction names its target, which is the file to
// replace: a rename over the link would turn it into a plain file; asked of every
// existing target, as not every system marks a link as a reparse point), its number of
// names (hard links) and its security. Under Wine each further open, and each question
// for the volume, is a round trip to the server or to the mount manager.
struct CTargetFacts {
    bool exists = false;
    bool isSource = false;
    CString file;
    DWORD links = 0;
    std::vector<BYTE> security;
};

CTargetFacts ReadTargetFacts(HANDLE source, const CString& target, bool exists)
{
    CTargetFacts facts;
    facts.file = target;
    facts.exists = exists;
    if (!exists)
        return facts;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(target, READ_CONTROL, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool readable = h != INVALID_HANDLE_VALUE;
    // Not to be opened for its security: the rest is still asked of an open that needs no
    // right, and the security by the name.
    if (!readable)
        h = CreateFileW(target, 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        facts.isSource = SameOpenFile(source, h);
        std::vector<wchar_t> final(MAX_PATH * 4);
        const DWORD n = GetFinalPathNameByHandleW(h, final.data(), (DWORD)final.size(), 0);
        if (n > 0 && n < final.size())
            facts.file = CString(final.data(), (int)n);
        FILE_STANDARD_INFO standard;
        if (GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
            facts.links = standard.NumberOfLinks;
    }
    if (readable)
        ReadSecurity(h, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                     facts.security);
    else
        ReadSecurityByName(facts.file, facts.security);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return facts;
}

}  // namespace

CDownLoadFile::CDownLoadFile(const wchar_t* fileName, unsigned int openFlags) : CFile(fileName, openFlags)
{
}

CDownLoadFile::~CDownLoadFile() = default;

void CDownLoadFile::ForgetCleanedFolders() { CleanedFolders().clear(); }

void CDownLoadFile::KeepInMemory(size_t limit)
{
    m_nMemoryLimit = limit;
    if (limit > 0 && !m_bInMemory && CFile::GetLength() == 0) {
        m_bInMemory = true;
        m_Memory.clear();
        m_nMemoryPos = 0;
    }
}

void CDownLoadFile::Spill()
{
    if (!m_bInMemory) return;
    // A file from here on, also for what the framework's calls below call in turn.
    m_bInMemory = false;
    std::vector<unsigned char> kept;
    kept.swap(m_Memory);
    CFile::SetLength(0);
    CFile::Seek(0, begin);
    size_t done = 0;
    while (done < kept.size()) {
        const size_t left = kept.size() - done;
        const unsigned int n = left > kCopyBufferSize ? kCopyBufferSize : (unsigned int)left;
        CFile::Write(kept.data() + done, n);
        done += n;
    }
    CFile::Seek((int64_t)m_nMemoryPos, begin);
}

unsigned int CDownLoadFile::ReadAt(uint64_t offset, void* buf, unsigned int count)
{
    if (m_bInMemory) {
        if (offset >= m_Memory.size()) return 0;
        const uint64_t left = m_Memory.size() - offset;
        const unsigned int n = left < count ? (unsigned int)left : count;
        std::copy(m_Memory.begin() + (ptrdiff_t)offset, m_Memory.begin() + (ptrdiff_t)(offset + n),
                  (unsigned char*)buf);
        return n;
    }
    // A read at an offset moves a synchronous handle's position: it is put back.
    const uint64_t here = CFile::GetPosition();
    OVERLAPPED at = {};
    at.Offset = (DWORD)offset;
    at.OffsetHigh = (DWORD)(offset >> 32);
    DWORD got = 0;
    const BOOL ok = ReadFile((HANDLE)m_hFile, buf, count, &got, &at);
    const DWORD error = ok ? 0 : GetLastError();
    CFile::Seek((int64_t)here, begin);
    if (!ok && error != ERROR_HANDLE_EOF) CFileException::ThrowOsError((long)error, m_strFileName);
    return got;
}

unsigned int CDownLoadFile::Read(void* buf, unsigned int count)
{
    if (!m_bInMemory) return CFile::Read(buf, count);
    if (m_nMemoryPos >= m_Memory.size()) return 0;
    const uint64_t left = m_Memory.size() - m_nMemoryPos;
    const unsigned int n = left < count ? (unsigned int)left : count;
    std::copy(m_Memory.begin() + (ptrdiff_t)m_nMemoryPos, m_Memory.begin() + (ptrdiff_t)(m_nMemoryPos + n),
              (unsigned char*)buf);
    m_nMemoryPos += n;
    return n;
}

void CDownLoadFile::Write(const void* buf, unsigned int count)
{
    if (m_bInMemory && m_nMemoryPos + count > m_nMemoryLimit) Spill();
    if (!m_bInMemory) {
        CFile::Write(buf, count);
        return;
    }
    if (count == 0) return;
    if (m_nMemoryPos + count > m_Memory.size()) m_Memory.resize((size_t)(m_nMemoryPos + count));
    const unsigned char* bytes = (const unsigned char*)buf;
    std::copy(bytes, bytes + count, m_Memory.begin() + (ptrdiff_t)m_nMemoryPos);
    m_nMemoryPos += count;
}

uint64_t CDownLoadFile::Seek(int64_t offset, unsigned int from)
{
    if (!m_bInMemory) return CFile::Seek(offset, from);
    const int64_t base = from == current ? (int64_t)m_nMemoryPos : from == end ? (int64_t)m_Memory.size() : 0;
    if (base + offset < 0) CFileException::ThrowOsError(ERROR_NEGATIVE_SEEK, m_strFileName);
    m_nMemoryPos = (uint64_t)(base + offset);
    return m_nMemoryPos;
}

uint64_t CDownLoadFile::GetPosition() const { return m_bInMemory ? m_nMemoryPos : CFile::GetPosition(); }

uint64_t CDownLoadFile::GetLength() const { return m_bInMemory ? (uint64_t)m_Memory.size() : CFile::GetLength(); }

void CDownLoadFile::SetLength(uint64_t newLength)
{
    if (!m_bInMemory && newLength == 0 && m_nMemoryLimit > 0) {
        // Cut to nothing: kept in memory again (the file's old bytes are never read).
        m_bInMemory = true;
        m_Memory.clear();
        m_nMemoryPos = 0;
        return;
    }
    if (m_bInMemory && newLength > m_nMemoryLimit) Spill();
    if (!m_bInMemory) {
        CFile::SetLength(newLength);
        return;
    }
    m_Memory.resize((size_t)newLength);
}

void CDownLoadFile::CopyTo(const wchar_t* targetName)
{
    const CString target(targetName);
    SeekToBegin();

    // Without its buffer the copy cannot be made; a copy that silently did nothing would
    // let a move delete its only source. A small file needs no buffer larger than itself.
    const uint64_t length = GetLength();
    const unsigned int bufferSize =
        length < kCopyBufferSize ? (unsigned int)(length < 4096 ? 4096 : length + 1) : kCopyBufferSize;
    CCopyBuffer buffer(bufferSize);
    if (!buffer.Data())
        CFileException::Throw(CFileException::genericException, ERROR_NOT_ENOUGH_MEMORY, target);

    // What creating the target in place would refuse is refused before anything is written:
    // a read-only file or a folder of that name, and this very file (copying a file onto
    // itself and then removing it would lose it).
    DWORD attrs = GetFileAttributesW(target);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        CFileException::ThrowOsError(ERROR_ACCESS_DENIED, target);
    const CTargetFacts facts = ReadTargetFacts(m_hFile, target, attrs != INVALID_FILE_ATTRIBUTES);
    if (facts.isSource)
        CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, target);

    const CString& file = facts.file;
    if (facts.exists && facts.links > 1) {
        CCopyBuffer whole(kCopyBufferSize);
        if (!whole.Data())
            CFileException::Throw(CFileException::genericException, ERROR_NOT_ENOUGH_MEMORY, target);
        CopyIntoLinkedFile(file, whole.Data());
        return;
    }

    CStagingFile staging;
    staging.Create(file);
    // Until a read gives nothing: a short read is not taken for the end of the file, so a
    // source that delivers less than asked is never copied cut short.
    for (;;) {
        unsigned int got = Read(buffer.Data(), bufferSize);
        if (got == 0)
            break;
        staging.Write(buffer.Data(), got, target);
    }
    staging.Finish(file, facts.security);
    staging.ReplaceTarget(file, facts.exists);
}

void CDownLoadFile::CopyIntoLinkedFile(const CString& file, void* buffer)
{
    // A file with other names (hard links) must stay that one file: its new content is
    // written into it, and only after its old content is safe in a staging copy, which
    // puts it back when the write fails.
    CStagingFile keep;
    keep.Create(file, true);
    {
        CFile old(file, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
        for (;;) {
            unsigned int got = old.Read(buffer, kCopyBufferSize);
            if (got == 0)
                break;
            keep.Write(buffer, got, file);
        }
    }
    if (!FlushFileBuffers(keep.Handle()))
        CFileException::ThrowOsError((long)GetLastError(), file);

    HANDLE out = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError((long)GetLastError(), file);
    auto writeAll = [&](auto&& readChunk) -> DWORD {
        if (SetFilePointer(out, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(out))
            return GetLastError();
        for (;;) {
            DWORD got = 0;
            if (!readChunk(got))
                return GetLastError() ? GetLastError() : ERROR_READ_FAULT;
            if (got == 0)
                break;
            DWORD put = 0;
            if (!WriteFile(out, buffer, got, &put, nullptr))
                return GetLastError();
            if (put != got)
                return ERROR_DISK_FULL;
        }
        return FlushFileBuffers(out) ? 0 : GetLastError();
    };
    SeekToBegin();
    DWORD err = writeAll([&](DWORD& got) {
        try {
            got = Read(buffer, kCopyBufferSize);
            return true;
        } catch (const CFileException&) {
            return false;
        }
    });
    if (err) {
        // The old content back from its copy.
        SetFilePointer(keep.Handle(), 0, nullptr, FILE_BEGIN);
        const DWORD restore =
            writeAll([&](DWORD& got) { return ReadFile(keep.Handle(), buffer, kCopyBufferSize, &got, nullptr) != 0; });
        CloseHandle(out);
        // Not put back either: the copy beside the file is the only whole content left,
        // and it stays there.
        if (restore) keep.Keep();
        CFileException::ThrowOsError((long)err, file);
    }
    CloseHandle(out);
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
