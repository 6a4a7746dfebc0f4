// The archive listing of the list-files mode.
//
// Format read (PKWARE's application note, little-endian): optional bytes in front
// (a self-extractor's program), then local records "PK\3\4" (30 bytes, name, extra
// field, data, and with flag bit 3 a 16-byte descriptor "PK\7\8"), then central
// records "PK\1\2" (46 bytes, name, extra field, comment), one per local record in the
// same order, then the end record "PK\5\6" (22 bytes and the archive comment). Unlike
// the extractor, which trusts the central directory, the listing walks the local
// records in file order and refuses an archive whose directory disagrees with them:
// every malformed input ends in a return of 0 with an empty list.
#include "files/ZipListing.h"
#include "files/FileListBuilder.h"
#include "files/FolderUtils.h"
#include "files/MaskList.h"
#include "engine/SearchOptions.h"
#include "engine/TextHelpers.h"
#include <cstdlib>
#include <cstring>
#include <ctime>

CZipListEntry* g_pZipListHead = nullptr;
int g_nZipLocalHeaders = 0;
long g_nZipPrefixLength = 0;
CByteString g_ZipListComment;

namespace {

const uint32_t kLocalSig = 0x04034B50;
const uint32_t kCentralSig = 0x02014B50;
const uint32_t kEndSig = 0x06054B50;
const uint32_t kDescriptorSig = 0x08074B50;
// A longer file comment is taken as absent (the next signature is read in its place).
const unsigned int kLongestFileComment = 65000;

inline uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

bool ReadExact(FILE* f, void* dest, size_t count)
{
    return count == 0 || fread(dest, 1, count, f) == count;
}

bool ReadSig(FILE* f, uint32_t& sig)
{
    unsigned char b[4];
    if (!ReadExact(f, b, 4)) return false;
    sig = Get32(b);
    return true;
}

// Reads length bytes into a new block (null for 0); false on a short read or no memory.
bool ReadOwnedBytes(FILE* f, unsigned int length, unsigned char*& out)
{
    out = nullptr;
    if (length == 0) return true;
    out = (unsigned char*)malloc(length);
    if (!out) return false;
    if (!ReadExact(f, out, length)) {
        free(out);
        out = nullptr;
        return false;
    }
    return true;
}

void FreeEntry(CZipListEntry* e)
{
    if (e->m_pCentralExtra != e->m_pLocalExtra) free(e->m_pCentralExtra);
    free(e->m_pLocalExtra);
    free(e->m_pszName);
    delete e;
}

// With a compressed size of 0 in the local header the data's end is known only from
// its descriptor: scan forward for one whose compressed size puts it exactly where the
// scan found it. A descriptor signature that happens to occur inside the data has the
// wrong size for its place and is passed over.
bool FindDescriptorByScan(FILE* f, int64_t dataStart, unsigned char* desc)
{
    for (;;) {
        int c = fgetc(f);
        if (c == EOF) return false;
        if (c != 'P') continue;
        int64_t at = _ftelli64(f) - 1;
        desc[0] = 'P';
        if (!ReadExact(f, desc + 1, 15)) return false;
        if (Get32(desc) == kDescriptorSig && at + 16 == dataStart + (int64_t)Get32(desc + 8) + 16)
            return true;
        if (_fseeki64(f, at + 1, SEEK_SET) != 0) return false;
    }
}

// One local record after its signature; appends the entry to the list's tail.
bool ReadLocalRecord(FILE* f, CZipListEntry**& tail)
{
    CZipListEntry* e = new CZipListEntry;
    *tail = e;
    tail = &e->m_pNext;
    ++g_nZipLocalHeaders;

    unsigned char h[26];
    if (!ReadExact(f, h, 26)) return false;
    e->m_nVersionNeeded = Get16(h + 0);
    e->m_nFlags = Get16(h + 2);
    e->m_nMethod = Get16(h + 4);
    e->m_nDosDateTime = Get32(h + 6);
    e->m_nCrc = Get32(h + 10);
    e->m_nCompressedSize = Get32(h + 14);
    e->m_nUncompressedSize = Get32(h + 18);
    e->m_nNameLength = Get16(h + 22);
    unsigned int extraLength = Get16(h + 24);
    if (e->m_nNameLength == 0) return false;
    e->m_pszName = (char*)malloc((size_t)e->m_nNameLength + 1);
    if (!e->m_pszName) return false;
    if (!ReadExact(f, e->m_pszName, e->m_nNameLength)) return false;
    e->m_pszName[e->m_nNameLength] = 0;
    if (!ReadOwnedBytes(f, extraLength, e->m_pLocalExtra)) return false;
    e->m_nLocalExtraLength = extraLength;
    const bool zip64 =
        ApplyZip64Sizes(e->m_pLocalExtra, extraLength, &e->m_nUncompressedSize, &e->m_nCompressedSize) != 0;

    int64_t dataStart = _ftelli64(f);
    if (dataStart < 0) return false;
    if (e->m_nFlags & 8) {
        unsigned char d[24];
        if (e->m_nCompressedSize != 0) {
            // A ZIP64 member's descriptor holds 8-byte sizes.
            if (_fseeki64(f, dataStart + (int64_t)e->m_nCompressedSize, SEEK_SET) != 0) return false;
            if (!ReadExact(f, d, zip64 ? 24 : 16) || Get32(d) != kDescriptorSig) return false;
        } else if (!FindDescriptorByScan(f, dataStart, d)) {
            return false;
        }
        e->m_nCrc = Get32(d + 4);
        if (zip64 && e->m_nCompressedSize != 0) {
            e->m_nCompressedSize = Get32(d + 8) | ((uint64_t)Get32(d + 12) << 32);
            e->m_nUncompressedSize = Get32(d + 16) | ((uint64_t)Get32(d + 20) << 32);
        } else {
            e->m_nCompressedSize = Get32(d + 8);
            e->m_nUncompressedSize = Get32(d + 12);
        }
    } else if (_fseeki64(f, dataStart + (int64_t)e->m_nCompressedSize, SEEK_SET) != 0) {
        return false;
    }
    return true;
}

// One central record after its signature, checked against its local entry.
bool ReadCentralRecord(FILE* f, CZipListEntry* e)
{
    unsigned char h[42];
    if (!ReadExact(f, h, 42)) return false;
    // Where the two records disagree the local values, already in the entry, are kept;
    // the central directory adds only what the local header lacks.
    e->m_nVersionMadeBy = Get16(h + 0);
    e->m_nExternalAttributes = Get32(h + 34);
    e->m_nLocalHeaderOffset = Get32(h + 38);
    unsigned int nameLength = Get16(h + 24);
    unsigned int extraLength = Get16(h + 26);
    unsigned int commentLength = Get16(h + 28);

    if (_fseeki64(f, nameLength, SEEK_CUR) != 0) return false;
    unsigned char* extra = nullptr;
    if (!ReadOwnedBytes(f, extraLength, extra)) return false;
    if (extra && extraLength == e->m_nLocalExtraLength &&
        memcmp(extra, e->m_pLocalExtra, extraLength) == 0) {
        free(extra);
        extra = e->m_pLocalExtra;
    }
    e->m_pCentralExtra = extra;
    e->m_nCentralExtraLength = extraLength;
    if (commentLength <= kLongestFileComment && _fseeki64(f, commentLength, SEEK_CUR) != 0)
        return false;
    return true;
}

// The member's last-write time as a UTC FILETIME; false when its date does not convert.
bool MemberFileTime(const CZipListEntry& e, FILETIME& out)
{
    uint32_t atime = 0, mtime = 0;
    uint32_t dos = e.m_nDosDateTime;
    if (FindUnixExtraTimes(e.m_pLocalExtra, e.m_nLocalExtraLength, &atime, &mtime) ||
        (e.m_pCentralExtra != e.m_pLocalExtra &&
         FindUnixExtraTimes(e.m_pCentralExtra, e.m_nCentralExtraLength, &atime, &mtime)))
        dos = UnixTimeToDosDateTime(mtime);
    SYSTEMTIME st = {};
    st.wSecond = (WORD)(2 * (dos & 0x1F));
    st.wMinute = (WORD)((dos >> 5) & 0x3F);
    st.wHour = (WORD)((dos >> 11) & 0x1F);
    st.wDay = (WORD)((dos >> 16) & 0x1F);
    st.wMonth = (WORD)((dos >> 21) & 0x0F);
    st.wYear = (WORD)(1980 + (dos >> 25));
    FILETIME local;
    if (!SystemTimeToFileTime(&st, &local)) return false;
    // The member's time is local, the filter's bounds are stored in UTC as the walk
    // compares them: bring the member's time to UTC so both agree.
    if (!LocalFileTimeToFileTime(&local, &out)) out = local;
    return true;
}

// The filter's date and size test, with the same ranges (and the reversed mode) as the
// walk applies to files; attributes mean nothing for members and are not tested.
bool MemberExcluded(const CZipListEntry& e, const CFileFilterRecord& filter)
{
    CFileFilterRecord test = filter;
    test.m_nAttrIgnore = 0xFFFFFFFF;
    WIN32_FIND_DATAW data = {};
    bool dates = (filter.m_ftMinDate.dwLowDateTime | filter.m_ftMinDate.dwHighDateTime |
                  filter.m_ftMaxDate.dwLowDateTime | filter.m_ftMaxDate.dwHighDateTime) != 0;
    if (dates && !MemberFileTime(e, data.ftLastWriteTime)) {
        // A date that names no moment cannot be placed in the range: test the size only.
        test.m_ftMinDate = FILETIME{0, 0};
        test.m_ftMaxDate = FILETIME{0, 0};
    }
    // Sizes are unsigned in the archive (32-bit, or 64-bit from a ZIP64 block): a member
    // of 2 GiB or more is large, not negative.
    data.nFileSizeLow = (DWORD)e.m_nUncompressedSize;
    data.nFileSizeHigh = (DWORD)(e.m_nUncompressedSize >> 32);
    return test.IsFileExcluded(data) != 0;
}

}  // namespace

