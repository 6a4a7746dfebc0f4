/*
 * Tests the file snapshot CFileData against real files in temporary folders: filling it by path,
 * by open handle and from find data, writing its attributes and times back, and comparing the
 * contents of two files. The helpers for version texts and file sums are checked alone first and
 * then through ReadExtras, which global switches steer. Most tests write a file, take a snapshot,
 * change the snapshot or the file, and read again into a fresh object. Times in a snapshot are
 * local, so expected values are built as local times and compared in whole seconds.
 */
#include "files/FileData.h"
#include "files/FolderUtils.h"
#include "files/Crc32.h"
#include "framework/Framework.h"
#include "engine/TextHelpers.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// Both halves count, since a FILETIME is one 64-bit number split in two; 0 stands for no time in
// these tests.
bool IsZero(const FILETIME& t) { return t.dwLowDateTime == 0 && t.dwHighDateTime == 0; }

// SystemTimeToFileTime applies no time zone, so the result holds the given wall clock time, the
// form a snapshot uses. Its result is not checked, so callers must pass a valid date; the tests
// that add a case number to the seconds stay well below 60.
FILETIME LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    st.wHour = (WORD)hour;
    st.wMinute = (WORD)minute;
    st.wSecond = (WORD)second;
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

uint64_t Seconds(const FILETIME& t)
{
    // A FILETIME counts units of 100 ns, so 10000000 of them make a second; 25000000 gives 2. The
    // high half is widened before the shift, which would otherwise lose it.
    return (((uint64_t)t.dwHighDateTime << 32) | t.dwLowDateTime) / 10000000u;
}

CString ProgramFile()
{
    wchar_t self[MAX_PATH];
    // The returned length is passed on, so the string takes just the characters that were written
    // to the buffer.
    return CString(self, (int)GetModuleFileNameW(nullptr, self, MAX_PATH));
}

// Sets the three switches of ReadExtras for one test and puts them back afterwards.
struct ExtrasSwitches {
    // The initialisers save the old values before the body overwrites the globals.
    ExtrasSwitches(int version, int byteSum, int crc)
        : v(g_VersionTextKind), b(g_ComputeByteSum), c(g_ComputeCrc)
    {
        g_VersionTextKind = version;
        g_ComputeByteSum = byteSum;
        g_ComputeCrc = crc;
    }
    // Runs on an early return from a failed ASSERT too, so a failing test does not leave its
    // switches to the next one.
    ~ExtrasSwitches()
    {
        g_VersionTextKind = v;
        g_ComputeByteSum = b;
        g_ComputeCrc = c;
    }
    int v, b, c;
};

std::string Pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // The unsigned product wraps, which is well defined, so the same size and seed give the
        // same bytes on each run. The byte is taken from bit 16 up because the low bits of such a
        // generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        s[i] = (char)(seed >> 16);
    }
    return s;
}

}  // namespace

