// Listing the members of a ZIP or JAR archive without extracting them (the list-files
// mode): the archive is read from its first byte, local header by local header, and
// the central directory and end record must agree with what was read; the names that
// pass the member masks and the date and size bounds of the filter go into a file list.
#pragma once
#include "framework/Framework.h"
#include <cstdint>
#include <cstdio>

class CFileListBuilder;
class CFileFilterRecord;

// One local header of the archive being listed, in archive order.
struct CZipListEntry {
    char* m_pszName = nullptr;          // owned, NUL-terminated, as stored
    uint32_t m_nDosDateTime = 0;        // MS-DOS time (low half) and date (high half)
    // 64-bit: a member of 4 GiB or more gives its sizes in the ZIP64 extra block.
    uint64_t m_nUncompressedSize = 0;
    unsigned char* m_pLocalExtra = nullptr;    // owned; null when empty
    unsigned int m_nLocalExtraLength = 0;
    // The central record's extra field; the same block as m_pLocalExtra when both are
    // equal byte for byte (then not owned separately).
    unsigned char* m_pCentralExtra = nullptr;
    unsigned int m_nCentralExtraLength = 0;
    // The other header fields, read for the checks of the central directory.
    uint16_t m_nVersionNeeded = 0;
    uint16_t m_nFlags = 0;
    uint16_t m_nMethod = 0;
    uint32_t m_nCrc = 0;
    uint64_t m_nCompressedSize = 0;
    uint16_t m_nNameLength = 0;
    uint16_t m_nVersionMadeBy = 0;
    uint32_t m_nExternalAttributes = 0;
    uint32_t m_nLocalHeaderOffset = 0;
    CZipListEntry* m_pNext = nullptr;
};

// The records of the last ReadZipDirectory: one listing at a time.
extern CZipListEntry* g_pZipListHead;
extern int g_nZipLocalHeaders;          // local headers read
extern long g_nZipPrefixLength;         // bytes in front of the first record
extern CByteString g_ZipListComment;    // the archive comment of the last listing

// Lists the archive's members into the builder's file list (emptied first) as stored
// paths with '\' separators. The member mask list is parsed into the builder's masks; a
// filter (may be null) excludes members by date and size. 0 when the archive opened but
// its records are not in order (nothing listed, masks untouched); 1 otherwise, also
// when the archive cannot be opened.
int ListZipArchive(CFileListBuilder* pBuilder, const CString& archivePath,
                   const CString& memberMasks, const CFileFilterRecord* pFilter);

// A stored member name as text: UTF-8 when bit 11 of the general purpose flags is set,
// else the OEM code page (what ZIP tools write without that flag); the name ends at its
// first zero byte. '/' separators are kept.
void DecodeZipName(const char* bytes, size_t length, uint16_t flags, CString& out);

// Reads the open archive's records into g_pZipListHead. 1 when the list is complete,
// 0 on any failure (the list is then empty).
int ReadZipDirectory(FILE* archive);
// Frees g_pZipListHead and its entries.
void FreeZipList();

// The first extra-field block 0x5855 of at least 8 data bytes gives the access and the
// modification time (seconds since 1970 UTC): 1 when found, else 0.
int FindUnixExtraTimes(const unsigned char* extra, unsigned int length, uint32_t* pAccessTime,
                       uint32_t* pModifyTime);
// Seconds since 1970 UTC as an MS-DOS date and time in local time: an odd second becomes
// the next even one, years after 2035 become 2035, years before 1980 give 1980-01-01.
uint32_t UnixTimeToDosDateTime(int64_t seconds);
// The ZIP64 extra block (tag 0x0001) holds, in this order, the 64-bit uncompressed and
// compressed sizes whose 32-bit header fields are 0xFFFFFFFF. Replaces those of the two
// sizes that the block gives; 1 when a block was found, else 0 (sizes unchanged).
int ApplyZip64Sizes(const unsigned char* extra, unsigned int length, uint64_t* pUncompressed,
                    uint64_t* pCompressed);
// MS-DOS date (high half) and time (low half); a year outside 1980 to 2035 gives
// 1980-01-01 00:00:00.
uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);