void FreeZipList()
{
    while (g_pZipListHead) {
        CZipListEntry* next = g_pZipListHead->m_pNext;
        FreeEntry(g_pZipListHead);
        g_pZipListHead = next;
    }
}

int ReadZipDirectory(FILE* f)
{
    FreeZipList();
    g_nZipLocalHeaders = 0;
    g_nZipPrefixLength = 0;
    if (!f) return 0;
    if (_fseeki64(f, 0, SEEK_END) != 0) return 0;
    int64_t size = _ftelli64(f);
    if (size < 0 || _fseeki64(f, 0, SEEK_SET) != 0) return 0;
    if (size == 0) return 1;

    bool ok = false;
    uint32_t sig = 0;
    // The first record: skip whatever stands in front of the archive.
    for (;;) {
        int c = fgetc(f);
        if (c == EOF) break;
        if (c != 'P') continue;
        int64_t at = _ftelli64(f) - 1;
        unsigned char b[4] = {'P', 0, 0, 0};
        if (!ReadExact(f, b + 1, 3)) break;
        sig = Get32(b);
        if (sig == kLocalSig || sig == kEndSig) {
            g_nZipPrefixLength = (long)at;
            ok = true;
            break;
        }
        if (_fseeki64(f, at + 1, SEEK_SET) != 0) break;
    }

    CZipListEntry** tail = &g_pZipListHead;
    while (ok && sig == kLocalSig) {
        ok = ReadLocalRecord(f, tail) && ReadSig(f, sig);
    }
    int64_t localEnd = ok ? _ftelli64(f) - 4 : -1;

    CZipListEntry* match = g_pZipListHead;
    while (ok && sig == kCentralSig) {
        if (!match) {
            ok = false;
            break;
        }
        ok = ReadCentralRecord(f, match) && ReadSig(f, sig);
        match = match->m_pNext;
    }

    if (ok) {
        ok = false;
        unsigned char r[18];
        if (sig == kEndSig && !match && ReadExact(f, r, 18) &&
            Get16(r + 4) == (uint16_t)g_nZipLocalHeaders && (int64_t)Get32(r + 12) == localEnd) {
            unsigned int commentLength = Get16(r + 16);
            g_ZipListComment.SetLength((int)commentLength);
            ok = ReadExact(f, g_ZipListComment.GetData(), commentLength);
            if (!ok) g_ZipListComment.Empty();
        }
    }
    if (!ok) {
        FreeZipList();
        return 0;
    }
    return 1;
}

