// The archive reader of the extraction: end record, central directory, local headers.
//
// Format read (PKWARE's application note, little-endian, 32-bit positions and sizes; no
// ZIP64, no split archives; names in UTF-8 with flag bit 11, else in the OEM code page):
// the end record "PK\5\6" (22 bytes, then a comment of up to 65535 bytes) is searched
// for backwards from the archive's end; the central directory is taken to end where the
// end record begins, so bytes in front of the archive (a self-extractor's program) need
// no correction; each central record "PK\1\2" (46 bytes, name, extra field, comment)
// points at its local header "PK\3\4" (30 bytes, name, extra field, data). Members are
// chosen from the central directory in batches of 64 and then decoded from their local
// headers (see ZipDecode.h).
//
// Damaged archives end in a defined outcome, never a read outside the buffers: a bad
// central record ends the selection, a bad local header skips its member. Every member
// file that is not complete and correct (damaged data, more or fewer bytes than
// declared, a CRC-32 that differs, a failed write, an extraction stopped halfway) is
// removed again, so that what remains in the output folder can be searched as the
// member's true content; each damaged member is listed in the extractor's problems.
//
// A member is written under the name of its central record, the one the selection
// tested; a local header that names another file, or that an earlier record of the
// archive already pointed at, is damage (a local header is decoded once per archive, so
// that many records pointing at one header cannot multiply its output).
#include "files/ZipArchive.h"
#include "files/ZipDecode.h"
#include "files/ZipListing.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include "files/MaskList.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <cstdlib>
#include <cstring>
#include <io.h>
#include <sys/stat.h>
#include <string>
#include <unordered_set>

CFileListBuilder* g_pArchiveMasks = nullptr;
const CString* g_pWantedMember = nullptr;
int g_nEndRecordBeeps = 0;

static uint64_t SystemFreeSpace(const wchar_t* folder)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr)) return UINT64_MAX;
    return available.QuadPart;
}
uint64_t (*g_pfnUnzipFreeSpace)(const wchar_t* folder) = SystemFreeSpace;

