/*
 * Builds small zip archives in memory, damages or varies them, and checks which names
 * ListZipArchive puts in the file list and what it returns. Most tests go through List, which
 * writes the bytes to a temporary folder, runs the listing with masks and a filter, and hands back
 * result and names. Some then look at globals the listing leaves behind, such as the prefix length
 * and the archive comment, so these checks must come before the next listing. The helpers for DOS
 * times and extra fields are also called directly.
 */
#include "files/ZipListing.h"
#include "files/FileListBuilder.h"
#include "engine/SearchOptions.h"
#include "TestSupport.h"
#include "TestZipWriter.h"
#include <gtest/gtest.h>
#include <functional>

using ZipTest::Archive;
using ZipTest::Member;

namespace {

// GetNext moves the list's own read position, so it is set back to 0 first and stands at the end
// afterwards.
std::vector<CString> Names(CFileListBuilder& b)
{
    std::vector<CString> out;
    b.m_Files.m_nPos = 0;
    for (int64_t i = 0; i < b.m_Files.m_nEntries; ++i) {
        CString s;
        b.m_Files.GetNext(s);
        out.push_back(s);
    }
    return out;
}

struct Listed {
    int result;
    std::vector<CString> names;
};

// Each call has its own folder and builder, so only globals carry over from one listing to the
// next. The names are copied out because the builder ends with the call.
Listed List(const std::string& bytes, const wchar_t* masks = L"*.*",
            const CFileFilterRecord* filter = nullptr)
{
    LxTest::TempFolder tmp;
    CString path = tmp.Write(L"a.zip", bytes);
    CFileListBuilder b;
    Listed l;
    l.result = ListZipArchive(&b, path, masks, filter);
    l.names = Names(b);
    return l;
}

// Five members, of which four are listed. The malformed cases address members by index and count
// on these name and data lengths, so a change here shifts where their cuts fall.
Archive Sample()
{
    Archive a;
    a.members.push_back(Member("readme.txt", "hello"));
    a.members.push_back(Member("src/", ""));
    a.members.push_back(Member("src/main.cpp", "int main() { return 0; }\n", 8));
    a.members.push_back(Member("src/util/notes.txt", "notes", 0));
    a.members.push_back(Member("back\\slash\\", "x"));
    return a;
}

// Goes through the machine's time zone, as DOS times in an archive carry no zone. Tests that
// compare with them thus hold wherever they run.
FILETIME LocalToUtc(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME st = {};
    st.wYear = y; st.wMonth = mo; st.wDay = d; st.wHour = h; st.wMinute = mi; st.wSecond = s;
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    LocalFileTimeToFileTime(&local, &utc);
    return utc;
}

// A FILETIME counts units of 100 ns from 1601, so the seconds are scaled and moved from the 1970
// epoch. 1704110402 becomes 133485840020000000, which is then split into its low and high 32 bits.
FILETIME UnixToUtc(uint32_t t)
{
    uint64_t v = (uint64_t)t * 10000000ULL + 116444736000000000ULL;
    return FILETIME{(DWORD)v, (DWORD)(v >> 32)};
}

}  // namespace

TEST(ZipListing, ListsMembersInArchiveOrderWithBackslashes)
{
    Listed l = List(Sample().Build());
    EXPECT_EQ(1, l.result);
    // The folder entry "src/" is left out; a name ending in a backslash is listed.
    std::vector<CString> want = {L"readme.txt", L"src\\main.cpp", L"src\\util\\notes.txt",
                                 L"back\\slash\\"};
    EXPECT_EQ(want, l.names);
}

// Names are UTF-8 when the flag says so, else in the OEM page; a name whose first byte
// is zero is empty and not listed (nor read in front of its buffer).
TEST(ZipListing, NamesAreDecodedAsTheArchiveSays)
{
    Archive a;
    Member utf8("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xE6\x96\x87.txt", "u");  // "папка/文.txt"
    utf8.flags = 0x0800;
    // The vector takes a copy, so the flag has to be set before this line.
    a.members.push_back(utf8);
    a.members.push_back(Member("\x84\x94.txt", "o"));        // "äö" in the OEM page 437
    // The explicit length keeps the zero byte and what follows it; built from the bare literal,
    // the string would be empty.
    a.members.push_back(Member(std::string("\0x.txt", 6), "zero first"));
    a.members.push_back(Member(std::string("\0", 1), "only zero"));
    a.members.push_back(Member("last.txt", "l"));
    Listed l = List(a.Build());
    EXPECT_EQ(1, l.result);
    std::vector<CString> want = {L"\x043F\x0430\x043F\x043A\x0430\\\x6587.txt", L"\x00E4\x00F6.txt", L"last.txt"};
    EXPECT_EQ(want, l.names);
}