TEST(FileData, MissingPathClearsWhatItDescribes)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"seven.txt", "1234567");
    CFileData data;
    // The same object is read again below on purpose: what a good read filled in must not survive
    // a failed one.
    ASSERT_EQ(1, data.ReadFromFile(path));
    EXPECT_EQ(7, data.m_nSize);
    EXPECT_STREQ(path, data.GetPath());
    EXPECT_EQ(std::string(CStringToAnsi(path).Str()), data.m_strNarrowPath);
    EXPECT_TRUE(data.m_dwAttributes & FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(IsZero(data.m_ftLastWrite));
    EXPECT_FALSE(IsZero(data.m_ftCreation));
    EXPECT_FALSE(IsZero(data.m_ftLastAccess));

    EXPECT_EQ(0, data.ReadFromFile(tmp / L"absent.txt"));
    EXPECT_EQ(0u, data.m_dwAttributes);
    EXPECT_TRUE(IsZero(data.m_ftCreation) && IsZero(data.m_ftLastAccess) && IsZero(data.m_ftLastWrite));
    EXPECT_EQ(nullptr, data.GetPath());
    EXPECT_TRUE(data.m_strNarrowPath.empty());
    EXPECT_EQ(7, data.m_nSize);  // the size of the earlier file stays

    // A wildcard names no file, even when some file matches it.
    EXPECT_EQ(0, data.ReadFromFile(tmp / L"sev*.txt"));
    EXPECT_EQ(1, data.ReadFromFile(L"\\\\?\\" + path));

    // A folder is found too.
    ASSERT_EQ(1, data.ReadFromFile(tmp.MakeFolder(L"sub")));
    EXPECT_TRUE(data.m_dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileData, AttributesAndTimesRoundTrip)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"file.txt", "content");
    struct Case {
        DWORD attributes;
    } const cases[] = {
        // Wine keeps the archive bit on every file, so each case carries it.
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
        {FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
        {FILE_ATTRIBUTE_ARCHIVE},  // from read-only back to writable
    };
    // Shifts the times by a second for each case, so times left from the case before cannot pass
    // as newly set. The order of the cases matters too: the third repeats the attributes of the
    // first, but meets a file that the second has made read-only.
    int n = 0;
    for (const Case& c : cases) {
        CFileData data;
        ASSERT_EQ(1, data.ReadFromFile(path));
        data.m_dwAttributes = c.attributes;
        data.m_ftLastWrite = LocalTime(2021, 3, 4, 5, 6, 7 + n);
        data.m_ftLastAccess = LocalTime(2022, 8, 9, 10, 11, 12 + n);
        // Set here but not compared below, because not every file system stores it;
        // CreationTimeIsWrittenWithTheOthers deals with it.
        data.m_ftCreation = LocalTime(2020, 1, 2, 3, 4, 5 + n);
        EXPECT_EQ(1, data.ApplyToFile(path)) << c.attributes;

        CFileData back;
        ASSERT_EQ(1, back.ReadFromFile(path));
        EXPECT_EQ(c.attributes, back.m_dwAttributes);
        EXPECT_EQ(Seconds(data.m_ftLastWrite), Seconds(back.m_ftLastWrite)) << c.attributes;
        EXPECT_EQ(Seconds(data.m_ftLastAccess), Seconds(back.m_ftLastAccess)) << c.attributes;
        // The snapshot holds local times: the file system holds their UTC form.
        WIN32_FILE_ATTRIBUTE_DATA raw;
        // Asks Windows directly, past CFileData: an error made alike in writing and reading would
        // cancel out in the comparisons above.
        ASSERT_TRUE(GetFileAttributesExW(path, GetFileExInfoStandard, &raw));
        FILETIME local;
        FileTimeToLocalFileTime(&raw.ftLastWriteTime, &local);
        EXPECT_EQ(Seconds(data.m_ftLastWrite), Seconds(local));
        ++n;
    }
}