namespace {

const uint32_t kLocalSig = 0x04034B50;
const uint32_t kCentralSig = 0x02014B50;
// Output paths are cut after this many characters, the length of the system's plain paths.
const int kMaxPath = MAX_PATH - 1;
// Names are at most 65535 bytes (their length field is 16-bit).
const int kMemberNameBufferSize = 65536;
const int kEndRecordSize = 22;
// The largest comment (65535 bytes) and the record itself, with room to spare.
const int32_t kEndRecordSearch = 66000;
const int kBatchSlots = 64;

enum { HOST_MSDOS = 0, HOST_VMS = 2, HOST_ATARI = 5, HOST_HPFS = 6, HOST_NTFS = 11 };

inline uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

struct SelectedMember {
    std::string m_CentralName;          // as stored
    CString m_strName;                  // decoded, with backslash separators
    uint32_t m_nLocalOffset;
    uint32_t m_nCompressedSize;
    uint32_t m_nUncompressedSize;
    uint32_t m_nCrc;
    int m_nHost;
    bool m_bEncrypted;
    bool m_bDescriptor;
    bool m_bVolumeLabel;
};

// The fields of a central record or local header that the extraction uses.
struct HeaderFields {
    uint16_t m_nVersionMadeBy;
    uint16_t m_nVersionNeeded;
    uint16_t m_nFlags;
    uint16_t m_nMethod;
    uint16_t m_nTime;
    uint16_t m_nDate;
    uint32_t m_nCrc;
    uint32_t m_nCompressedSize;
    uint32_t m_nUncompressedSize;
    uint16_t m_nNameLength;
    uint16_t m_nExtraLength;
    uint16_t m_nCommentLength;
    uint32_t m_nExternalAttributes;
    uint32_t m_nLocalOffset;
};

// Everything an extraction call keeps besides the extractor's own buffers.
struct ExtractionState {
    bool m_bActive = false;
    int32_t m_nArchiveSize = 0;
    CString m_OutputFolder;             // full path, ends in a backslash
    int32_t m_nEndRecordPos = 0;
    uint32_t m_nCentralSize = 0;
    int32_t m_nCentralOffset = 0;
    uint32_t m_nTotalEntries = 0;
    HeaderFields m_Central = {};
    HeaderFields m_Local = {};
    char* m_pMemberName = nullptr;      // the extractor's locked name buffer (as stored)
    unsigned int m_nNameLength = 0;
    unsigned char* m_pExtra = nullptr;  // the current extra field (owned)
    unsigned int m_nExtraLength = 0;
    SelectedMember m_Slots[kBatchSlots];
    int m_nSlots = 0;
    CString m_OutputPath;
    std::unordered_set<uint32_t> m_DecodedHeaders;  // local header offsets of this archive
    uint64_t m_nFreeSpace = 0;          // what the members may still take on the drive
    std::vector<CArchiveProblem>* m_pProblems = nullptr;
};

ExtractionState g_Extract;

void FreeExtra()
{
    free(g_Extract.m_pExtra);
    g_Extract.m_pExtra = nullptr;
    g_Extract.m_nExtraLength = 0;
}

enum FieldKind { FIELD_SKIP, FIELD_NAME, FIELD_EXTRA };

// Reads or skips a variable-length header field; false when a read or a seek fails.
bool ReadHeaderField(unsigned int length, FieldKind kind)
{
    if (length == 0) return true;
    switch (kind) {
    case FIELD_SKIP:
        return SkipArchiveBytes((int32_t)length) == 0;
    case FIELD_NAME:
        // The buffer holds the longest name the length field can give.
        if (ReadArchiveBytes(g_Extract.m_pMemberName, (int)length) != (int)length) return false;
        g_Extract.m_pMemberName[length] = 0;
        g_Extract.m_nNameLength = length;
        return true;
    case FIELD_EXTRA:
        FreeExtra();
        g_Extract.m_pExtra = (unsigned char*)malloc(length);
        if (!g_Extract.m_pExtra) return SkipArchiveBytes((int32_t)length) == 0;
        if (ReadArchiveBytes(g_Extract.m_pExtra, (int)length) != (int)length) {
            FreeExtra();
            return false;
        }
        g_Extract.m_nExtraLength = length;
        return true;
    }
    return false;
}

// Reads an aligned block of the archive into the input buffer for the end record search.
int ReadBlockForSearch(int32_t pos, int count)
{
    if (_lseek(g_nArchiveFile, pos, SEEK_SET) != pos) return -1;
    int n = _read(g_nArchiveFile, g_pInBuffer, (unsigned)count);
    // The buffer now holds this block: the archive input continues from here.
    g_nBufferPos = pos;
    g_nBufferFill = n > 0 ? n : 0;
    g_pReadPtr = g_pInBuffer + g_nBufferFill;
    g_nBytesLeft = 0;
    return n;
}

inline bool IsEndSignature(const unsigned char* p)
{
    return p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6;
}

// Scans the buffer backwards from index start for the end record's signature; a record
// that would not fit before the archive's end is passed over. The file position of the
// record, or -1.
int32_t ScanForEndRecord(int32_t blockPos, int start)
{
    for (int i = start; i >= 0; --i) {
        if (g_pInBuffer[i] == 'P' && IsEndSignature(g_pInBuffer + i) &&
            blockPos + i + kEndRecordSize <= g_Extract.m_nArchiveSize)
            return blockPos + i;
    }
    return -1;
}

bool FindEndRecord(int32_t searchLength)
{
    const int32_t size = g_Extract.m_nArchiveSize;
    int32_t found = -1;
    bool failed = false;
    // The 3 bytes behind the block: the start of the block read before it (none yet).
    memset(g_pInBuffer + ARCHIVE_BLOCK_SIZE, 0, 3);
    if (size <= ARCHIVE_BLOCK_SIZE) {
        if (ReadBlockForSearch(0, size) != size) failed = true;
        else found = ScanForEndRecord(0, size - kEndRecordSize);
    } else {
        int32_t tail = size % ARCHIVE_BLOCK_SIZE;
        if (tail > 18) {
            if (ReadBlockForSearch(size - tail, tail) != tail) {
                failed = true;
            } else {
                found = ScanForEndRecord(size - tail, tail - kEndRecordSize);
                memcpy(g_pInBuffer + ARCHIVE_BLOCK_SIZE, g_pInBuffer, 3);
            }
        }
        int32_t blocks = (searchLength - tail + ARCHIVE_BLOCK_SIZE - 1) / ARCHIVE_BLOCK_SIZE;
        int32_t pos = size - tail;
        for (int32_t b = 0; !failed && found < 0 && b < blocks; ++b) {
            pos -= ARCHIVE_BLOCK_SIZE;
            if (pos < 0) break;
            if (ReadBlockForSearch(pos, ARCHIVE_BLOCK_SIZE) != ARCHIVE_BLOCK_SIZE) {
                failed = true;
                break;
            }
            found = ScanForEndRecord(pos, ARCHIVE_BLOCK_SIZE - 1);
            memcpy(g_pInBuffer + ARCHIVE_BLOCK_SIZE, g_pInBuffer, 3);
        }
    }
    memset(g_pInBuffer + ARCHIVE_BLOCK_SIZE, 0, 3);
    if (failed || found < 0) {
        ++g_nEndRecordBeeps;
        MessageBeep(1);
        return false;
    }
    unsigned char rec[kEndRecordSize];
    if (SeekArchive(found) != 0 || ReadArchiveBytes(rec, kEndRecordSize) != kEndRecordSize)
        return false;
    g_Extract.m_nEndRecordPos = found;
    g_Extract.m_nTotalEntries = Get16(rec + 10);
    g_Extract.m_nCentralSize = Get32(rec + 12);
    g_Extract.m_nCentralOffset = (int32_t)((int64_t)found - g_Extract.m_nCentralSize);
    return true;
}

// Members that need a decoder newer than version 2.0 (4.2 from VMS), among them ZIP64
// members, and methods the program cannot decode are not taken.
bool RecordSelectedMember(bool volumeLabel, const CString& name)
{
    const HeaderFields& c = g_Extract.m_Central;
    unsigned version = c.m_nVersionNeeded & 0xFF;
    unsigned host = c.m_nVersionNeeded >> 8;
    if (host == HOST_VMS ? version > 42 : version > 20) return false;
    if (c.m_nMethod != 0 && c.m_nMethod != 1 && c.m_nMethod != 6 && c.m_nMethod != 8) return false;
    unsigned madeBy = c.m_nVersionMadeBy >> 8;
    SelectedMember& s = g_Extract.m_Slots[g_Extract.m_nSlots++];
    s.m_CentralName.assign(g_Extract.m_pMemberName, g_Extract.m_nNameLength);
    s.m_strName = name;
    s.m_nLocalOffset = c.m_nLocalOffset;
    s.m_nCompressedSize = c.m_nCompressedSize;
    s.m_nUncompressedSize = c.m_nUncompressedSize;
    s.m_nCrc = c.m_nCrc;
    s.m_nHost = madeBy > 16 ? 17 : (int)madeBy;
    s.m_bEncrypted = (c.m_nFlags & 1) != 0;
    s.m_bDescriptor = (c.m_nFlags & 8) != 0;
    s.m_bVolumeLabel = volumeLabel;
    return true;
}

void ParseCentral(const unsigned char* h, HeaderFields& f)
{
    f.m_nVersionMadeBy = Get16(h + 0);
    f.m_nVersionNeeded = Get16(h + 2);
    f.m_nFlags = Get16(h + 4);
    f.m_nMethod = Get16(h + 6);
    f.m_nTime = Get16(h + 8);
    f.m_nDate = Get16(h + 10);
    f.m_nCrc = Get32(h + 12);
    f.m_nCompressedSize = Get32(h + 16);
    f.m_nUncompressedSize = Get32(h + 20);
    f.m_nNameLength = Get16(h + 24);
    f.m_nExtraLength = Get16(h + 26);
    f.m_nCommentLength = Get16(h + 28);
    f.m_nExternalAttributes = Get32(h + 34);
    f.m_nLocalOffset = Get32(h + 38);
}

void ParseLocal(const unsigned char* h, HeaderFields& f)
{
    f = HeaderFields();
    f.m_nVersionNeeded = Get16(h + 0);
    f.m_nFlags = Get16(h + 2);
    f.m_nMethod = Get16(h + 4);
    f.m_nTime = Get16(h + 6);
    f.m_nDate = Get16(h + 8);
    f.m_nCrc = Get32(h + 10);
    f.m_nCompressedSize = Get32(h + 14);
    f.m_nUncompressedSize = Get32(h + 18);
    f.m_nNameLength = Get16(h + 22);
    f.m_nExtraLength = Get16(h + 24);
}

// The member's last-write time: the Unix block's modification time, else the MS-DOS
// time taken as local time. False when neither gives a time.
bool GetMemberFileTime(FILETIME& out)
{
    uint32_t atime = 0, mtime = 0;
    if (FindUnixExtraTimes(g_Extract.m_pExtra, g_Extract.m_nExtraLength, &atime, &mtime)) {
        uint64_t v = (uint64_t)mtime * 10000000ULL + 116444736000000000ULL;
        out.dwLowDateTime = (DWORD)v;
        out.dwHighDateTime = (DWORD)(v >> 32);
        return true;
    }
    FILETIME local;
    if (!DosDateTimeToFileTime(g_Extract.m_Local.m_nDate, g_Extract.m_Local.m_nTime, &local))
        return false;
    if (!LocalFileTimeToFileTime(&local, &out)) out = local;
    return true;
}

FILE* OpenOutputFile(const wchar_t* path)
{
    DWORD attr = GetFileAttributesW(path);
    if (attr != INVALID_FILE_ATTRIBUTES) {
        if (attr & FILE_ATTRIBUTE_DIRECTORY) return nullptr;
        if (attr & FILE_ATTRIBUTE_READONLY) _wchmod(path, _S_IREAD | _S_IWRITE);
        if (_wremove(path) != 0) return nullptr;
    }
    return _wfopen(path, L"wb");
}

void CloseOutputFile(FILE* file, const wchar_t* path)
{
    FILETIME ft;
    bool haveTime = GetMemberFileTime(ft);
    fclose(file);
    if (!haveTime) return;
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

void AddProblem(const SelectedMember& slot, int problem)
{
    // A stop makes every later member look incomplete: that is no damage.
    if (g_bStopExtraction || !g_Extract.m_pProblems) return;
    g_Extract.m_pProblems->push_back(CArchiveProblem{slot.m_strName, problem});
}

enum MemberOutcome { MEMBER_DONE, MEMBER_SKIPPED, MEMBER_WRITE_FAILED };

MemberOutcome ExtractCurrentMember(const SelectedMember& slot)
{
    const HeaderFields& local = g_Extract.m_Local;
    const uint32_t declared = local.m_nUncompressedSize;
    // What the drive cannot hold is not started: a half-written member would only be
    // removed again, and would take the space other programs need meanwhile.
    if (declared > g_Extract.m_nFreeSpace) {
        AddProblem(slot, ARCHIVE_NO_SPACE);
        return MEMBER_SKIPPED;
    }
    const CString& path = g_Extract.m_OutputPath;
    FILE* out = OpenOutputFile(path);
    if (!out) {
        AddProblem(slot, ARCHIVE_NOT_CREATED);
        return MEMBER_SKIPPED;
    }
    // Sizes of 2 GiB and more do not fit the input's counters: such data end early and
    // fail the tests below.
    const uint32_t compressedSize = local.m_nCompressedSize;
    BeginMemberDecoding(out, compressedSize > 0x7FFFFFFFu ? 0x7FFFFFFF : (int32_t)compressedSize, declared);
    int status = 0;
    switch (local.m_nMethod) {
    case 0: status = CopyStoredMember(); break;
    case 8: status = Inflate(); break;
    case 1: status = Unshrink(); break;
    case 6: status = Explode(local.m_nFlags, declared); break;
    default: status = -1; break;
    }
    MemberOutcome outcome = MEMBER_DONE;
    const int failure = g_nWriteFailure;
    if (failure == WRITE_FAILED) {
        fclose(out);
        outcome = MEMBER_WRITE_FAILED;
    } else {
        CloseOutputFile(out, path);
    }
    g_pOutputFile = nullptr;
    // A file that does not hold the member's whole and correct content would be searched
    // as if it did: remove it. A stop makes the writes empty, so its files go too.
    int problem = -1;
    if (failure == WRITE_FAILED) problem = ARCHIVE_WRITE_FAILED;
    else if (failure == WRITE_BEYOND_SIZE) problem = ARCHIVE_BEYOND_SIZE;
    else if (status != 0) problem = ARCHIVE_DAMAGED_DATA;
    else if (g_nOutputCount != declared) problem = ARCHIVE_SIZE_DIFFERS;
    else if (g_nMemberCrc != local.m_nCrc) problem = ARCHIVE_CRC_DIFFERS;
    if (problem >= 0 || g_bStopExtraction) {
        _wremove(path);
        if (problem >= 0) AddProblem(slot, problem);
        if (outcome == MEMBER_DONE) outcome = MEMBER_SKIPPED;
    } else {
        g_Extract.m_nFreeSpace -= declared;
    }
    RestoreInput();
    return outcome;
}

enum MapOutcome { MAP_OK, MAP_SKIP, MAP_UNSAFE };
MapOutcome MapPath(const CString& memberName, bool volumeLabel, const CString& outputFolder, CString& out);

// The steps of one selected member, from its local header; false when a write failed and
// the extraction must end.
bool ExtractSlot(const SelectedMember& slot)
{
    // A second record pointing at a header already decoded would decode it again: one
    // header of a few bytes could otherwise fill the disk many times over.
    if (!g_Extract.m_DecodedHeaders.insert(slot.m_nLocalOffset).second) {
        AddProblem(slot, ARCHIVE_DUPLICATE_HEADER);
        return true;
    }
    unsigned char sig[4];
    unsigned char h[26];
    if (slot.m_nLocalOffset > 0x7FFFFFFFu || SeekArchive((int32_t)slot.m_nLocalOffset) != 0 ||
        ReadArchiveBytes(sig, 4) != 4 || Get32(sig) != kLocalSig || ReadArchiveBytes(h, 26) != 26) {
        AddProblem(slot, ARCHIVE_NO_LOCAL_HEADER);
        return true;
    }
    HeaderFields& local = g_Extract.m_Local;
    ParseLocal(h, local);
    if (local.m_nFlags & 8) {
        local.m_nCrc = slot.m_nCrc;
        local.m_nCompressedSize = slot.m_nCompressedSize;
        local.m_nUncompressedSize = slot.m_nUncompressedSize;
    }
    if (local.m_nNameLength == 0) g_Extract.m_nNameLength = 0;
    if (!ReadHeaderField(local.m_nNameLength, FIELD_NAME)) {
        AddProblem(slot, ARCHIVE_NO_LOCAL_HEADER);
        return true;
    }
    // The selection tested the central name, so the member goes there or nowhere.
    if (slot.m_CentralName.size() != g_Extract.m_nNameLength ||
        memcmp(slot.m_CentralName.data(), g_Extract.m_pMemberName, g_Extract.m_nNameLength) != 0) {
        AddProblem(slot, ARCHIVE_NAME_DIFFERS);
        return true;
    }
    if (local.m_nExtraLength == 0) FreeExtra();
    else if (!ReadHeaderField(local.m_nExtraLength, FIELD_EXTRA)) {
        AddProblem(slot, ARCHIVE_NO_LOCAL_HEADER);
        return true;
    }
    MapOutcome mapped = MapPath(slot.m_strName, slot.m_bVolumeLabel, g_Extract.m_OutputFolder, g_Extract.m_OutputPath);
    if (mapped != MAP_OK) {
        if (mapped == MAP_UNSAFE) AddProblem(slot, ARCHIVE_UNSAFE_NAME);
        return true;
    }
    // No password is ever at hand: encrypted members stay in the archive.
    if ((local.m_nFlags & 1) || slot.m_bEncrypted) return true;
    unsigned m = local.m_nMethod;
    if (m != 0 && m != 1 && m != 6 && m != 8) return true;
    return ExtractCurrentMember(slot) != MEMBER_WRITE_FAILED;
}

void ExtractSelectedMembers()
{
    uint32_t remaining = g_Extract.m_nTotalEntries;
    bool more = true;
    CString name;
    while (more) {
        g_Extract.m_nSlots = 0;
        while (remaining > 0 && g_Extract.m_nSlots < kBatchSlots) {
            unsigned char sig[4], h[42];
            if (ReadArchiveBytes(sig, 4) != 4 || Get32(sig) != kCentralSig ||
                ReadArchiveBytes(h, 42) != 42) {
                more = false;
                break;
            }
            --remaining;
            HeaderFields& c = g_Extract.m_Central;
            ParseCentral(h, c);
            // A record without a name must not be taken under the previous record's name.
            if (c.m_nNameLength == 0) {
                g_Extract.m_pMemberName[0] = 0;
                g_Extract.m_nNameLength = 0;
            }
            if (!ReadHeaderField(c.m_nNameLength, FIELD_NAME) ||
                !ReadHeaderField(c.m_nExtraLength, FIELD_EXTRA) ||
                !ReadHeaderField(c.m_nCommentLength, FIELD_SKIP)) {
                more = false;
                break;
            }
            unsigned host = c.m_nVersionMadeBy >> 8;
            bool volumeLabel = (c.m_nExternalAttributes & 8) &&
                               (host == HOST_MSDOS || host == HOST_ATARI || host == HOST_HPFS ||
                                host == HOST_NTFS);
            DecodeZipName(g_Extract.m_pMemberName, g_Extract.m_nNameLength, c.m_nFlags, name);
            name.Replace(L'/', L'\\');
            if (ArchiveMemberFilter(name) == 1) RecordSelectedMember(volumeLabel, name);
        }
        if (remaining == 0) more = false;
        int32_t next = ArchiveInputPosition();
        for (int i = 0; i < g_Extract.m_nSlots; ++i) {
            PumpMessages();
            // Once stopped, nothing more is written: the rest of the batch stays in the archive.
            if (g_bStopExtraction) break;
            if (!ExtractSlot(g_Extract.m_Slots[i])) return;
        }
        if (SeekArchive(next) != 0) return;
    }
    unsigned char after[4];
    ReadArchiveBytes(after, 4);
}

void ProcessArchive()
{
    struct _stat64 st;
    if (_wstat64(g_pArchiveName, &st) != 0 || (st.st_mode & _S_IFDIR)) return;
    // Positions are 32-bit: a larger archive cannot be read correctly, so it is not read.
    if (st.st_size > 0x7FFFFFFF) return;
    g_Extract.m_nArchiveSize = (int32_t)st.st_size;
    if (OpenArchiveInput() != 0) return;
    int32_t search = g_Extract.m_nArchiveSize < kEndRecordSearch ? g_Extract.m_nArchiveSize : kEndRecordSearch;
    unsigned char sig[4];
    if (FindEndRecord(search) && !(g_Extract.m_nEndRecordPos == 0 && g_Extract.m_nCentralSize == 0) &&
        SeekArchive(g_Extract.m_nCentralOffset) == 0 && ReadArchiveBytes(sig, 4) == 4 &&
        Get32(sig) == kCentralSig && SeekArchive(g_Extract.m_nCentralOffset) == 0)
        ExtractSelectedMembers();
    CloseArchiveInput();
}

inline bool IsDriveSpec(const wchar_t* p)
{
    return ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':';
}

// Whether one path component could lead out of the folder or away from a plain file:
// "..", and what the system reads as "..": dots with trailing dots and spaces; the names
// of devices (CON, NUL, COM1, COM¹, ...), also with an extension.
bool IsUnsafeComponent(const wchar_t* p, size_t n)
{
    size_t dots = 0, k = 0;
    for (; k < n && (p[k] == L'.' || p[k] == L' '); ++k) dots += p[k] == L'.';
    if (k == n && dots >= 2) return true;
    size_t base = 0;
    while (base < n && p[base] != L'.') ++base;
    while (base > 0 && p[base - 1] == L' ') --base;
    if (base < 3 || base > 7) return false;
    wchar_t up[8] = {};
    for (size_t i = 0; i < base; ++i) up[i] = (p[i] >= L'a' && p[i] <= L'z') ? (wchar_t)(p[i] - 32) : p[i];
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* d : kDevices)
        if (wcscmp(up, d) == 0) return true;
    // Windows also takes the superscript digits one to three as port numbers.
    const wchar_t digit = up[3];
    if (base == 4 && (wmemcmp(up, L"COM", 3) == 0 || wmemcmp(up, L"LPT", 3) == 0) &&
        ((digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3))
        return true;
    return false;
}

// The full path of the output path when it lies inside the full output folder.
bool StaysInsideFolder(const CString& path, const CString& folder, CString& full)
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetFullPathNameW(path, MAX_PATH + 1, buffer, nullptr);
    if (n == 0 || n > (DWORD)kMaxPath) return false;
    int len = folder.GetLength();
    if (len == 0 || (int)n <= len || _wcsnicmp(buffer, folder.GetString(), (size_t)len) != 0) return false;
    full = CString(buffer, (int)n);
    return true;
}

MapOutcome MapPath(const CString& memberName, bool volumeLabel, const CString& outputFolder, CString& out)
{
    CString name = memberName;
    name.Replace(L'/', L'\\');
    int len = name.GetLength();
    if (len == 0 || name[len - 1] == L'\\') return MAP_SKIP;  // a folder entry
    if (volumeLabel) return MAP_SKIP;
    const wchar_t* rel = name.GetString();
    while (*rel == L'\\') ++rel;
    if (IsDriveSpec(rel)) return MAP_UNSAFE;
    // A ':' anywhere else names an alternate data stream or a device: never a plain file.
    if (wcschr(rel, L':')) return MAP_UNSAFE;
    for (const wchar_t* c = rel; *c;) {
        const wchar_t* e = wcschr(c, L'\\');
        size_t n = e ? (size_t)(e - c) : wcslen(c);
        if (IsUnsafeComponent(c, n)) return MAP_UNSAFE;
        if (!e) break;
        c = e + 1;
    }

    // The file-name part must hold something besides control characters and a version
    // suffix (";1"); the path keeps the name as stored.
    const wchar_t* file = wcsrchr(rel, L'\\');
    file = file ? file + 1 : rel;
    size_t fileLen = wcslen(file);
    size_t semi = fileLen;
    while (semi > 0 && file[semi - 1] >= L'0' && file[semi - 1] <= L'9') --semi;
    size_t keepEnd = (semi > 0 && file[semi - 1] == L';') ? semi - 1 : fileLen;
    bool any = false;
    for (size_t i = 0; i < keepEnd; ++i)
        if (file[i] >= 32) any = true;
    if (!any) return MAP_SKIP;

    CString path = outputFolder + rel;
    if (path.GetLength() > kMaxPath) path = path.Left(kMaxPath);
    if (outputFolder.GetLength() >= path.GetLength()) return MAP_SKIP;

    // The test of the whole path catches whatever the component tests did not foresee.
    CString full;
    if (!StaysInsideFolder(path, outputFolder, full)) return MAP_UNSAFE;
    out = full;
    CreateFolderForFile(out);
    return MAP_OK;
}

// A folder named after the archive (with "~2", "~3", ... when the name is taken) made
// new below the root: a folder that exists already is a user's, never ours to fill.
bool MakeUniqueFolder(const CString& root, const CString& name, CString& made)
{
    if (!CreateFolderForFile(root + L".")) return false;
    for (int n = 1; n < 10000; ++n) {
        CString candidate = root + name;
        if (n > 1) {
            CString suffix;
            suffix.Format(L"~%d", n);
            candidate += suffix;
        }
        if (CreateDirectoryW(candidate, nullptr)) {
            made = candidate + L"\\";
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// A path that cannot change with the current folder: "X:\..." or "\\server\...".
bool IsFullPath(const CString& path)
{
    if (path.GetLength() >= 3 && path[1] == L':' && path[2] == L'\\' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return true;
    return path.GetLength() >= 3 && path[0] == L'\\' && path[1] == L'\\';
}

}  // namespace

bool MapMemberPath(const CString& memberName, bool volumeLabel, const CString& outputFolder, CString& out)
{
    return MapPath(memberName, volumeLabel, outputFolder, out) == MAP_OK;
}

const wchar_t* ArchiveProblemText(int problem)
{
    switch (problem) {
    case ARCHIVE_NO_LOCAL_HEADER: return L"no local header where the directory points";
    case ARCHIVE_NAME_DIFFERS: return L"the local header names another file";
    case ARCHIVE_DUPLICATE_HEADER: return L"its local header belongs to another member";
    case ARCHIVE_UNSAFE_NAME: return L"the name leads out of the folder or names a device";
    case ARCHIVE_NO_SPACE: return L"larger than the free space on the drive";
    case ARCHIVE_NOT_CREATED: return L"the file could not be created";
    case ARCHIVE_DAMAGED_DATA: return L"damaged data";
    case ARCHIVE_BEYOND_SIZE: return L"the data are longer than the declared size";
    case ARCHIVE_SIZE_DIFFERS: return L"the data are shorter than the declared size";
    case ARCHIVE_CRC_DIFFERS: return L"CRC-32 differs";
    case ARCHIVE_WRITE_FAILED: return L"write error; the rest of the archive was not extracted";
    }
    return L"damaged";
}

CString FormatArchiveProblem(const CString& archivePath, const CArchiveProblem& problem)
{
    return L"ZIP member skipped: " + archivePath + L" | " + problem.m_strMember + L" (" +
           ArchiveProblemText(problem.m_nProblem) + L")";
}

int ArchiveMemberFilter(const char* memberName)
{
    CString name;
    NarrowToWide(memberName ? memberName : "", memberName ? (int)strlen(memberName) : 0, name, TE_ANSI);
    return ArchiveMemberFilter(name);
}

int ArchiveMemberFilter(const CString& memberName)
{
    CString name = memberName;
    name.Replace(L'/', L'\\');
    PumpMessages();
    if (g_bStopExtraction) return 0;
    if (g_pWantedMember) {
        const CString& wanted = *g_pWantedMember;
        if (wanted.GetLength() != name.GetLength()) return 0;
        for (int i = 0; i < name.GetLength(); ++i) {
            wchar_t a = name[i], b = wanted[i];
            if (a >= L'a' && a <= L'z') a = (wchar_t)(a - 32);
            if (b >= L'a' && b <= L'z') b = (wchar_t)(b - 32);
            if (a != b) return 0;
        }
        return 1;
    }
    if (!g_pArchiveMasks) return 1;
    name.Insert(0, L'\\');
    const wchar_t* saved = g_WalkStartFolder;
    g_WalkStartFolder = L"";
    int result = MaskListTakes(g_pArchiveMasks->m_Masks, name) ? 1 : 0;
    g_WalkStartFolder = saved;
    return result;
}

CArchiveExtractor::CArchiveExtractor() = default;

CArchiveExtractor::~CArchiveExtractor()
{
    FreeBuffers();
}

void CArchiveExtractor::ExtractMember(const CString& archivePath, const CString& memberPath)
{
    if (g_Extract.m_bActive) return;
    g_pWantedMember = &memberPath;
    g_pArchiveMasks = nullptr;
    Extract(archivePath);
}

void CArchiveExtractor::ExtractMatching(const CString& archivePath, CFileListBuilder* pMasks)
{
    if (g_Extract.m_bActive) return;
    g_pArchiveMasks = pMasks;
    g_pWantedMember = nullptr;
    Extract(archivePath);
}

namespace {

// The folders this process made for single members, by archive: a viewer or a step
// through the context of an archive's hits asks for its members again and again, and
// each time a new folder would pile up. A folder the process made is its own to reuse.
std::vector<std::pair<CString, CString>> g_MemberFolders;

bool IsOwnFolder(const CString& folder)
{
    DWORD attr = GetFileAttributesW(folder);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool CArchiveExtractor::MakeOutputFolder()
{
    m_strOutputFolder.Empty();
    CString root;
    if (g_pUnzipDir) {
        if (!g_pUnzipDir->IsEmpty() && (*g_pUnzipDir)[g_pUnzipDir->GetLength() - 1] != L'\\')
            *g_pUnzipDir += L'\\';
        root = *g_pUnzipDir;
    }
    // An empty or relative folder would depend on the current folder, which may be the
    // user's own: the temporary folder is the one place that is ours to fill.
    if (!IsFullPath(root)) {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        if (n == 0 || n > MAX_PATH) return false;
        root = CString(temp, (int)n);
    }
    int slash = m_strArchive.ReverseFind(L'\\');
    if (slash < 0) return false;
    CString name = m_strArchive.Mid(slash + 1);
    if (name.IsEmpty()) name = L"zip";
    wchar_t full[MAX_PATH + 1];
    DWORD n = GetFullPathNameW(root, MAX_PATH + 1, full, nullptr);
    if (n == 0 || n > MAX_PATH) return false;
    root = CString(full, (int)n);
    if (root[root.GetLength() - 1] != L'\\') root += L'\\';

    const bool member = g_pWantedMember != nullptr;
    const CString key = root + L"|" + m_strArchive;
    if (member) {
        for (const auto& made : g_MemberFolders) {
            if (made.first.CompareNoCase(key) == 0 && IsOwnFolder(made.second)) {
                m_strOutputFolder = made.second;
                return true;
            }
        }
    }
    if (!MakeUniqueFolder(root, name, m_strOutputFolder)) return false;
    if (member) {
        for (auto& made : g_MemberFolders) {
            if (made.first.CompareNoCase(key) == 0) {
                made.second = m_strOutputFolder;
                return true;
            }
        }
        g_MemberFolders.push_back({key, m_strOutputFolder});
    }
    return true;
}

void CArchiveExtractor::Extract(const CString& archivePath)
{
    g_Extract.m_bActive = true;
    g_bStopExtraction = 0;
    m_strArchive = archivePath;
    m_Problems.clear();
    if (MakeOutputFolder()) {
        g_Extract.m_OutputFolder = m_strOutputFolder;
        g_Extract.m_pProblems = &m_Problems;
        g_Extract.m_DecodedHeaders.clear();
        g_Extract.m_nFreeSpace = g_pfnUnzipFreeSpace ? g_pfnUnzipFreeSpace(m_strOutputFolder) : UINT64_MAX;
        if (PrepareExtraction(archivePath)) ProcessArchive();
    }
    FreeBuffers();
    FreeExtra();
    for (SelectedMember& slot : g_Extract.m_Slots) {
        slot.m_CentralName.clear();
        slot.m_strName.Empty();
    }
    g_Extract.m_pProblems = nullptr;
    g_Extract.m_DecodedHeaders.clear();
    g_bStopExtraction = 1;
    // The wanted path belongs to the caller and is gone once it returns.
    g_pWantedMember = nullptr;
    g_pArchiveMasks = nullptr;
    g_Extract.m_bActive = false;
}

void CArchiveExtractor::GetOutputFolder(CString& out)
{
    if (!m_strOutputFolder.IsEmpty()) out = m_strOutputFolder;
}

bool CArchiveExtractor::RemoveOutputFolder()
{
    if (m_strOutputFolder.IsEmpty()) return true;
    CString folder = m_strOutputFolder.Left(m_strOutputFolder.GetLength() - 1);
    DWORD attr = GetFileAttributesW(folder);
    bool removed = attr == INVALID_FILE_ATTRIBUTES;
    // Replaced by a link since it was made: the link goes, its target stays.
    if (!removed && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) removed = RemoveDirectoryW(folder) || DeleteFileW(folder);
    else if (!removed) removed = DeleteFolderRecursive(folder) == 0;
    // What stayed is still ours: a later call may try again.
    if (removed) m_strOutputFolder.Empty();
    return removed;
}

namespace {

bool AllocLocked(HGLOBAL& handle, SIZE_T size, void*& locked)
{
    handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    locked = handle ? GlobalLock(handle) : nullptr;
    return locked != nullptr;
}

}  // namespace

bool CArchiveExtractor::PrepareExtraction(const CString& archive)
{
    void* p = nullptr;
    const int length = archive.GetLength();
    if (length == 0 || !AllocLocked(m_hArchiveName, ((SIZE_T)length + 5) * sizeof(wchar_t), p)) return false;
    wchar_t* name = (wchar_t*)p;
    wmemcpy(name, archive.GetString(), (size_t)length + 1);
    g_pArchiveName = name;
    DWORD attr = GetFileAttributesW(name);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) {
        wcscat(name, L".zip");
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) return false;
    }
    if (!AllocLocked(m_hInBuffer, ARCHIVE_INPUT_ALLOC, p)) return false;
    g_pInBuffer = (unsigned char*)p;
    if (!AllocLocked(m_hOutBuffer, UNSHRINK_OUTPUT_ALLOC, p)) return false;
    g_pOutBuffer = (unsigned char*)p;
    if (!AllocLocked(m_hMemberName, kMemberNameBufferSize, p)) return false;
    g_Extract.m_pMemberName = (char*)p;
    g_Extract.m_nNameLength = 0;

    g_Extract.m_nSlots = 0;
    g_Extract.m_nEndRecordPos = 0;
    g_Extract.m_nCentralSize = 0;
    g_Extract.m_nCentralOffset = 0;
    g_Extract.m_nTotalEntries = 0;
    g_Extract.m_OutputPath.Empty();
    g_nBufferPos = 0;
    g_nBufferFill = 0;
    g_pReadPtr = g_pInBuffer;
    g_nBytesLeft = 0;
    g_nWriteFailure = 0;
    g_bEndOfData = 0;
    return true;
}

void CArchiveExtractor::FreeBuffers()
{
    if (!m_hOutBuffer && !m_hInBuffer && !m_hArchiveName && !m_hMemberName) return;
    HGLOBAL* handles[] = {&m_hOutBuffer, &m_hInBuffer, &m_hArchiveName, &m_hMemberName};
    for (HGLOBAL* h : handles) {
        if (*h) {
            GlobalUnlock(*h);
            GlobalFree(*h);
            *h = nullptr;
        }
    }
    // The decoders must not find addresses of freed buffers.
    g_pArchiveName = nullptr;
    g_pInBuffer = nullptr;
    g_pOutBuffer = nullptr;
    g_pReadPtr = nullptr;
    g_nBytesLeft = 0;
    g_Extract.m_pMemberName = nullptr;
}