TEST(ZipListing, MasksApplyToTheFileNamePart)
{
    Archive a = Sample();
    std::string bytes = a.Build();
    // "~n*" drops notes.txt by its own name although its path begins with "src". "src\*.txt" finds
    // nothing because the folder is not part of what is compared. "main.CPP" shows that case is
    // ignored, and an empty mask string lists nothing but still succeeds.
    struct Case { const wchar_t* masks; std::vector<CString> names; } cases[] = {
        {L"*.txt", {L"readme.txt", L"src\\util\\notes.txt"}},
        {L"*.*;~n*", {L"readme.txt", L"src\\main.cpp", L"back\\slash\\"}},
        {L"src\\*.txt", {}},
        {L"main.CPP", {L"src\\main.cpp"}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        Listed l = List(bytes, c.masks);
        EXPECT_EQ(1, l.result) << c.masks;
        EXPECT_EQ(c.names, l.names) << c.masks;
    }
}

TEST(ZipListing, SelfExtractorPrefixMustBeCountedInTheOffsets)
{
    Archive a = Sample();
    // 3000 bytes and the 10 of "MZ program" make the 3010 expected below.
    a.prefix = std::string(3000, 'P') + "MZ program";
    Listed counted = List(a.Build());
    EXPECT_EQ(1, counted.result);
    EXPECT_EQ(4u, counted.names.size());
    EXPECT_EQ(3010, g_nZipPrefixLength);

    // Same prefix, but the stored offsets now ignore it. They no longer agree with the real
    // positions, and the archive is refused as a whole.
    a.prefixInOffsets = false;
    Listed relative = List(a.Build());
    EXPECT_EQ(0, relative.result);
    EXPECT_TRUE(relative.names.empty());
}

TEST(ZipListing, DataDescriptors)
{
    // A compressed size of 0 in the local header: the descriptor is found where the data
    // end, also when the data hold a descriptor signature of their own.
    Archive a;
    // The signature inside the text is followed by 16 bytes that could pass for the rest of a
    // descriptor, so stopping at the first match would end the member too early.
    Member m("d.txt", std::string("abc PK\x07\x08 0123456789abcdef tail"));
    m.descriptor = true;
    m.zeroLocalSizes = true;
    a.members.push_back(m);
    // Here the local header keeps its sizes, so the end of the data is known and the descriptor
    // only has to be passed over.
    Member n("e.txt", "with sizes");
    n.descriptor = true;
    a.members.push_back(n);
    a.comment = "archive comment";
    Listed l = List(a.Build());
    EXPECT_EQ(1, l.result);
    EXPECT_EQ((std::vector<CString>{L"d.txt", L"e.txt"}), l.names);
    EXPECT_EQ(CByteString("archive comment"), g_ZipListComment);
}

TEST(ZipListing, MalformedArchivesListNothing)
{
    struct Case {
        const char* what;
        std::function<std::string()> make;
        int result;
    };
    // Changes the description before Build, so the archive is written with the altered values. The
    // change is captured by value, since the returned function outlives this call.
    auto built = [](std::function<void(Archive&)> change) {
        return [change]() {
            Archive a = Sample();
            change(a);
            return a.Build();
        };
    };
    // Changes the finished bytes instead. Build has to run first, because the changes use the
    // offsets it leaves in the Archive.
    auto patched = [](std::function<void(std::string&, Archive&)> change) {
        return [change]() {
            Archive a = Sample();
            std::string s = a.Build();
            change(s, a);
            return s;
        };
    };
    // A local header has 30 bytes before the name. In member 3, with an 18-byte name, offset 40
    // falls inside the name and 50 two bytes into the data. The first central record takes 46 + 10
    // bytes, so a cut at 60 leaves it whole and breaks the second. A compressed size of 7 for the
    // five bytes of "hello" leads two bytes into the next header. Only the empty file and the
    // archive without members give 1.
    Case cases[] = {
        {"empty file", [] { return std::string(); }, 1},
        {"no record at all", [] { return std::string("just text, no P-K here: P"); }, 0},
        {"only an empty end record", [] { Archive a; return a.Build(); }, 1},
        {"cut in a local header", patched([](std::string& s, Archive& a) { s.resize(a.localOffsets[1] + 20); }), 0},
        {"cut in a name", patched([](std::string& s, Archive& a) { s.resize(a.localOffsets[3] + 40); }), 0},
        {"cut in the data", patched([](std::string& s, Archive& a) { s.resize(a.localOffsets[3] + 50); }), 0},
        {"cut in the central directory", patched([](std::string& s, Archive& a) { s.resize(a.centralOffset + 60); }), 0},
        {"cut in the end record", patched([](std::string& s, Archive& a) { s.resize(a.endOffset + 10); }), 0},
        {"no end record", patched([](std::string& s, Archive& a) { s.resize(a.endOffset); }), 0},
        {"name length 0", patched([](std::string& s, Archive& a) { ZipTest::Set16(s, a.localOffsets[0] + 26, 0); }), 0},
        {"compressed size too large", patched([](std::string& s, Archive& a) { ZipTest::Set32(s, a.localOffsets[0] + 18, 7); }), 0},
        {"wrong entry count", built([](Archive& a) { a.entriesOverride = 4; }), 0},
        {"wrong central offset", built([](Archive& a) { a.centralOffsetOverride = 12; }), 0},
        {"more central records than local", patched([](std::string& s, Archive& a) {
             // A copy of the first central record in front of the end record.
             std::string first = s.substr(a.centralOffset, 46 + a.members[0].name.size());
             // The end record still states the old count and directory size, while one more record
             // now stands in front of it.
             s.insert(a.endOffset, first);
         }), 0},
        {"fewer central records than local", patched([](std::string& s, Archive& a) {
             // The last match is the last central record; everything from there to the end record
             // goes.
             size_t last = s.rfind(std::string("PK\x01\x02", 4));
             s.erase(last, a.endOffset - last);
         }), 0},
        {"descriptor missing", built([](Archive& a) { a.members[0].flags = 8; }), 0},
        {"descriptor never found", built([](Archive& a) {
             a.members[0].flags = 8;
             // With a size of 0 the end of the data must be searched for, and no descriptor exists
             // to be found.
             a.members[0].compressedSize = 0;
         }), 0},
        {"archive comment cut short", patched([](std::string& s, Archive& a) { ZipTest::Set16(s, a.endOffset + 20, 5); }), 0},
    };
    for (const Case& c : cases) {
        Listed l = List(c.make());
        EXPECT_EQ(c.result, l.result) << c.what;
        // Several cases break only after good members have been read, so names already gathered
        // must be dropped too.
        EXPECT_TRUE(l.names.empty()) << c.what;
        // The listing's internal list has to be empty again after a failure, or its entries would
        // be left over for the next call.
        EXPECT_EQ(nullptr, g_pZipListHead) << c.what;
    }
}

TEST(ZipListing, ArchiveThatCannotBeOpenedListsNothingButSucceeds)
{
    LxTest::TempFolder tmp;
    CFileListBuilder b;
    // An old entry shows that the list is emptied even when the archive does not open. The mask is
    // still parsed, hence the one entry in m_Masks.
    b.m_Files.Append(L"left over");
    EXPECT_EQ(1, ListZipArchive(&b, tmp / L"missing.zip", L"*.*", nullptr));
    EXPECT_EQ(0, b.m_Files.m_nEntries);
    EXPECT_EQ(1, b.m_Masks.GetSize());
}

TEST(ZipListing, FilterByLocalTimeAndUnixBlock)
{
    Archive a;
    Member local("local.txt", "x");       // 2024-01-01 12:00:00 local time
    Member central("central.txt", "y");   // local time 12:00, central says 1990
    a.members.push_back(local);
    a.members.push_back(central);
    Member unix("unix.txt", "z");
    unix.dosDate = 0x1421;                 // 1990-01-01: the block's time wins
    unix.localExtra = unix.centralExtra = ZipTest::UnixExtra(0, 1704110401);  // 2024-01-01 12:00:01 UTC
    a.members.push_back(unix);
    std::string bytes = a.Build();
    // The central record of central.txt carries another date; the local one decides.
    ZipTest::Set16(bytes, a.centralOffset + 46 + 9 + 14, 0x1421);

    CFileFilterRecord f;
    f.m_ftMinDate = LocalToUtc(2024, 1, 1, 11, 59, 0);
    f.m_ftMaxDate = LocalToUtc(2024, 1, 1, 12, 1, 0);
    // unix.txt holds a fixed UTC moment, which would fall inside or outside these local-time
    // limits depending on the machine's zone.
    const wchar_t* dosOnly = L"*.*;~unix.txt";
    EXPECT_EQ((std::vector<CString>{L"local.txt", L"central.txt"}), List(bytes, dosOnly, &f).names);
    // One second past the members' time is enough to lose both.
    f.m_ftMinDate = LocalToUtc(2024, 1, 1, 12, 0, 1);
    EXPECT_TRUE(List(bytes, dosOnly, &f).names.empty());
    // A zero FILETIME means no limit on that side, so only the upper one is tested here.
    f.m_ftMinDate = FILETIME{0, 0};
    f.m_ftMaxDate = LocalToUtc(2024, 1, 1, 11, 59, 59);
    EXPECT_TRUE(List(bytes, dosOnly, &f).names.empty());

    // The block's time is UTC; its odd second counts as the next even one.
    f.m_ftMaxDate = FILETIME{0, 0};
    // The stored 1704110401 counts as 1704110402. It passes a minimum of exactly that value, so
    // the limit is inclusive, and fails one second later.
    f.m_ftMinDate = UnixToUtc(1704110402);
    EXPECT_EQ((std::vector<CString>{L"unix.txt"}), List(bytes, L"unix.txt", &f).names);
    f.m_ftMinDate = UnixToUtc(1704110403);
    EXPECT_TRUE(List(bytes, L"unix.txt", &f).names.empty());
}

TEST(ZipListing, FilterBySizeUnsignedAndReversed)
{
    Archive a;
    a.members.push_back(Member("small.txt", "1234"));
    a.members.push_back(Member("mid.txt", std::string(100, 'm')));
    Member huge("huge.bin", "q");
    // As a signed 32-bit number this would be negative and fall below the minimum of 50.
    huge.uncompressedSize = 0x80000000u;  // 2 GiB, declared only
    a.members.push_back(huge);
    std::string bytes = a.Build();

    CFileFilterRecord f;
    f.m_nMinSize = 50;
    EXPECT_EQ((std::vector<CString>{L"mid.txt", L"huge.bin"}), List(bytes, L"*.*", &f).names);
    f.m_nMinSize = 0;
    f.m_nMaxSize = 1000;
    EXPECT_EQ((std::vector<CString>{L"small.txt", L"mid.txt"}), List(bytes, L"*.*", &f).names);
    // Reversed: what lies inside the range is left out, as in the walk. Attributes are
    // not tested for members.
    f.m_nFilterMode = 1;
    // The range is now 10 to 1000. mid.txt with 100 bytes lies inside and is dropped; 4 bytes and
    // 2 GiB lie outside and stay.
    f.m_nMinSize = 10;
    f.m_nAttrIgnore = 0;
    f.m_nAttrValue = FILE_ATTRIBUTE_READONLY;
    EXPECT_EQ((std::vector<CString>{L"small.txt", L"huge.bin"}), List(bytes, L"*.*", &f).names);
}

TEST(ZipListing, DosTimeHelpers)
{
    // 0x00210000 is month 1 and day 1 with a year field of 0, that is 1980-01-01 at midnight.
    // Years before 1980 and from 2036 on both become this value.
    EXPECT_EQ(0x00210000u, PackDosDateTime(1979, 12, 31, 23, 59, 58));
    EXPECT_EQ(0x00210000u, PackDosDateTime(2036, 1, 1, 0, 0, 0));
    // The year counts from 1980, so 2024 gives 44. Seconds are kept in steps of two and rounded
    // down here: 3 becomes 1.
    EXPECT_EQ((uint32_t)((44u << 25) | (1u << 21) | (1u << 16) | (12u << 11) | 1u),
              PackDosDateTime(2024, 1, 1, 12, 0, 3));
    // Unlike PackDosDateTime, this conversion rounds an odd second up, so ...401 equals ...402 and
    // differs from ...400.
    EXPECT_EQ(UnixTimeToDosDateTime(1704110402), UnixTimeToDosDateTime(1704110401));
    EXPECT_NE(UnixTimeToDosDateTime(1704110402), UnixTimeToDosDateTime(1704110400));
    EXPECT_EQ(0x00210000u, UnixTimeToDosDateTime(86400 * 365 * 3));  // 1973
    uint32_t late = UnixTimeToDosDateTime(2208988800LL);  // 2040
    // The year is in the top seven bits. Late times are held at 2035 here and do not fall back to
    // 1980.
    EXPECT_EQ(2035u, 1980 + (late >> 25));

    // Two blocks that must be stepped over by their stated lengths: one with another id, and one
    // with the right id but only 4 data bytes. The real block comes after them.
    std::string extra;
    ZipTest::Put16(extra, 0x0001);
    ZipTest::Put16(extra, 2);
    extra += "ab";
    ZipTest::Put16(extra, 0x5855);  // too small to count
    ZipTest::Put16(extra, 4);
    extra += "abcd";
    std::string good = extra + ZipTest::UnixExtra(11, 22);
    uint32_t at = 0, mt = 0;
    EXPECT_EQ(1, FindUnixExtraTimes((const unsigned char*)good.data(), (unsigned)good.size(), &at, &mt));
    EXPECT_EQ(11u, at);
    EXPECT_EQ(22u, mt);
    // Without the last block the undersized one is all that is left, and it does not count.
    EXPECT_EQ(0, FindUnixExtraTimes((const unsigned char*)extra.data(), (unsigned)extra.size(), &at, &mt));
    // A block that claims more than the field holds ends the walk.
    std::string cut = ZipTest::UnixExtra(1, 2);
    EXPECT_EQ(0, FindUnixExtraTimes((const unsigned char*)cut.data(), (unsigned)cut.size() - 1, &at, &mt));
}

// A member of 4 GiB or more keeps 0xFFFFFFFF in its 32-bit size fields and gives the
// sizes in a ZIP64 block: the listing skips its data by the real compressed size and
// filters by the real uncompressed size.
TEST(ZipListing, Zip64SizesOfMembersOver4GiB)
{
    // 5 GiB is 0x140000000, written below as low half 0x40000000 and high half 1.
    const uint64_t kHuge = 5ULL << 30;
    std::string zip64;
    ZipTest::Put16(zip64, 0x0001);
    ZipTest::Put16(zip64, 16);
    ZipTest::Put32(zip64, (uint32_t)kHuge);
    ZipTest::Put32(zip64, (uint32_t)(kHuge >> 32));
    ZipTest::Put32(zip64, 1);   // compressed: the one byte stored
    ZipTest::Put32(zip64, 0);
    Archive a;
    a.members.push_back(Member("small.txt", "1234"));
    Member huge("huge.bin", "q");
    huge.uncompressedSize = 0xFFFFFFFFu;
    huge.compressedSize = 0xFFFFFFFFu;
    huge.localExtra = huge.centralExtra = zip64;
    a.members.push_back(huge);
    a.members.push_back(Member("after.txt", "x"));
    const std::string bytes = a.Build();

    // after.txt is found only if the listing moves on by the one stored byte and not by
    // 0xFFFFFFFF.
    EXPECT_EQ((std::vector<CString>{L"small.txt", L"huge.bin", L"after.txt"}), List(bytes).names);
    CFileFilterRecord f;
    f.m_nMinSize = (int64_t)kHuge - 1;
    EXPECT_EQ((std::vector<CString>{L"huge.bin"}), List(bytes, L"*.*", &f).names);
    f.m_nMinSize = 0;
    // Lies between 0xFFFFFFFF (4294967295) and 5 GiB (5368709120). Taken from the 32-bit field,
    // the size would pass this maximum; the real one does not.
    f.m_nMaxSize = 4500000000LL;
    EXPECT_EQ((std::vector<CString>{L"small.txt", L"after.txt"}), List(bytes, L"*.*", &f).names);

    uint64_t u = 0xFFFFFFFFu, c = 77;   // only the fields that are 0xFFFFFFFF are taken
    EXPECT_EQ(1, ApplyZip64Sizes((const unsigned char*)zip64.data(), (unsigned)zip64.size(), &u, &c));
    EXPECT_EQ(kHuge, u);
    // c was not 0xFFFFFFFF, so it keeps 77 although the block also holds a compressed size.
    EXPECT_EQ(77u, c);
    u = c = 0xFFFFFFFFu;   // a block that claims more than the field holds is not read
    // The block states 16 data bytes after its 4-byte head, but only 10 bytes in all are offered.
    EXPECT_EQ(0, ApplyZip64Sizes((const unsigned char*)zip64.data(), 10, &u, &c));
    EXPECT_EQ(0xFFFFFFFFu, u);
}