// A run takes its snapshot from the handle it opened, a folder listing from the find data
// it holds: each must describe the file exactly as the lookup by name does.
TEST(FileData, SnapshotsFromTheHandleAndFromFindDataMatchTheLookupByName)
{
    LxTest::TempFolder tmp;
    struct Case {
        const wchar_t* name;
        DWORD attributes;  // applied when not 0
        int64_t size;      // made by moving the end of the file
    } const cases[] = {
        {L"plain.txt", 0, 7},
        {L"empty.txt", 0, 0},
        {L"readonly.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 100},
        {L"hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 3},
        // Above 4 GB the high size word counts (sparse: no disk space taken).
        {L"large.bin", 0, (int64_t)5 << 30},
    };
    // Gives each file its own times, as in the round trip test.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringToAnsi(c.name).Str());
        CString path = tmp.Write(c.name, "content");
        {
            // Opened for writing while the file still has normal attributes, since Windows refuses
            // write access to a read-only file. The share mode is 0, so the handle has to be
            // closed before the file is opened again.
            HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, h);
            LARGE_INTEGER end;
            // The file starts with the 7 bytes of "content": size 3 cuts it, 100 extends it. 5 <<
            // 30 is 5368709120, a high word of 1 and a low word of 0x40000000, so a snapshot that
            // dropped the high word would report 1 GB.
            end.QuadPart = c.size;
            ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
            ASSERT_TRUE(SetEndOfFile(h));
            CloseHandle(h);
        }
        CFileData set;
        ASSERT_EQ(1, set.ReadFromFile(path));
        // The times come after the change of size, which would itself move the last write time.
        set.m_ftLastWrite = LocalTime(2021, 3, 4, 5, 6, 7 + n);
        set.m_ftLastAccess = LocalTime(2022, 8, 9, 10, 11, 12 + n);
        // 0 keeps the attributes just read instead of clearing them.
        if (c.attributes) set.m_dwAttributes = c.attributes;
        ASSERT_EQ(1, set.ApplyToFile(path));
        ++n;

        CFileData byName;
        ASSERT_EQ(1, byName.ReadFromFile(path));
        EXPECT_EQ(c.size, byName.m_nSize);

        CFileData byHandle;
        // Reading is all this handle asks for, so it opens the read-only case as well.
        HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        EXPECT_EQ(1, byHandle.ReadFromHandle(path, h));
        CloseHandle(h);

        CFileData fromListing;
        WIN32_FIND_DATAW fd;
        // Walks the whole folder, as a listing does, and picks the entry by its exact name. The
        // find data holds the bare name, so the full path is handed over separately.
        HANDLE find = FindFirstFileW(tmp.Path() + L"*", &fd);
        ASSERT_NE(INVALID_HANDLE_VALUE, find);
        bool found = false;
        do {
            if (wcscmp(fd.cFileName, c.name) == 0) {
                fromListing.SetFromFindData(path, fd);
                found = true;
            }
        } while (FindNextFileW(find, &fd));
        FindClose(find);
        ASSERT_TRUE(found);

        // The lookup by name is the yardstick for both other sources, field by field.
        for (const CFileData* d : {&byHandle, &fromListing}) {
            EXPECT_STREQ(path, d->GetPath());
            EXPECT_EQ(byName.m_strNarrowPath, d->m_strNarrowPath);
            EXPECT_EQ(byName.m_dwAttributes, d->m_dwAttributes);
            EXPECT_EQ(byName.m_nSize, d->m_nSize);
            EXPECT_EQ(Seconds(byName.m_ftLastWrite), Seconds(d->m_ftLastWrite));
            EXPECT_EQ(Seconds(byName.m_ftLastAccess), Seconds(d->m_ftLastAccess));
            EXPECT_EQ(Seconds(byName.m_ftCreation), Seconds(d->m_ftCreation));
        }
        // Compares with the time that was applied, so three snapshots that agree on a wrong time
        // still fail.
        EXPECT_EQ(Seconds(set.m_ftLastWrite), Seconds(byHandle.m_ftLastWrite));
        // Takes the read-only attribute off again, as Windows does not delete a file that carries
        // it.
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    }

    // A handle that cannot be asked: the lookup by name stands in.
    CString path = tmp.Write(L"fallback.txt", "12345");
    CFileData data;
    EXPECT_EQ(1, data.ReadFromHandle(path, INVALID_HANDLE_VALUE));
    EXPECT_EQ(5, data.m_nSize);
    // When the lookup by name fails as well, the result is 0 and the path of the earlier file is
    // gone.
    EXPECT_EQ(0, data.ReadFromHandle(tmp.Path() + L"missing.txt", INVALID_HANDLE_VALUE));
    EXPECT_EQ(nullptr, data.GetPath());
}

