/*
 * Takes a snapshot of a file's path, attributes, times and size, writes attributes and times back
 * to a file, and compares two files by content. A snapshot comes from a name, from find data or
 * from an open handle; the ways meet in SetPath and SetTimes, so the times held are local ones,
 * turned back to UTC when applied. ReadExtras and CompareContents work from the stored path and
 * size, so a snapshot has to be taken first, and both treat a stored sum of 0 as unknown. The read
 * buffers are shared by the whole process, so sums and comparisons have to run one at a time.
 */
#include "FileData.h"
#include "Crc32.h"
#include "FolderUtils.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "framework/LxApp.h"
#include "framework/LxFile.h"
#include <windows.h>
#include <cstring>
#include <cwchar>

int g_VersionTextKind = 0;
int g_ComputeByteSum = 0;
int g_ComputeCrc = 0;

namespace {

// Read sizes of the sums and of the comparison; the buffers live for the process so that
// comparing many files allocates nothing per call.
const unsigned int kSumBlock = 64000;
const unsigned int kCompareBlock = 512000;
unsigned char s_sumBuffer[kSumBlock];
unsigned char s_compareBuffers[2][kCompareBlock];

// Denying nothing to others lets a file be read while another program holds it open for writing.
const unsigned int kReadShared = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;

bool IsZero(const FILETIME& t) { return t.dwLowDateTime == 0 && t.dwHighDateTime == 0; }

// The caller owns the result and frees it with delete[]. The source needs no terminator at length,
// so a part of a longer string can be copied.
wchar_t* CopyText(const wchar_t* text, size_t length)
{
    wchar_t* copy = new wchar_t[length + 1];
    memcpy(copy, text, length * sizeof(wchar_t));
    copy[length] = 0;
    return copy;
}

// Only a to z are folded, by the fixed distance of 32: 'k' (107) becomes 'K' (75). Bytes from 128
// up have to match exactly, whatever the code page.
bool EqualIgnoringAsciiCase(const unsigned char* a, const unsigned char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x == y)
            continue;
        if (x >= 'a' && x <= 'z') x = (unsigned char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (unsigned char)(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFileData

CFileData::CFileData() = default;

CFileData::CFileData(const CFileData& other)
{
    // The member initializers have already set both string pointers to null, so CopyFrom can free
    // the old strings here just as it does in an assignment.
    CopyFrom(other);
}

CFileData& CFileData::operator=(const CFileData& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CFileData::CopyFrom(const CFileData& other)
{
    m_nCompareState = other.m_nCompareState;
    m_dwAttributes = other.m_dwAttributes;
    m_ftCreation = other.m_ftCreation;
    m_ftLastAccess = other.m_ftLastAccess;
    m_ftLastWrite = other.m_ftLastWrite;
    m_nSize = other.m_nSize;
    m_dwByteSum = other.m_dwByteSum;
    m_dwCrc = other.m_dwCrc;
    SetVersionText(other.m_pszVersionText, -1);
    // SetPath would turn a null path into an empty string; FreePath keeps "no path" distinct,
    // which ReadExtras and CompareContents test for.
    if (other.m_pszPath) {
        SetPath(other.m_pszPath);
    } else {
        FreePath();
    }
}

CFileData::~CFileData()
{
    FreePath();
    SetVersionText(nullptr, 0);
}

void CFileData::FreePath()
{
    delete[] m_pszPath;
    m_pszPath = nullptr;
    m_strNarrowPath.clear();
}

void CFileData::SetPath(const wchar_t* path)
{
    if (!path)
        path = L"";
    size_t length = wcslen(path);
    // The room is judged by the text now held, not by the size once allocated: after a long path
    // was replaced by a short one, a longer one allocates again.
    if (!m_pszPath || wcslen(m_pszPath) < length) {
        // The copy is made before the old buffer is deleted, so the old path survives if the
        // allocation throws.
        wchar_t* copy = CopyText(path, length);
        delete[] m_pszPath;
        m_pszPath = copy;
    } else {
        // The new path may point into this very buffer, as when a snapshot is refreshed with its
        // own GetPath, so the ranges may overlap.
        memmove(m_pszPath, path, (length + 1) * sizeof(wchar_t));
    }
    CByteString narrow;
    // The stored path is converted, not the argument, whose text the move above may have
    // overwritten.
    WideToNarrow(m_pszPath, (int)length, narrow, TE_ANSI);
    m_strNarrowPath = narrow.Str();
}

void CFileData::SetVersionText(const wchar_t* text, int length)
{
    // The new text is copied before the old one is freed, so the current version text, or a part
    // of it, may be passed in.
    wchar_t* copy = nullptr;
    if (text) {
        size_t n = length < 0 ? wcslen(text) : (size_t)length;
        if (n)
            copy = CopyText(text, n);
    }
    delete[] m_pszVersionText;
    m_pszVersionText = copy;
}

void CFileData::Clear()
{
    m_dwByteSum = 0;
    m_dwCrc = 0;
    FreePath();
    SetVersionText(nullptr, 0);
}

// A name with wildcards would make the search find some other file and describe it under
// this name.
static bool HasWildcards(const wchar_t* path)
{
    if (wcsncmp(path, L"\\\\?\\", 4) == 0)
        path += 4;
    return wcspbrk(path, L"*?") != nullptr;
}

int CFileData::ReadFromFile(const wchar_t* path)
{
    WIN32_FIND_DATAW fd;
    HANDLE find = path && !HasWildcards(path) ? FindFirstFileW(path, &fd) : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE) {
        // The size, the sums and the version text keep their former values after a failed lookup,
        // so the return value has to be checked before they are used.
        m_dwAttributes = 0;
        m_ftCreation = m_ftLastAccess = m_ftLastWrite = FILETIME{0, 0};
        FreePath();
        return 0;
    }
    FindClose(find);
    SetFromFindData(path, fd);
    return 1;
}

void CFileData::SetFromFindData(const wchar_t* path, const WIN32_FIND_DATAW& fd)
{
    SetPath(path);
    m_dwAttributes = fd.dwFileAttributes;
    // The high half counts units of 2^32 bytes: high 1 and low 5 give 4294967301.
    m_nSize = (int64_t)(((uint64_t)fd.nFileSizeHigh << 32) + fd.nFileSizeLow);
    SetTimes(fd.ftCreationTime, fd.ftLastAccessTime, fd.ftLastWriteTime);
}

int CFileData::ReadFromHandle(const wchar_t* path, HANDLE file)
{
    // Both classes are answered from the open file itself; the full information class
    // would also ask for the name and the volume, each a round trip under Wine.
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (file == INVALID_HANDLE_VALUE || !file ||
        !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return ReadFromFile(path);
    SetPath(path);
    m_dwAttributes = basic.FileAttributes;
    m_nSize = standard.EndOfFile.QuadPart;
    // Splits the 64-bit time into the two halves of a FILETIME: 0x0123456789ABCDEF gives low
    // 0x89ABCDEF and high 0x01234567.
    auto toFileTime = [](const LARGE_INTEGER& t) {
        return FILETIME{(DWORD)(t.QuadPart & 0xFFFFFFFF), (DWORD)((uint64_t)t.QuadPart >> 32)};
    };
    SetTimes(toFileTime(basic.CreationTime), toFileTime(basic.LastAccessTime),
             toFileTime(basic.LastWriteTime));
    return 1;
}

void CFileData::SetTimes(const FILETIME& creation, const FILETIME& access, const FILETIME& write)
{
    // The write time is converted first because the two cases below may copy it, already as local
    // time.
    FileTimeToLocalFileTime(&write, &m_ftLastWrite);
    // File systems that keep no creation or access time report 0: the write time stands in.
    if (IsZero(creation))
        m_ftCreation = m_ftLastWrite;
    else
        FileTimeToLocalFileTime(&creation, &m_ftCreation);
    if (IsZero(access))
        m_ftLastAccess = m_ftLastWrite;
    else
        FileTimeToLocalFileTime(&access, &m_ftLastAccess);
}

int CFileData::ApplyToFile(const wchar_t* path)
{
    DWORD current = GetFileAttributesW(path);
    if (current == INVALID_FILE_ATTRIBUTES)
        return 0;
    const bool change = current != m_dwAttributes;
    const bool wasReadOnly = (current & FILE_ATTRIBUTE_READONLY) != 0;

    // A read-only file cannot take new times: its new attributes come first.
    if (change && wasReadOnly && !SetFileAttributesW(path, m_dwAttributes))
        return 0;

    if (!IsZero(m_ftLastWrite)) {
        FILETIME write, access, creation;
        LocalFileTimeToFileTime(&m_ftLastWrite, &write);
        // A null pointer tells SetFileTime to leave that time of the file alone, so a time that is
        // not set in the snapshot is not written as zero.
        const FILETIME* pAccess = nullptr;
        const FILETIME* pCreation = nullptr;
        if (!IsZero(m_ftLastAccess)) {
            LocalFileTimeToFileTime(&m_ftLastAccess, &access);
            pAccess = &access;
        }
        if (!IsZero(m_ftCreation)) {
            LocalFileTimeToFileTime(&m_ftCreation, &creation);
            pCreation = &creation;
        }
        HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return 0;
        if (!SetFileTime(h, pCreation, pAccess, &write)) {
            CloseHandle(h);
            return 0;
        }
        if (!CloseHandle(h))
            return 0;
    }

    // A read-only bit set before the times would have kept them from being written.
    if (change && !wasReadOnly && !SetFileAttributesW(path, m_dwAttributes))
        return 0;
    return 1;
}

int CFileData::ReadExtras()
{
    // The version text does not affect the result. A file without one gets a null text, which also
    // removes a text left from an earlier file.
    if (g_VersionTextKind) {
        CString text;
        if (m_pszPath)
            GetFileVersionText(m_pszPath, g_VersionTextKind, text);
        SetVersionText(text.IsEmpty() ? nullptr : text.GetString(), text.GetLength());
    }
    if (!g_ComputeByteSum && !g_ComputeCrc)
        return 0;
    // Folders and negative sizes are passed over and still return 1, with the sums left as they
    // are.
    if (m_nSize >= 0 && (m_dwByteSum == 0 || m_dwCrc == 0) && !(m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // ComputeFileSums continues from the values it is given, so both start at 0 here. The
        // members are set only on success, and a failed read leaves them unchanged.
        uint32_t sum = 0, crc = 0;
        int ok = m_pszPath ? ComputeFileSums(m_pszPath, g_ComputeByteSum ? &sum : nullptr,
                                             g_ComputeCrc ? &crc : nullptr)
                           : 0;
        if (ok) {
            if (g_ComputeByteSum) m_dwByteSum = sum;
            if (g_ComputeCrc) m_dwCrc = crc;
        }
        return ok;
    }
    return 1;
}

int CFileData::CompareContents(CFileData& other, int* stop, int ignoreCase)
{
    if (!m_pszPath || !other.m_pszPath)
        return 0;
    // Without this a file would equal every longer file that begins with its bytes.
    if (m_nSize != other.m_nSize)
        return 0;

    // Cheap disagreements first: a known sum on either side is worth computing on the other.
    bool precheck = true;
    if (m_dwCrc != 0 || other.m_dwCrc != 0) {
        // The member is 0 at this point, so the sum starts afresh, and the result stays in the
        // snapshot for later comparisons. A file that cannot be summed ends the prechecks and
        // leaves the decision to the reads below.
        if (m_dwCrc == 0 && !ComputeFileSums(m_pszPath, nullptr, &m_dwCrc))
            precheck = false;
        else if (other.m_dwCrc == 0 && !ComputeFileSums(other.m_pszPath, nullptr, &other.m_dwCrc))
            precheck = false;
        // Equal sums do not prove equal contents, so only a difference decides here. A CRC that
        // really is 0 counts as unknown and also leads on to the byte comparison.
        if (precheck && m_dwCrc != 0 && other.m_dwCrc != 0 && m_dwCrc != other.m_dwCrc)
            return 0;
    }
    if (precheck && (m_dwByteSum != 0 || other.m_dwByteSum != 0)) {
        bool known = true;
        if (m_dwByteSum == 0 && !ComputeFileSums(m_pszPath, &m_dwByteSum, nullptr))
            known = false;
        else if (other.m_dwByteSum == 0 && !ComputeFileSums(other.m_pszPath, &other.m_dwByteSum, nullptr))
            known = false;
        if (known && m_dwByteSum != 0 && other.m_dwByteSum != 0 && m_dwByteSum != other.m_dwByteSum)
            return 0;
    }

    try {
        CFile mine(m_pszPath, kReadShared);
        CFile theirs(other.m_pszPath, kReadShared);
        int64_t left = m_nSize;
        while (left > 0) {
            CWaitCursor wait;
            // Messages are handled before the reads, so no buffer content has to survive them, and
            // a stop requested by one of them is seen at once.
            PumpMessages();
            if (stop && *stop)
                return 0;
            // A size of 1200000 is read as 512000, 512000 and 176000 bytes.
            unsigned int n = left < (int64_t)kCompareBlock ? (unsigned int)left : kCompareBlock;
            // A short read means that a file has shrunk since its snapshot was taken; it counts as
            // a difference.
            if (mine.Read(s_compareBuffers[0], n) < n || theirs.Read(s_compareBuffers[1], n) < n)
                return 0;
            bool same = ignoreCase ? EqualIgnoringAsciiCase(s_compareBuffers[0], s_compareBuffers[1], n)
                                   : memcmp(s_compareBuffers[0], s_compareBuffers[1], n) == 0;
            if (!same)
                return 0;
            left -= n;
        }
    } catch (const CFileException&) {
        return 0;
    }
    // Reached only when no block differed; two empty files skip the loop and are equal once both
    // could be opened. A return of 0 leaves both states as they were, including a 2 from an
    // earlier comparison.
    m_nCompareState = 2;
    other.m_nCompareState = 2;
    return 1;
}

// ---------------------------------------------------------------------------
// Sums

int ComputeFileSums(const wchar_t* path, uint32_t* byteSum, uint32_t* crc)
{
    // Tested first, so that a missing file costs no exception.
    if (!path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    try {
        CFile file(path, kReadShared);
        uint32_t sum = byteSum ? *byteSum : 0;
        uint32_t c = crc ? *crc : 0;
        for (;;) {
            unsigned int n = file.Read(s_sumBuffer, kSumBlock);
            if (byteSum)
                for (unsigned int i = 0; i < n; ++i)
                    sum += s_sumBuffer[i];
            if (crc && n)
                c = Crc32Update(c, s_sumBuffer, n);
            // A short block marks the end. A file of exactly 64000 bytes therefore takes a second
            // read, which returns 0 bytes and adds nothing.
            if (n < kSumBlock)
                break;
        }
        file.Close();
        // The results are handed over only after the last read and the close, so a failure on the
        // way leaves the caller's values untouched.
        if (byteSum) *byteSum = sum;
        if (crc) *crc = c;
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Version resource

int GetFileVersionText(const wchar_t* path, int kind, CString& out)
{
    CFileVersionInfo info;
    if (!info.Load(path))
        return 0;
    // The lowest bit wins: kind 3 gives "FileVersion". A loaded resource that lacks the chosen
    // string still returns 1, with out emptied.
    if (kind & 1)
        out = info.GetStringValue(L"FileVersion");
    else if (kind & 2)
        out = info.GetStringValue(L"ProductVersion");
    else if (kind & 4)
        out = info.GetFixedFileVersion();
    else if (kind & 8)
        out = info.GetFixedProductVersion();
    return 1;
}

int CFileVersionInfo::Load(const wchar_t* path)
{
    Free();
    if (!path)
        return 0;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return 0;
    m_pBlock = new unsigned char[size];
    void* value = nullptr;
    UINT length = 0;
    // The block is kept only when a translation was found, since GetStringValue needs one to build
    // its query. Otherwise it is freed, and the getters return empty strings.
    if (GetFileVersionInfoW(path, 0, size, m_pBlock) &&
        VerQueryValueW(m_pBlock, L"\\VarFileInfo\\Translation", &value, &length) && value &&
        length >= 4) {
        const WORD* pair = (const WORD*)value;
        // The resource stores the language before the code page: the words 0x0409 and 0x04B0
        // become 0x040904B0.
        m_dwTranslation = ((uint32_t)pair[0] << 16) | pair[1];
        return 1;
    }
    Free();
    return 0;
}

CString CFileVersionInfo::FormatFixed(bool product) const
{
    if (!m_pBlock)
        return CString();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\" holds the fixed information. The pointer returned leads into m_pBlock and
    // is valid only until Free, so the getters return text of their own.
    if (!VerQueryValueW(m_pBlock, L"\\", (void**)&fixed, &length) || !fixed || length < sizeof(VS_FIXEDFILEINFO))
        return CString();
    DWORD ms = product ? fixed->dwProductVersionMS : fixed->dwFileVersionMS;
    DWORD ls = product ? fixed->dwProductVersionLS : fixed->dwFileVersionLS;
    CString text;
    text.Format(L"%u,%u,%u,%u", (unsigned)HIWORD(ms), (unsigned)LOWORD(ms), (unsigned)HIWORD(ls),
                (unsigned)LOWORD(ls));
    return text;
}

CString CFileVersionInfo::GetFixedFileVersion() const { return FormatFixed(false); }
CString CFileVersionInfo::GetFixedProductVersion() const { return FormatFixed(true); }

CString CFileVersionInfo::GetStringValue(const wchar_t* name, uint32_t translation) const
{
    if (!m_pBlock || !name)
        return CString();
    CString query;
    // With a translation of 0x040904B0 and the name FileVersion this asks for
    // \StringFileInfo\040904b0\FileVersion.
    query.Format(L"\\StringFileInfo\\%08lx\\%s", (unsigned long)(translation ? translation : m_dwTranslation), name);
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(m_pBlock, query, (void**)&value, &length) || !value)
        return CString();
    // The text ends at its first null or at the reported length, whichever comes first, so a value
    // without a terminator is not read past its end.
    size_t n = 0;
    while (n < length && value[n])
        ++n;
    return CString(value, (int)n);
}

// Load calls this first, so one object can read several files in turn. The null pointer makes the
// getters return empty strings and a second call harmless.
void CFileVersionInfo::Free()
{
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_dwTranslation = 0;
}
