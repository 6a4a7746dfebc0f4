// CFileData: a snapshot of one file (path, attributes, three times, size and, on request,
// byte sum, CRC-32 and version text), read from a path and applied back to a file; and
// the file sums and version-resource reading it is built on.
#pragma once
#include "framework/LxString.h"
#include <cstdint>
#include <string>

// Which extras ReadExtras takes; all 0 at start. g_VersionTextKind selects the version text
// (see GetFileVersionText).
extern int g_VersionTextKind;
extern int g_ComputeByteSum;
extern int g_ComputeCrc;

class CFileData {
public:
    CFileData();
    // Copies own their strings: a copy never shares the path or the version text.
    CFileData(const CFileData& other);
    CFileData& operator=(const CFileData& other);
    virtual ~CFileData();

    // Fills the version text, the byte sum and the CRC as the three switches select. 0 when
    // no sum was asked for or the sums could not be read; 1 otherwise.
    virtual int ReadExtras();
    // 1 when this file's contents equal the other's (exactly, or with ASCII letters folded),
    // with both snapshots' compare state set to 2; 0 when they differ, cannot be read, or
    // *stop became non-zero. Pumps window messages between blocks.
    virtual int CompareContents(CFileData& other, int* stop, int ignoreCase);
    // Forgets path, sums and version text; attributes, times, size and compare state stay.
    virtual void Clear();

    // 1 when the path names an existing file or folder (snapshot taken); 0 otherwise, with
    // attributes, times and path cleared.
    int ReadFromFile(const wchar_t* path);
    // The same snapshot from the find data of a folder listing that is at hand: no
    // request to the file system.
    void SetFromFindData(const wchar_t* path, const WIN32_FIND_DATAW& fd);
    // The same snapshot from a file the caller has open: attributes, times and size as
    // the handle sees them, without looking the path up again (a run opens each file
    // anyway; a second lookup by name would cost as much as the open). Falls back to
    // ReadFromFile when the handle cannot be asked. 1 when a snapshot was taken.
    int ReadFromHandle(const wchar_t* path, HANDLE file);
    void SetPath(const wchar_t* path);
    // Writes the stored attributes and times to the file at path; 1 on success. A read-only
    // file is made writable before its times are set, a read-only bit is set after them; a
    // last write time of 0 applies the attributes only.
    int ApplyToFile(const wchar_t* path);
    // A copy of length characters of text (-1: all of it); no text when null or empty.
    void SetVersionText(const wchar_t* text, int length = -1);

    const wchar_t* GetPath() const { return m_pszPath; }
    const wchar_t* GetVersionText() const { return m_pszVersionText; }

    // The path in the configured ANSI code page, kept in step with the wide path.
    std::string m_strNarrowPath;
    // 0: not compared; 2: CompareContents found the contents equal.
    int m_nCompareState = 0;
    uint32_t m_dwAttributes = 0;
    // Local times; 0 = not set.
    FILETIME m_ftCreation = {0, 0};
    FILETIME m_ftLastAccess = {0, 0};
    FILETIME m_ftLastWrite = {0, 0};
    int64_t m_nSize = 0;
    // 0 = not computed.
    uint32_t m_dwByteSum = 0;
    uint32_t m_dwCrc = 0;

private:
    void CopyFrom(const CFileData& other);
    void FreePath();
    // UTC times of the file system, stored as local times.
    void SetTimes(const FILETIME& creation, const FILETIME& access, const FILETIME& write);

    wchar_t* m_pszVersionText = nullptr;
    wchar_t* m_pszPath = nullptr;
};

// Reads the whole file in blocks and continues *byteSum (the sum of its bytes modulo 2^32)
// and *crc from the values they hold; either pointer may be null. 1 when the file was read
// to its end, 0 when it is missing or cannot be read.
int ComputeFileSums(const wchar_t* path, uint32_t* byteSum, uint32_t* crc);

// The version text of a file: the first bit set in kind picks 1 the "FileVersion" string,
// 2 "ProductVersion", 4 the fixed file version, 8 the fixed product version ("1,2,3,4").
// 0 when the file has no readable version resource; out is left as it was when no bit is set.
int GetFileVersionText(const wchar_t* path, int kind, CString& out);

// The version resource of one file.
class CFileVersionInfo {
public:
    CFileVersionInfo() = default;
    ~CFileVersionInfo() { Free(); }
    CFileVersionInfo(const CFileVersionInfo&) = delete;
    CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

    // 1 when the resource and its first translation were read.
    int Load(const wchar_t* path);
    // "major,minor,build,revision" of the fixed information; empty when absent.
    CString GetFixedFileVersion() const;
    CString GetFixedProductVersion() const;
    // A string of the "StringFileInfo" block of the translation (0: the loaded one,
    // language id in the high word, code page in the low word); empty when absent.
    CString GetStringValue(const wchar_t* name, uint32_t translation = 0) const;
    void Free();

    uint32_t GetTranslation() const { return m_dwTranslation; }

private:
    CString FormatFixed(bool product) const;

    unsigned char* m_pBlock = nullptr;
    uint32_t m_dwTranslation = 0;
};