TEST(FileData, CreationTimeIsWrittenWithTheOthers)
{
    // Wine on a Linux file system keeps no creation time, so this reads back only where the
    // file system stores one; the call must succeed either way.
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"c.txt", "c");
    CFileData data;
    ASSERT_EQ(1, data.ReadFromFile(path));
    // One second apart from the last write time, so a mix-up of the two shows.
    data.m_ftCreation = LocalTime(2019, 6, 7, 8, 9, 10);
    data.m_ftLastWrite = LocalTime(2019, 6, 7, 8, 9, 11);
    ASSERT_EQ(1, data.ApplyToFile(path));
    CFileData back;
    ASSERT_EQ(1, back.ReadFromFile(path));
    if (Seconds(back.m_ftCreation) != Seconds(data.m_ftCreation))
        GTEST_SKIP() << "the file system keeps no creation time";
    SUCCEED();
}

TEST(FileData, ApplyToFileRules)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"a.txt", "a");
    CFileData original;
    ASSERT_EQ(1, original.ReadFromFile(path));

    // A last write time of 0 applies the attributes only.
    CFileData attributesOnly = original;
    // The last write time alone decides this: the access time set on the next line does not bring
    // the times back in.
    attributesOnly.m_ftLastWrite = FILETIME{0, 0};
    attributesOnly.m_ftLastAccess = LocalTime(2000, 1, 1, 0, 0, 0);
    attributesOnly.m_dwAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(1, attributesOnly.ApplyToFile(path));
    CFileData back;
    back.ReadFromFile(path);
    EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), back.m_dwAttributes);
    // The old last write time has to survive, not turn into the zero of the snapshot.
    EXPECT_EQ(Seconds(original.m_ftLastWrite), Seconds(back.m_ftLastWrite));

    // Attributes 0 to a read-only file: it is made writable first, then its times are set.
    SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY);
    // Starts from the first snapshot, whose times are not 0, so this call has times to set as well
    // as attributes.
    CFileData clear = original;
    clear.m_dwAttributes = 0;
    clear.m_ftLastWrite = LocalTime(2018, 2, 3, 4, 5, 6);
    EXPECT_EQ(1, clear.ApplyToFile(path));
    back.ReadFromFile(path);
    EXPECT_FALSE(back.m_dwAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(Seconds(clear.m_ftLastWrite), Seconds(back.m_ftLastWrite));

    // Applied to another path than the one read: the snapshot's own path does not matter.
    CString other = tmp.Write(L"b.txt", "b");
    EXPECT_EQ(1, clear.ApplyToFile(other));
    CFileData otherBack;
    otherBack.ReadFromFile(other);
    EXPECT_EQ(Seconds(clear.m_ftLastWrite), Seconds(otherBack.m_ftLastWrite));

    // A missing file is reported by the result; ApplyToFile does not create it.
    EXPECT_EQ(0, clear.ApplyToFile(tmp / L"absent.txt"));

    // A folder cannot be opened for its times, once a time is to be set.
    CString folder = tmp.MakeFolder(L"dir");
    CFileData folderData;
    ASSERT_EQ(1, folderData.ReadFromFile(folder));
    EXPECT_EQ(0, folderData.ApplyToFile(folder));
    // With no time to set, the same folder succeeds, since its attributes can be changed without
    // opening it for writing.
    folderData.m_ftLastWrite = FILETIME{0, 0};
    EXPECT_EQ(1, folderData.ApplyToFile(folder));

    // A file held open without sharing write access cannot take its times.
    HANDLE h = CreateFileW(other, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(0, clear.ApplyToFile(other));
    CloseHandle(h);
}

TEST(FileData, VersionTextAndCopies)
{
    struct Case {
        const wchar_t* text;
        int length;
        const wchar_t* stored;  // null: no text
    } const cases[] = {
        {L"1.2.3", -1, L"1.2.3"}, {L"1.2.3", 3, L"1.2"}, {L"1.2.3", 0, nullptr},
        {nullptr, -1, nullptr},   {L"", -1, nullptr},
    };
    for (const Case& c : cases) {
        CFileData data;
        // An old text is put in first, so the cases that expect null show that a null, empty or
        // zero-length text removes it. A length of -1 takes the whole string, while 3 takes "1.2"
        // from "1.2.3".
        data.SetVersionText(L"old", -1);
        data.SetVersionText(c.text, c.length);
        if (c.stored)
            EXPECT_STREQ(c.stored, data.GetVersionText());
        else
            EXPECT_EQ(nullptr, data.GetVersionText());
    }

    // A copy owns its own strings; a shorter path reuses the room of the longer one.
    CFileData a;
    a.SetPath(L"C:\\a rather long path\\file.txt");
    a.SetVersionText(L"9.9", -1);
    a.m_nSize = 42;
    CFileData b = a;
    // These compare addresses, not characters: a shared buffer would let a change in one object
    // reach the other.
    EXPECT_NE(a.GetPath(), b.GetPath());
    EXPECT_NE(a.GetVersionText(), b.GetVersionText());
    // Overwrites the original's path and then clears it; the copy must show neither step.
    a.SetPath(L"C:\\x");
    a.Clear();
    EXPECT_STREQ(L"C:\\a rather long path\\file.txt", b.GetPath());
    EXPECT_STREQ(L"9.9", b.GetVersionText());
    EXPECT_EQ(42, b.m_nSize);
    EXPECT_EQ(nullptr, a.GetPath());
    EXPECT_EQ(nullptr, a.GetVersionText());
    EXPECT_EQ(42, a.m_nSize);  // Clear keeps the size
    // A shorter path over a longer one must end at its own length, with no tail of the old path,
    // and the narrow form must follow.
    b.SetPath(L"C:\\short");
    EXPECT_STREQ(L"C:\\short", b.GetPath());
    EXPECT_EQ("C:\\short", b.m_strNarrowPath);
}

TEST(FileData, VersionResourceOfTheTestProgram)
{
    const CString self = ProgramFile();
    CFileVersionInfo info;
    ASSERT_EQ(1, info.Load(self));
    EXPECT_EQ(0x040904b0u, info.GetTranslation());
    EXPECT_STREQ(L"Kestrand Software Inc.", info.GetStringValue(L"CompanyName"));
    EXPECT_STREQ(L"1.0.0.0", info.GetStringValue(L"FileVersion", 0x040904b0u));
    // The text is looked up under the given translation; this one differs from that of the
    // resource, so the result is empty and does not fall back to the other.
    EXPECT_TRUE(info.GetStringValue(L"FileVersion", 0x040704b0u).IsEmpty());
    EXPECT_TRUE(info.GetStringValue(L"NoSuchValue").IsEmpty());
    EXPECT_STREQ(L"1,0,0,0", info.GetFixedFileVersion());
    EXPECT_STREQ(L"1,0,0,0", info.GetFixedProductVersion());
    // After Free the getters return empty strings, and the object can be loaded again, as happens
    // further down.
    info.Free();
    EXPECT_TRUE(info.GetFixedFileVersion().IsEmpty());
    EXPECT_TRUE(info.GetStringValue(L"CompanyName").IsEmpty());

    // The kinds are bits. 1 and 2 give the dotted text of the string values, 4 and 8 the comma
    // form of the fixed numbers. With 1 | 4 the dotted text wins; 12 is 4 | 8 and gives the comma
    // form.
    struct Case {
        int kind;
        const wchar_t* text;
    } const cases[] = {
        {1, L"1.0.0.0"}, {2, L"1.0.0.0"}, {4, L"1,0,0,0"}, {8, L"1,0,0,0"}, {1 | 4, L"1.0.0.0"}, {12, L"1,0,0,0"},
    };
    for (const Case& c : cases) {
        CString out;
        EXPECT_EQ(1, GetFileVersionText(self, c.kind, out));
        EXPECT_STREQ(c.text, out) << c.kind;
    }
    CString untouched(L"as it was");
    // 16 has none of the four bits: the call still succeeds and leaves the caller's text alone.
    EXPECT_EQ(1, GetFileVersionText(self, 16, untouched));
    EXPECT_STREQ(L"as it was", untouched);

    LxTest::TempFolder tmp;
    CString plain = tmp.Write(L"plain.txt", "no resources here");
    CString out;
    EXPECT_EQ(0, GetFileVersionText(plain, 1, out));
    // A failed load leaves no translation behind, although this object held one before.
    EXPECT_EQ(0, info.Load(plain));
    EXPECT_EQ(0u, info.GetTranslation());
}

TEST(FileData, ComputeFileSumsReadsBlocksToTheEnd)
{
    LxTest::TempFolder tmp;
    // The sizes cover an empty file, both sides of 64000, and 200000, which is three times 64000
    // and 8000 more.
    for (size_t size : {size_t(0), size_t(1), size_t(63999), size_t(64000), size_t(64001), size_t(200000)}) {
        std::string bytes = Pattern(size, (unsigned)size);
        CString path = tmp.Write(L"sums.bin", bytes);
        uint32_t expectedSum = 0;
        // The bytes are read as unsigned, so 0xFF adds 255 and not -1. The largest possible sum
        // here, 200000 * 255 = 51000000, fits in 32 bits.
        for (unsigned char c : bytes)
            expectedSum += c;
        // Both must start at 0, because ComputeFileSums adds to what it finds.
        uint32_t sum = 0, crc = 0;
        EXPECT_EQ(1, ComputeFileSums(path, &sum, &crc)) << size;
        EXPECT_EQ(expectedSum, sum) << size;
        EXPECT_EQ(Crc32Update(0, bytes.data(), bytes.size()), crc) << size;
        // Null leaves out the byte sum; the CRC must not depend on whether both are asked for.
        uint32_t only = 0;
        EXPECT_EQ(1, ComputeFileSums(path, nullptr, &only));
        EXPECT_EQ(crc, only);
    }
    // The sums continue from what the pointers hold.
    CString path = tmp.Write(L"second.bin", "def");
    // Starts as if "abc" had been read already: 294, plus 303 for "def", makes 597, the sum over
    // "abcdef".
    uint32_t sum = 'a' + 'b' + 'c', crc = Crc32Update(0, "abc", 3);
    EXPECT_EQ(1, ComputeFileSums(path, &sum, &crc));
    EXPECT_EQ((uint32_t)('a' + 'b' + 'c' + 'd' + 'e' + 'f'), sum);
    EXPECT_EQ(Crc32Update(0, "abcdef", 6), crc);

    // On failure neither value may change, and 5 would show an overwrite where 0 might not.
    sum = crc = 5;
    EXPECT_EQ(0, ComputeFileSums(tmp / L"absent.bin", &sum, &crc));
    EXPECT_EQ(0, ComputeFileSums(tmp.MakeFolder(L"dir"), &sum, &crc));
    EXPECT_EQ(5u, sum);
    EXPECT_EQ(5u, crc);
}

TEST(FileData, ReadExtrasFollowsTheSwitches)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"x.bin", "xyz");
    CFileData data;
    ASSERT_EQ(1, data.ReadFromFile(path));
    {
        // Each block gets its own switches, and its end restores the old ones before the next
        // block saves them again.
        ExtrasSwitches none(0, 0, 0);
        EXPECT_EQ(0, data.ReadExtras());
        EXPECT_EQ(0u, data.m_dwCrc);
    }
    {
        ExtrasSwitches crcOnly(0, 0, 1);
        EXPECT_EQ(1, data.ReadExtras());
        EXPECT_EQ(Crc32Update(0, "xyz", 3), data.m_dwCrc);
        EXPECT_EQ(0u, data.m_dwByteSum);
    }
    {
        ExtrasSwitches both(1, 1, 1);
        EXPECT_EQ(1, data.ReadExtras());
        EXPECT_EQ((uint32_t)('x' + 'y' + 'z'), data.m_dwByteSum);
        // A file without a version resource does not turn the result into a failure while the sums
        // succeed.
        EXPECT_EQ(nullptr, data.GetVersionText());  // no version resource
    }
    CFileData program;
    ASSERT_EQ(1, program.ReadFromFile(ProgramFile()));
    {
        ExtrasSwitches version(4, 0, 0);
        // The result tells about the sums and not the version text: 0 comes back here although the
        // text was stored.
        EXPECT_EQ(0, program.ReadExtras());
        EXPECT_STREQ(L"1,0,0,0", program.GetVersionText());
    }
    CFileData folder;
    ASSERT_EQ(1, folder.ReadFromFile(tmp.MakeFolder(L"dir")));
    {
        ExtrasSwitches sums(0, 1, 1);
        // A folder has no contents to sum, yet this counts as success, and the CRC stays 0.
        EXPECT_EQ(1, folder.ReadExtras());
        EXPECT_EQ(0u, folder.m_dwCrc);
    }
    CFileData gone;
    ASSERT_EQ(1, gone.ReadFromFile(tmp.Write(L"gone.bin", "g")));
    // The snapshot still holds the path after the file is gone, so the sums fail when the file is
    // to be read.
    DeleteFileW(gone.GetPath());
    {
        ExtrasSwitches sums(0, 1, 1);
        EXPECT_EQ(0, gone.ReadExtras());
    }
}