int ListZipArchive(CFileListBuilder* pBuilder, const CString& archivePath,
                   const CString& memberMasks, const CFileFilterRecord* pFilter)
{
    if (!pBuilder) return 1;
    pBuilder->m_Files.Clear();
    // Opened by its UTF-16 path: an archive whose name the ANSI code page cannot spell
    // is listed all the same; its "\\?\" name means the file even when it is named like
    // a device (aux.zip).
    FILE* f = _wfopen(RunFileOpenName(archivePath).GetString(), L"rb");
    if (f) {
        int complete = ReadZipDirectory(f);
        fclose(f);
        if (!complete) return 0;
    }

    // No walk is in progress: the masks have no folder part and apply to a member's
    // file-name part.
    const wchar_t* savedStart = g_WalkStartFolder;
    g_WalkStartFolder = nullptr;
    pBuilder->ParseMaskList(memberMasks);
    CString name;
    try {
        for (CZipListEntry* e = g_pZipListHead; e; e = e->m_pNext) {
            // A name that starts with a zero byte is empty: nothing to list.
            size_t length = strlen(e->m_pszName);
            if (length == 0) continue;
            DecodeZipName(e->m_pszName, length, e->m_nFlags, name);
            name.Replace(L'/', L'\\');
            if (!MaskListTakes(pBuilder->m_Masks, name)) continue;
            if (e->m_pszName[length - 1] == '/') continue;
            if (pFilter && MemberExcluded(*e, *pFilter)) continue;
            pBuilder->m_Files.Append(name);
        }
    } catch (...) {
        g_WalkStartFolder = savedStart;
        FreeZipList();
        pBuilder->m_Files.m_nPos = 0;
        throw;
    }
    g_WalkStartFolder = savedStart;
    FreeZipList();
    pBuilder->m_Files.m_nPos = 0;
    pBuilder->m_Files.m_nLastStart = 0;
    return 1;
}