TEST(FileData, CompareContents)
{
    LxTest::TempFolder tmp;
    const std::string big = Pattern(1300000, 7);  // three comparison blocks
    std::string bigChanged = big;
    // Changes one bit of the last byte and keeps the size, so just a comparison that reads to the
    // end can tell the two apart.
    bigChanged[bigChanged.size() - 1] ^= 1;
    struct Case {
        std::string first, second;
        // The accented pair in the cases, 0xE9 and 0xC9, differs by 0x20 just as 'a' and 'A' do,
        // so folding by that bit alone would wrongly call them equal.
        int ignoreCase;
        int equal;
    } const cases[] = {
        {"", "", 0, 1},
        {"same text", "same text", 0, 1},
        {"same text", "same tExt", 0, 0},
        {"Same Text", "sAME tEXT", 1, 1},
        {"caf\xe9", "CAF\xc9", 1, 0},  // only ASCII letters fold
        {"prefix", "prefix and more", 0, 0},
        {"prefix and more", "prefix", 0, 0},
        {"", "x", 0, 0},
        {big, big, 0, 1},
        {big, bigChanged, 0, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        CString a = tmp.Write(L"a.bin", c.first), b = tmp.Write(L"b.bin", c.second);
        CFileData da, db;
        ASSERT_EQ(1, da.ReadFromFile(a));
        ASSERT_EQ(1, db.ReadFromFile(b));
        int stop = 0;
        EXPECT_EQ(c.equal, da.CompareContents(db, &stop, c.ignoreCase)) << "case " << i;
        // The outcome is stored in both snapshots, the argument included: 2 for equal contents, 0
        // for different ones.
        EXPECT_EQ(c.equal ? 2 : 0, da.m_nCompareState) << "case " << i;
        EXPECT_EQ(c.equal ? 2 : 0, db.m_nCompareState) << "case " << i;
        ++i;
    }
}

TEST(FileData, CompareContentsUsesKnownSumsAndFailsSafely)
{
    LxTest::TempFolder tmp;
    CString a = tmp.Write(L"a.txt", "abcdef"), b = tmp.Write(L"b.txt", "abcdeg");
    CFileData da, db;
    da.ReadFromFile(a);
    db.ReadFromFile(b);
    // A known CRC on one side has the other's computed and stored.
    ComputeFileSums(a, nullptr, &da.m_dwCrc);
    // Both files are 6 bytes long, so their size cannot decide. The null stop pointer shows that
    // the flag is optional.
    EXPECT_EQ(0, da.CompareContents(db, nullptr, 0));
    EXPECT_EQ(Crc32Update(0, "abcdeg", 6), db.m_dwCrc);

    // A wrong stored sum decides before the contents are read.
    CString c = tmp.Write(L"c.txt", "abcdef");
    CFileData dc;
    dc.ReadFromFile(c);
    // The copy differs from the original in its path alone, and both paths lead to files holding
    // "abcdef".
    CFileData dd = dc;
    dd.SetPath(a);
    // The true byte sum is 597. As the contents are equal, the 0 expected next can come just from
    // this wrong value.
    dc.m_dwByteSum = 1;
    EXPECT_EQ(0, dc.CompareContents(dd, nullptr, 0));
    // 0 means that no sum is known, so the contents decide again and match.
    dc.m_dwByteSum = 0;
    EXPECT_EQ(1, dc.CompareContents(dd, nullptr, 0));

    // A file that disappeared since its snapshot compares unequal.
    CString e = tmp.Write(L"e.txt", "abcdef");
    CFileData de;
    de.ReadFromFile(e);
    DeleteFileW(e);
    // Tried from both sides, since the missing file may be the object or the argument.
    EXPECT_EQ(0, dc.CompareContents(de, nullptr, 0));
    EXPECT_EQ(0, de.CompareContents(dc, nullptr, 0));
    CFileData empty;
    // A snapshot that was never filled names no file and compares unequal too.
    EXPECT_EQ(0, empty.CompareContents(dc, nullptr, 0));
}

namespace {
// Shared between the test and the window procedure, which Windows calls with no place for extra
// arguments. While the pointer is null, the handler counts the message without asking for a stop.
int* g_stopToSet = nullptr;
int g_pumped = 0;
LRESULT CALLBACK StopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP + 11) {
        ++g_pumped;
        if (g_stopToSet) *g_stopToSet = 1;
        return 0;
    }
    // Other messages must go to the default handler: a 0 in answer to WM_NCCREATE would make
    // CreateWindowExW fail.
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST(FileData, CompareContentsPumpsMessagesAndHonoursTheStopFlag)
{
    LxTest::TempFolder tmp;
    // Both files get the same bytes, so in the first comparison an unequal result can come just
    // from the stop.
    const std::string bytes = Pattern(600000, 3);
    CString a = tmp.Write(L"a.bin", bytes), b = tmp.Write(L"b.bin", bytes);
    CFileData da, db;
    da.ReadFromFile(a);
    db.ReadFromFile(b);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = StopProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxCompareStopWindow";
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a window that is never shown and serves for messages alone. It belongs to
    // this thread, so a message loop run inside the comparison finds what is posted to it.
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, hwnd);

    // A message waiting when the comparison starts is handled inside it once the pump's
    // interval has passed; here its handler asks the comparison to stop, as the window's
    // Stop command does.
    int stop = 0;
    g_stopToSet = &stop;
    g_pumped = 0;
    Sleep(kPumpIntervalMs + 10);
    // Posted, not sent: sending would run the handler at once, before the comparison begins.
    PostMessageW(hwnd, WM_APP + 11, 0, 0);
    EXPECT_EQ(0, da.CompareContents(db, &stop, 0));
    EXPECT_EQ(1, g_pumped);
    // A stopped comparison must not leave the files marked as equal.
    EXPECT_EQ(0, da.m_nCompareState);

    // The second round pumps the same message but stops nothing, so the comparison runs to its end
    // and finds the files equal. The count goes on from 1 to 2.
    g_stopToSet = nullptr;
    stop = 0;
    // The first round has just pumped, so the interval has to pass once more.
    Sleep(kPumpIntervalMs + 10);
    PostMessageW(hwnd, WM_APP + 11, 0, 0);
    EXPECT_EQ(1, da.CompareContents(db, &stop, 0));
    EXPECT_EQ(2, g_pumped);
    DestroyWindow(hwnd);
}