int ApplyZip64Sizes(const unsigned char* extra, unsigned int length, uint64_t* pUncompressed,
                    uint64_t* pCompressed)
{
    if (!extra) return 0;
    unsigned int pos = 0;
    while (pos + 4 <= length) {
        const unsigned int tag = Get16(extra + pos);
        const unsigned int size = Get16(extra + pos + 2);
        if (pos + 4 + size > length) return 0;
        if (tag == 0x0001) {
            const unsigned char* p = extra + pos + 4;
            unsigned int left = size;
            auto take = [&](uint64_t* value) {
                if (*value != 0xFFFFFFFFu || left < 8) return;
                *value = Get32(p) | ((uint64_t)Get32(p + 4) << 32);
                p += 8;
                left -= 8;
            };
            take(pUncompressed);
            take(pCompressed);
            return 1;
        }
        pos += 4 + size;
    }
    return 0;
}

void DecodeZipName(const char* bytes, size_t length, uint16_t flags, CString& out)
{
    out.Empty();
    const char* zero = bytes ? (const char*)memchr(bytes, 0, length) : nullptr;
    if (zero) length = (size_t)(zero - bytes);
    if (!bytes || length == 0) return;
    const UINT page = (flags & 0x0800) ? CP_UTF8 : CP_OEMCP;
    int n = MultiByteToWideChar(page, 0, bytes, (int)length, nullptr, 0);
    if (n <= 0) return;
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(page, 0, bytes, (int)length, &wide[0], n);
    out = CString(wide.c_str(), n);
}

int FindUnixExtraTimes(const unsigned char* extra, unsigned int length, uint32_t* pAccessTime,
                       uint32_t* pModifyTime)
{
    if (!extra) return 0;
    unsigned int pos = 0;
    while (pos + 4 <= length) {
        unsigned int tag = Get16(extra + pos);
        unsigned int size = Get16(extra + pos + 2);
        pos += 4;
        if (size > length - pos) break;
        if (tag == 0x5855 && size >= 8) {
            if (pAccessTime) *pAccessTime = Get32(extra + pos);
            if (pModifyTime) *pModifyTime = Get32(extra + pos + 4);
            return 1;
        }
        pos += size;
    }
    return 0;
}

uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1980 || year > 2035) {
        year = 1980;
        month = day = 1;
        hour = minute = second = 0;
    }
    uint32_t date = (uint32_t)(((year - 1980) << 9) | (month << 5) | day);
    uint32_t time = (uint32_t)((hour << 11) | (minute << 5) | (second / 2));
    return (date << 16) | time;
}

uint32_t UnixTimeToDosDateTime(int64_t seconds)
{
    __time64_t t = (__time64_t)((seconds + 1) & ~(int64_t)1);
    struct tm lt;
    if (_localtime64_s(&lt, &t) != 0) return PackDosDateTime(1980, 1, 1, 0, 0, 0);
    int year = lt.tm_year + 1900;
    if (year < 1970) year += 100;
    if (year > 2035) year = 2035;
    if (year < 1980) return PackDosDateTime(1980, 1, 1, 0, 0, 0);
    return PackDosDateTime(year, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}
