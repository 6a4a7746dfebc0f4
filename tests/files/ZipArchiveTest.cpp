/*
 * Builds ZIP archives in memory, writes them to a temporary folder, runs CArchiveExtractor on them
 * and compares the resulting files and problem reports with expected lists. Extractor, filter and
 * tests share globals: g_pUnzipDir names the output root, g_WalkStartFolder is set while masks are
 * parsed, and g_bStopExtraction stands raised after a run. Tests that redirect a global put it
 * back afterwards, and the direct filter test lowers the stop flag first. The order of steps can
 * matter, because an output folder that already exists changes the name the next one gets.
 */
#include "files/ZipArchive.h"
#include "files/FolderUtils.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "files/MaskList.h"
#include "engine/TextHelpers.h"
#include "TestSupport.h"
#include "TestZipWriter.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>

using ZipTest::Archive;
using ZipTest::Member;

namespace {

bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

FILETIME LastWrite(const CString& path)
{
    // Zeroed first, so that a missing file gives time 0 and the comparison fails plainly instead
    // of reading leftover memory.
    WIN32_FILE_ATTRIBUTE_DATA d = {};
    GetFileAttributesExW(path, GetFileExInfoStandard, &d);
    return d.ftLastWriteTime;
}

// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined. The result counts steps of 100 nanoseconds.
int64_t AsInt(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

// Every file below a folder, relative to it, in walk order.
void Collect(const CString& base, const CString& rel, std::vector<CString>& out)
{
    // The pattern is plain concatenation, so base must end in a backslash and rel must be empty or
    // end in one: base "x\" and rel "src\" search for "x\src\*".
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(base + rel + L"*", &fd);
    // A folder that does not exist adds nothing, so an empty result alone does not tell a missing
    // folder from an empty one.
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        CString name(fd.cFileName);
        // Without this the recursion would enter the same folder and its parent again and again.
        if (name == L"." || name == L"..") continue;
        // Folders get no entry of their own. A folder link carries the directory attribute too and
        // is walked through, which is how "link\precious.txt" can turn up in a result.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Collect(base, rel + name + L"\\", out);
        else out.push_back(rel + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(out.begin(), out.end());
}

// Gives a test its own output root below a temporary folder. g_pUnzipDir points at the member
// m_unzip itself, so a test can change the root by assigning m_unzip, and what the extractor does
// to the string can be seen there.
class ZipExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_unzip = m_tmp / L"unzip";
        m_base = m_unzip;
        m_savedUnzip = g_pUnzipDir;
        g_pUnzipDir = &m_unzip;
    }
    // m_unzip dies with the fixture, so the global must stop pointing at it here.
    void TearDown() override { g_pUnzipDir = m_savedUnzip; }

    // By default the archive lies in "in", beside "unzip", so a file that escapes can be looked
    // for next to either.
    CString WriteArchive(const std::string& bytes, const wchar_t* name = L"in\\a.zip")
    {
        return m_tmp.Write(name, bytes);
    }

    // Extracts with the mask list parsed as a walk parses it (folder parts relative to
    // the start folder); the output folder is returned.
    CString Matching(const std::string& bytes, const wchar_t* masks = L"*.*")
    {
        CString path = WriteArchive(bytes);
        CFileListBuilder b;
        CString start = m_tmp.Path();
        // The global borrows start's buffer. It is needed just while the masks are parsed and is
        // cleared before start is destroyed.
        g_WalkStartFolder = start;
        b.ParseMaskList(masks);
        g_WalkStartFolder = nullptr;
        // The extractor is destroyed on return while the caller goes on to read the folder, so its
        // destruction has to leave the files in place.
        CArchiveExtractor x;
        x.ExtractMatching(path, &b);
        CString folder;
        x.GetOutputFolder(folder);
        return folder;
    }

    // A new extractor is made per call, so a folder that is used again by a later call is not
    // remembered in the object.
    CString Member1(const std::string& bytes, const CString& member)
    {
        CString path = WriteArchive(bytes);
        CArchiveExtractor x;
        x.ExtractMember(path, member);
        CString folder;
        x.GetOutputFolder(folder);
        return folder;
    }

    std::vector<CString> Files(const CString& folder)
    {
        std::vector<CString> out;
        Collect(folder, L"", out);
        return out;
    }

    LxTest::TempFolder m_tmp;
    CString m_unzip;   // "Unzip Dir" (gets its backslash from the extractor)
    CString m_base;    // the same without the backslash
    CString* m_savedUnzip = nullptr;
};

// DamagedDirectories addresses these members by index, so their order matters: 0 readme.txt, 1
// src/, 2 notes.txt, 3 main.cpp, 4 empty/, 5 zero.txt.
Archive Sample()
{
    Archive a;
    a.members.push_back(Member("readme.txt", "hello"));
    a.members.push_back(Member("src/", ""));
    a.members.push_back(Member("src/util/notes.txt", "notes"));
    a.members.push_back(Member("src/main.cpp", "int main() {}\n"));
    a.members.push_back(Member("empty/", ""));
    a.members.push_back(Member("zero.txt", ""));
    return a;
}

}  // namespace

TEST_F(ZipExtract, WritesSelectedMembersBelowTheOutputFolder)
{
    CString folder = Matching(Sample().Build());
    EXPECT_EQ(m_base + L"\\a.zip\\", folder);
    EXPECT_EQ(m_base + L"\\", m_unzip);  // "Unzip Dir" got its backslash
    std::vector<CString> want = {L"readme.txt", L"src\\main.cpp", L"src\\util\\notes.txt", L"zero.txt"};
    EXPECT_EQ(want, Files(folder));
    EXPECT_EQ("hello", LxTest::ReadFile(folder + L"src\\..\\readme.txt"));
    EXPECT_EQ("notes", LxTest::ReadFile(folder + L"src\\util\\notes.txt"));
    EXPECT_EQ("", LxTest::ReadFile(folder + L"zero.txt"));
    EXPECT_FALSE(Exists(folder + L"empty"));  // a folder entry alone creates nothing
    // The flag stays raised once a run is over, so a run has to lower it at its start. Otherwise
    // tests that extract several times in a row would get nothing after the first.
    EXPECT_EQ(1, g_bStopExtraction);
    // The mask list was a local of Matching and is gone by now, so a pointer left here would
    // dangle.
    EXPECT_EQ(nullptr, g_pArchiveMasks);
}

TEST_F(ZipExtract, MasksSelectMembers)
{
    std::string bytes = Sample().Build();
    // A leading "~" takes members out again. "src\*\*.*" finds main.cpp directly in src as well as
    // notes.txt one level deeper, while "src\*.*" stays in src itself.
    struct Case { const wchar_t* masks; std::vector<CString> files; } cases[] = {
        {L"*.txt", {L"readme.txt", L"src\\util\\notes.txt", L"zero.txt"}},
        {L"*.*;~*.cpp;~z*", {L"readme.txt", L"src\\util\\notes.txt"}},
        {L"src\\*\\*.*", {L"src\\main.cpp", L"src\\util\\notes.txt"}},
        {L"src\\*.*", {L"src\\main.cpp"}},
        {L"*.doc", {}},
    };
    for (const Case& c : cases) {
        CString folder = Matching(bytes, c.masks);
        EXPECT_EQ(c.files, Files(folder)) << c.masks;
        // Removed so that the next case can have the plain name "a.zip" again instead of a
        // numbered one.
        LxTest::RemoveTree(folder);
    }
}

TEST_F(ZipExtract, OneNamedMemberAsciiCaseFolded)
{
    Archive a;
    a.members.push_back(Member("sub/a.txt", "first"));
    a.members.push_back(Member("sub/b.txt", "other"));
    a.members.push_back(Member("sub/\x84.txt", "umlaut"));       // "ä" in the OEM page
    Member utf8("sub/\xC3\xB6.txt", "utf-8 name");                // "ö", flagged as UTF-8
    utf8.flags = 0x0800;
    a.members.push_back(utf8);
    a.members.push_back(Member("SUB/A.TXT", "second"));  // the same path again: the later copy stays
    std::string bytes = a.Build();

    // Both "sub/a.txt" and "SUB/A.TXT" match once slashes and the letters A-Z are evened out. They
    // lead to one path on a file system that ignores case, hence one file holding "second".
    CString folder = Member1(bytes, L"Sub\\A.TXT");
    EXPECT_EQ(1u, Files(folder).size());
    EXPECT_EQ("second", LxTest::ReadFile(folder + L"sub\\a.txt"));

    // The folder made for the archive's single members is used again while it exists.
    EXPECT_EQ(folder, Member1(bytes, L"Sub\\\x00C4.txt"));  // only A-Z are folded: nothing
    // The count is still 1: Ä (C4) is not folded to ä (E4), so that call added nothing, and the
    // file counted is a.txt from the first call.
    EXPECT_EQ(1u, Files(folder).size());
    // Here ä is given as stored, and just the extension needs folding.
    EXPECT_EQ(folder, Member1(bytes, L"sub\\\x00E4.TXT"));
    EXPECT_EQ("umlaut", LxTest::ReadFile(folder + L"sub\\\x00E4.txt"));
    EXPECT_EQ(folder, Member1(bytes, L"SUB\\\x00F6.txt"));
    EXPECT_EQ("utf-8 name", LxTest::ReadFile(folder + L"sub\\\x00F6.txt"));
    EXPECT_EQ(nullptr, g_pWantedMember);
    LxTest::RemoveTree(folder);
    EXPECT_EQ("second", LxTest::ReadFile(Member1(bytes, L"sub\\a.txt") + L"sub\\a.txt"));  // gone: made anew
}

TEST_F(ZipExtract, MembersThatAreNotExtracted)
{
    Archive a;
    auto add = [&](const char* name, std::function<void(Member&)> change) {
        Member m(name, std::string("data of ") + name);
        change(m);
        a.members.push_back(m);
    };
    add("v10.txt", [](Member& m) { m.versionNeeded = 10; });
    add("v45.txt", [](Member& m) { m.versionNeeded = 45; });
    // The low byte is the version and the high byte the host system. With host 2, 42 is accepted
    // and 43 is not; 45 with host 0 is refused as well.
    add("vms42.txt", [](Member& m) { m.versionNeeded = 0x0200 | 42; });
    add("vms43.txt", [](Member& m) { m.versionNeeded = 0x0200 | 43; });
    add("m9.txt", [](Member& m) { m.method = 9; });
    add("m12.txt", [](Member& m) { m.method = 12; });
    // Flag bit 0 marks encryption. Traditional ZIP encryption puts a 12-byte header before the
    // data, so the raw data here are 12 + 6 bytes.
    add("secret/enc.txt", [](Member& m) { m.flags = 1; m.rawData = std::string(12, 'E') + "cipher"; });
    add("label", [](Member& m) { m.externalAttributes = 8; });
    // Attribute 8 is the DOS volume label bit. The high byte of 0x0314 is 3, for Unix, where the
    // bit does not mean a label; so this member is extracted and "label" is not.
    add("unixlabel", [](Member& m) { m.externalAttributes = 8; m.versionMadeBy = 0x0314; });
    add("ctrl\x01\x02;12", [](Member&) {});
    add("bad/crc.txt", [](Member& m) { m.crc = 0x12345678; });
    CString folder = Matching(a.Build());
    std::vector<CString> want = {L"unixlabel", L"v10.txt", L"vms42.txt"};
    EXPECT_EQ(want, Files(folder));
    // The encrypted member's folder was made before it was found encrypted.
    EXPECT_TRUE(Exists(folder + L"secret"));
    // A member whose data do not give its CRC-32 leaves no file that looks complete.
    EXPECT_FALSE(Exists(folder + L"bad\\crc.txt"));
}

TEST_F(ZipExtract, NamesThatWouldLeaveTheFolderAreSkipped)
{
    const char* names[] = {
        "../up.txt", "..\\up.txt", "a/../../up.txt", "a/../b.txt", "C:\\up.txt", "c:up.txt",
        "sub/.. /up.txt", "sub/.../up.txt", "x.txt:stream", "sub/CON", "nul.txt", "com1",
        "//server/share/up.txt",
    };
    Archive a;
    for (const char* n : names) a.members.push_back(Member(n, "escaped"));
    // Windows takes COM and LPT with a superscript one to three as devices too.
    for (const char* n : {"COM\xC2\xB9", "sub/lpt\xC2\xB3.txt", "Com\xC2\xB2 .log"}) {
        Member m(n, "device");
        // Flag 0x0800 marks the name as UTF-8. Without it the bytes C2 B9 would be read as two OEM
        // characters and the device name would not arise.
        m.flags = 0x0800;
        a.members.push_back(m);
    }
    // C2 B4 decodes to U+00B4, which is not one of the digits B9, B2 and B3 used above, so this
    // must come out as an ordinary file.
    Member notDevice("com\xC2\xB4.txt", "in");  // a superscript four is no port
    notDevice.flags = 0x0800;
    a.members.push_back(notDevice);
    // A leading slash or backslash is dropped and the rest goes below the output folder. Two dots
    // inside a name are not a step to the parent.
    a.members.push_back(Member("\\rooted.txt", "in"));
    a.members.push_back(Member("/abs/y.txt", "in"));
    a.members.push_back(Member("dots..txt", "in"));
    CString folder = Matching(a.Build());
    std::vector<CString> want = {L"abs\\y.txt", L"com\x00B4.txt", L"dots..txt", L"rooted.txt", L"server\\share\\up.txt"};
    EXPECT_EQ(want, Files(folder));
    // Nothing arrived beside the unzip folder or the archive.
    EXPECT_FALSE(Exists(m_tmp / L"up.txt"));
    // "../up.txt" taken literally from "unzip\a.zip\" would land here.
    EXPECT_FALSE(Exists(m_tmp / L"unzip\\up.txt"));
    EXPECT_FALSE(Exists(m_tmp / L"unzip\\b.txt"));
    EXPECT_FALSE(Exists(m_tmp / L"in\\up.txt"));
}

TEST_F(ZipExtract, LongNamesAreSelectedWholeAndCutAt259Characters)
{
    // The name has 5 + 290 + 4 = 299 characters, more than a path of 259 can hold even without the
    // folder before it.
    std::string name = "long/" + std::string(290, 'n') + ".txt";
    Archive a;
    a.members.push_back(Member(name, "long"));
    std::string wanted = name;
    // Index 4 is the slash after "long"; wanted names are given with backslashes.
    wanted[4] = '\\';
    CString folder = Member1(a.Build(), CString(wanted.c_str()));
    CString path = folder + CString(wanted.c_str());
    // 259 is MAX_PATH less the terminator. The cut falls among the n's, so the file on disk has no
    // ".txt". If the name were cut before it is compared, the wanted one would not match.
    EXPECT_EQ("long", LxTest::ReadFile(path.Left(259)));
}

TEST_F(ZipExtract, MemberTimes)
{
    Archive a;
    Member dos("dos.txt", "d");            // 2024-01-01 12:00:00 local time
    Member unix("unix.txt", "u");
    unix.localExtra = ZipTest::UnixExtra(0, 1700000000);
    unix.centralExtra = ZipTest::UnixExtra(0, 1600000000);  // the local block decides
    a.members.push_back(dos);
    a.members.push_back(unix);
    CString folder = Matching(a.Build());

    SYSTEMTIME st = {};
    st.wYear = 2024; st.wMonth = 1; st.wDay = 1; st.wHour = 12;
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    // This function applies the daylight saving rule in force now, not the one of the date
    // converted. The expected value must come from the same conversion, or it could be an hour
    // off.
    LocalFileTimeToFileTime(&local, &utc);
    EXPECT_EQ(AsInt(utc), AsInt(LastWrite(folder + L"dos.txt")));
    // Unix seconds become 100-nanosecond steps since 1601: 17000000000000000 + 116444736000000000
    // = 133444736000000000.
    EXPECT_EQ(1700000000LL * 10000000LL + 116444736000000000LL, AsInt(LastWrite(folder + L"unix.txt")));
}

TEST_F(ZipExtract, AFolderThatExistsIsNeitherSearchedNorRemoved)
{
    // A user's folder that happens to carry the archive's name.
    m_tmp.Write(L"unzip\\a.zip\\keep.txt", "the user's");
    m_tmp.Write(L"unzip\\a.zip~2\\keep.txt", "the user's too");
    Archive a;
    a.members.push_back(Member("keep.txt", "member"));
    a.members.push_back(Member("sub/more.txt", "more"));
    CString path = WriteArchive(a.Build());
    CFileListBuilder b;
    b.ParseMaskList(L"*.*");
    CArchiveExtractor x;
    x.ExtractMatching(path, &b);
    CString folder;
    x.GetOutputFolder(folder);
    // "a.zip" and "a.zip~2" are taken, so the numbering, which starts at 2, goes on to 3.
    EXPECT_EQ(m_base + L"\\a.zip~3\\", folder);
    EXPECT_EQ((std::vector<CString>{L"keep.txt", L"sub\\more.txt"}), Files(folder));
    EXPECT_EQ("member", LxTest::ReadFile(folder + L"keep.txt"));

    // A link inside goes as a link: what it points at stays.
    CString target = m_tmp.MakeFolder(L"elsewhere");
    m_tmp.Write(L"elsewhere\\precious.txt", "precious");
    bool linked = LxTest::MakeFolderLink(folder + L"link", target);
    // If this call succeeds, the expectation below is already a repeated call and must still
    // return true. If it fails because of the link, the link is taken away first and the next call
    // finishes the work.
    if (linked && !x.RemoveOutputFolder()) {
        // Wine cannot remove a Linux link: all else is gone, and the link's target stays.
        EXPECT_EQ((std::vector<CString>{L"link\\precious.txt"}), Files(folder));
        LxTest::RemoveFolderLink(folder + L"link");
    }
    EXPECT_TRUE(x.RemoveOutputFolder());
    EXPECT_FALSE(Exists(folder));
    if (linked) {
        EXPECT_EQ("precious", LxTest::ReadFile(target + L"\\precious.txt"));
    }
    // m_unzip ends in a backslash by now, because the extraction added it.
    EXPECT_EQ("the user's", LxTest::ReadFile(m_unzip + L"a.zip\\keep.txt"));
    EXPECT_EQ("the user's too", LxTest::ReadFile(m_unzip + L"a.zip~2\\keep.txt"));
    // Removed once: a second call has nothing left of its own to remove.
    EXPECT_TRUE(x.RemoveOutputFolder());
    EXPECT_TRUE(Exists(m_unzip + L"a.zip\\keep.txt"));
}

TEST_F(ZipExtract, ArchivePathWithoutExtension)
{
    WriteArchive(Sample().Build(), L"in\\docs.zip");
    CArchiveExtractor x;
    CFileListBuilder b;
    b.ParseMaskList(L"readme.txt");
    // The path is passed without an extension while the file on disk is docs.zip. The archive is
    // found all the same, but the folder is named after the path as passed.
    x.ExtractMatching(m_tmp / L"in\\docs", &b);
    CString folder;
    x.GetOutputFolder(folder);
    EXPECT_EQ(m_base + L"\\docs\\", folder);
    EXPECT_EQ("hello", LxTest::ReadFile(folder + L"readme.txt"));
}

TEST_F(ZipExtract, EmptyOrRelativeUnzipDirMeansTheTemporaryFolder)
{
    CString path = WriteArchive(Sample().Build());
    wchar_t saved[MAX_PATH], temp[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    GetTempPathW(MAX_PATH, temp);
    CString work = m_tmp.MakeFolder(L"work");
    SetCurrentDirectoryW(work);
    for (const wchar_t* unzip : {L"", L"rel\\dir", L"..\\up"}) {
        // Set again in each pass, since an extraction may rewrite the string.
        m_unzip = unzip;
        CArchiveExtractor x;
        x.ExtractMember(path, L"src\\util\\notes.txt");
        CString folder;
        x.GetOutputFolder(folder);
        // Compares just the length of the temporary path, ignoring case; 0 means that the output
        // folder begins with it.
        EXPECT_EQ(0, _wcsnicmp(temp, folder, wcslen(temp))) << unzip << L" " << folder.GetString();
        EXPECT_EQ("notes", LxTest::ReadFile(folder + L"src\\util\\notes.txt")) << unzip;
        EXPECT_TRUE(x.RemoveOutputFolder());
    }
    // Must come before the fixture is destroyed, since Windows does not delete a folder that is
    // still the current one.
    SetCurrentDirectoryW(saved);
    EXPECT_TRUE(Files(work + L"\\").empty());
    EXPECT_FALSE(Exists(m_tmp / L"up"));
}

TEST(ZipOutputFolder, FromUnzipDirAndArchiveName)
{
    CString* saved = g_pUnzipDir;
    LxTest::TempFolder tmp;
    CString root = tmp / L"out";
    // The cases share root and depend on their order: the first creates "manual.zip", so the
    // second gets "manual.zip~2". An archive name without a folder leaves the output string as it
    // was, though the unzip string still gets its backslash. A path that ends in a backslash has
    // no file name and gives "zip".
    struct Case { CString unzip; const wchar_t* archive; const wchar_t* before; CString folder; CString unzipAfter; } cases[] = {
        {root, L"D:\\docs\\manual.zip", L"", root + L"\\manual.zip\\", root + L"\\"},
        {root + L"\\", L"D:\\docs\\manual.zip", L"", root + L"\\manual.zip~2\\", root + L"\\"},
        {root + L"\\new\\deeper", L"D:\\docs\\manual.zip", L"", root + L"\\new\\deeper\\manual.zip\\", root + L"\\new\\deeper\\"},
        {root, L"manual.zip", L"kept", L"kept", root + L"\\"},
        {root, L"D:\\docs\\", L"", root + L"\\zip\\", root + L"\\"},
    };
    for (const Case& c : cases) {
        CString unzip = c.unzip;
        // Points at a local of this pass, so it is set anew in each pass and restored after the
        // loop.
        g_pUnzipDir = &unzip;
        CArchiveExtractor x;
        // Each call makes its folder, also when the archive is missing and nothing comes.
        CFileListBuilder b;
        x.ExtractMatching(c.archive, &b);
        CString out = c.before;
        x.GetOutputFolder(out);
        EXPECT_EQ(c.folder, out) << c.archive;
        EXPECT_EQ(c.unzipAfter, unzip) << c.archive;
    }
    g_pUnzipDir = saved;
}

TEST_F(ZipExtract, EndRecordSearch)
{
    // Pads the first member so that the end record starts at the given distance before a
    // multiple of 8192, then adds a comment.
    auto placed = [](int beforeBoundary, size_t comment) {
        Archive a;
        a.members.push_back(Member("pad.bin", std::string(9000, 'x')));
        a.members.push_back(Member("found.txt", "found"));
        a.comment = std::string(comment, 'c');
        // This first build just measures where the end record falls.
        a.Build();
        // With endOffset between 8192 and 16383 and beforeBoundary 2, target is 16384 - 2 = 16382.
        // beforeBoundary must not exceed the distance to the boundary, or the append below would
        // get a huge wrapped count.
        size_t target = ((a.endOffset / 8192) + 1) * 8192 - beforeBoundary;
        // The pad is stored without compression, so each added byte moves the end record by one.
        a.members[0].data.append(target - a.endOffset, 'y');
        std::string bytes = a.Build();
        EXPECT_EQ(target, a.endOffset);
        return bytes;
    };
    // The record is 22 bytes long. Starting 2 before a boundary splits its 4-byte signature in
    // half; starting 12 before leaves 22 - 12 = 10 bytes in the last block. The false record has 4
    // + 16 = 20 bytes, too few, so the search must go on to the real one. 80000 bytes behind the
    // record exceed the 65535 a comment can have.
    struct Case { const char* what; std::function<std::string()> make; bool found; } cases[] = {
        {"small archive", [] { return Sample().Build(); }, true},
        {"signature across a block boundary", [&] { return placed(2, 0); }, true},
        {"record in a tail of 10 bytes", [&] { return placed(12, 0); }, true},
        {"record across the boundary with a comment", [&] { return placed(1, 30000); }, true},
        {"cut record", [] { std::string s = Sample().Build(); s.pop_back(); return s; }, false},
        {"cut record behind a real one", [] {
             std::string s = Sample().Build();
             return s + std::string("PK\x05\x06", 4) + std::string(16, '\0');
         }, true},
        {"no end record", [] { return std::string(20000, 'z'); }, false},
        {"end record too far from the end", [] { return Sample().Build() + std::string(80000, 'z'); }, false},
        {"empty file", [] { return std::string(); }, false},
    };
    for (const Case& c : cases) {
        // The counter keeps growing across cases, so it is compared with its value before the run.
        int beeps = g_nEndRecordBeeps;
        CString folder = Matching(c.make());
        EXPECT_EQ(c.found, !Files(folder).empty()) << c.what;
        EXPECT_EQ(c.found ? beeps : beeps + 1, g_nEndRecordBeeps) << c.what;
        LxTest::RemoveTree(folder);
    }
}

TEST_F(ZipExtract, DamagedDirectories)
{
    struct Case {
        const char* what;
        std::function<std::string(Archive&)> make;
        std::vector<CString> files;
    };
    auto patched = [](std::function<void(std::string&, Archive&)> change) {
        // change is captured by value, because the returned lambda outlives the parameter.
        return [change](Archive& a) {
            std::string s = a.Build();
            change(s, a);
            return s;
        };
    };
    std::vector<CString> all = {L"readme.txt", L"src\\main.cpp", L"src\\util\\notes.txt", L"zero.txt"};
    // Damage in a central record ends the run there: with the third spoiled, readme.txt is the one
    // file left, as the second entry is the folder src/. A bad local header or offset costs just
    // its own member.
    Case cases[] = {
        {"intact", [](Archive& a) { return a.Build(); }, all},
        {"empty archive", [](Archive&) { Archive e; return e.Build(); }, {}},
        {"central size too large", [](Archive& a) { a.centralSizeOverride = 100000; return a.Build(); }, {}},
        {"central size too small", [](Archive& a) { a.centralSizeOverride = 40; return a.Build(); }, {}},
        {"third central record damaged", patched([](std::string& s, Archive& a) {
             size_t third = a.centralOffset + 2 * 46 + a.members[0].name.size() + a.members[1].name.size();
             s[third] = 'X';
         }), {L"readme.txt"}},
        {"more entries counted than present", [](Archive& a) { a.entriesOverride = 9; return a.Build(); }, all},
        {"fewer entries counted", [](Archive& a) { a.entriesOverride = 1; return a.Build(); }, {L"readme.txt"}},
        {"local header moved", patched([](std::string& s, Archive& a) { s[a.localOffsets[2]] = 'Q'; }),
         {L"readme.txt", L"src\\main.cpp", L"zero.txt"}},
        {"local offset beyond the archive", [](Archive& a) { a.members[0].localOffset = 0x7FFFFFF0; return a.Build(); },
         {L"src\\main.cpp", L"src\\util\\notes.txt", L"zero.txt"}},
        {"stored data cut short", patched([](std::string& s, Archive& a) {
             // The archive ends inside the last member's data; the directory is appended again.
             std::string tail = s.substr(a.centralOffset);
             // A local header has 30 fixed bytes before the name. This keeps 4 of the 14 bytes of
             // main.cpp and drops what followed, zero.txt's header included, so neither file is
             // expected.
             s.resize(a.localOffsets[3] + 30 + a.members[3].name.size() + 4);
             size_t newCentral = s.size();
             s += tail;
             // The end record is the last 22 bytes, as there is no comment, and the directory
             // offset is at byte 16 of it. It must be updated because the directory moved forward.
             ZipTest::Set32(s, s.size() - 22 + 16, (uint32_t)newCentral);
         }), {L"readme.txt", L"src\\util\\notes.txt"}},
        {"self-extractor prefix", [](Archive& a) { a.prefix = std::string(5000, 'M'); return a.Build(); }, all},
    };
    for (const Case& c : cases) {
        // The make functions may change the archive they get, so a case starts from a fresh one.
        Archive a = Sample();
        std::string bytes = c.make(a);
        CString folder = Matching(bytes);
        EXPECT_EQ(c.files, Files(folder)) << c.what;
        LxTest::RemoveTree(folder);
    }
}

TEST_F(ZipExtract, DataDescriptorTakesSizesFromTheCentralRecord)
{
    Archive a;
    Member m("desc.txt", "described later");
    m.descriptor = true;
    m.zeroLocalSizes = true;
    a.members.push_back(m);
    a.members.push_back(Member("after.txt", "after"));
    CString folder = Matching(a.Build());
    EXPECT_EQ("described later", LxTest::ReadFile(folder + L"desc.txt"));
    // This member lies behind the first one's descriptor, so it shows that the extra bytes there
    // do not upset what follows.
    EXPECT_EQ("after", LxTest::ReadFile(folder + L"after.txt"));
}

TEST_F(ZipExtract, ManyMembersInSeveralBatches)
{
    Archive a;
    for (int i = 0; i < 150; ++i) {
        char name[32];
        snprintf(name, sizeof name, "f%03d.txt", i);
        a.members.push_back(Member(name, std::string(name) + std::string((size_t)i * 50, 'x')));
    }
    a.members.push_back(Member("big.bin", std::string(70000, 'b')));
    CString folder = Matching(a.Build(), L"*.*;~f1?5.txt");
    std::vector<CString> files = Files(folder);
    // "?" stands for one character, so the mask takes out f105, f115, f125, f135 and f145 from 150
    // + 1 members.
    EXPECT_EQ(151u - 5u, files.size());
    EXPECT_EQ(std::string("f149.txt") + std::string(149 * 50, 'x'), LxTest::ReadFile(folder + L"f149.txt"));
    EXPECT_EQ(std::string(70000, 'b'), LxTest::ReadFile(folder + L"big.bin"));
    EXPECT_FALSE(Exists(folder + L"f105.txt"));
}

namespace {

// Runs on the test's own thread, when the extraction pumps messages, so the flag changes between
// two steps of its work.
LRESULT CALLBACK StopOnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP || msg == WM_TIMER) {
        g_bStopExtraction = 1;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND StopWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StopOnMessage;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxZipStopTest";
    // The result is not checked: if the test runs twice in one process, the class is already
    // registered and the window can still be created.
    RegisterClassW(&wc);
    return CreateWindowW(L"LxZipStopTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

}  // namespace

TEST_F(ZipExtract, StopLeavesOnlyWholeFiles)
{
    HWND hwnd = StopWindow();
    ASSERT_NE(nullptr, hwnd);
    // Handled by the first message pump of the extraction, as a user's Esc would be (the
    // pump looks at once when its interval has passed).
    Sleep(kPumpIntervalMs + 10);
    // Posted, not sent, so it waits in the queue until the extraction pumps.
    PostMessageW(hwnd, WM_APP, 0, 0);
    CString folder = Matching(Sample().Build());
    EXPECT_TRUE(Files(folder).empty());
    // The stop flag is still raised, so the filter refuses a name that would otherwise pass.
    EXPECT_EQ(0, ArchiveMemberFilter("readme.txt"));

    // A stop at some moment in the middle: whatever file remains holds its whole member.
    Archive a;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        snprintf(name, sizeof name, "m%03d.txt", i);
        a.members.push_back(Member(name, std::string(40000 + i, (char)('a' + i % 26))));
    }
    std::string bytes = a.Build();
    // The 200 members of about 40000 bytes must take longer to extract than these 20 ms, or no
    // file would be missing below.
    SetTimer(hwnd, 1, 20, nullptr);
    folder = Matching(bytes);
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
    std::vector<CString> files = Files(folder);
    EXPECT_LT(files.size(), 200u);
    for (const CString& f : files) {
        // Skips the "m"; "m007.txt" gives 7, and the file must hold 40007 times 'h'.
        int i = _wtoi(f.GetString() + 1);
        EXPECT_EQ(std::string(40000 + i, (char)('a' + i % 26)), LxTest::ReadFile(folder + f)) << f.GetString();
    }
}

TEST(ZipMemberFilter, SelectionRules)
{
    CFileListBuilder b;
    // Parsing ties "docs\*.doc" to this folder, and the pointer can be cleared afterwards. That is
    // why "docs/x.doc" matches but "other/docs/x.doc" does not, while "*.txt" matches at any depth
    // tried.
    g_WalkStartFolder = L"C:\\start\\";
    b.ParseMaskList(L"*.txt;~secret*;docs\\*.doc");
    g_WalkStartFolder = nullptr;
    // An earlier extraction leaves the flag raised, and the filter would then answer 0 for the
    // names below.
    g_bStopExtraction = 0;
    struct Case { const char* name; int masks; int none; } cases[] = {
        {"a.txt", 1, 1},
        {"sub/a.txt", 1, 1},
        {"secret.txt", 0, 1},
        {"docs/x.doc", 1, 1},
        {"other/docs/x.doc", 0, 1},
        {"x.doc", 0, 1},
    };
    for (const Case& c : cases) {
        g_pWantedMember = nullptr;
        g_pArchiveMasks = &b;
        EXPECT_EQ(c.masks, ArchiveMemberFilter(c.name)) << c.name;
        g_pArchiveMasks = nullptr;
        // With neither masks nor a wanted name set, a member passes, even "secret.txt".
        EXPECT_EQ(c.none, ArchiveMemberFilter(c.name)) << c.name;
    }
    CString wanted = L"Docs\\X.DOC";
    g_pWantedMember = &wanted;
    EXPECT_EQ(1, ArchiveMemberFilter("docs/x.doc"));
    // The whole name has to match; a common beginning is not enough.
    EXPECT_EQ(0, ArchiveMemberFilter("docs/x.doc2"));
    EXPECT_EQ(nullptr, g_WalkStartFolder);
    g_pWantedMember = nullptr;
    g_bStopExtraction = 1;
    // The same name passed above without a selection, so the 0 comes from the stop flag.
    EXPECT_EQ(0, ArchiveMemberFilter("a.txt"));
}

TEST_F(ZipExtract, DeflatedMembers)
{
    std::string text;
    // Runs through the 95 printable codes from 32 to 126; as 7 and 95 share no factor, the text
    // repeats after 95 characters.
    for (int i = 0; i < 7000; ++i) text += (char)(' ' + (i * 7) % 95);
    Archive a;
    a.members.push_back(Member("small.txt", "deflated hello", 8));
    // Ten copies make 70000 bytes, more than twice the 32768 that a deflate match can reach back.
    a.members.push_back(Member("big/text.txt", text + text + text + text + text + text + text + text + text + text, 8));
    Member bad("bad.txt", "never whole", 8);
    // The low three bits of 07 are a set last-block bit and the type 3, which deflate reserves.
    bad.rawData = std::string("\x07\x00\x00", 3);  // a block of type 3
    a.members.push_back(bad);
    Member cut("cut.txt", text, 8);
    cut.rawData = ZipTest::DeflateFixed(text).substr(0, 1000);  // ends before its last block
    a.members.push_back(cut);
    a.members.push_back(Member("stored.txt", "after them", 0));
    CString folder = Matching(a.Build());
    // Neither broken member leaves a file, not even the part that could be decoded, and the
    // members after them are still extracted.
    EXPECT_EQ((std::vector<CString>{L"big\\text.txt", L"small.txt", L"stored.txt"}), Files(folder));
    EXPECT_EQ("deflated hello", LxTest::ReadFile(folder + L"small.txt"));
    EXPECT_EQ(text.size() * 10, LxTest::ReadFile(folder + L"big\\text.txt").size());
    EXPECT_EQ(a.members[1].data, LxTest::ReadFile(folder + L"big\\text.txt"));
    EXPECT_EQ("after them", LxTest::ReadFile(folder + L"stored.txt"));
}

namespace {

// Stands in for the free disk space; the initial value lets everything fit.
uint64_t s_freeSpace = UINT64_MAX;
uint64_t TestFreeSpace(const wchar_t*) { return s_freeSpace; }

}  // namespace

TEST_F(ZipExtract, DamagedMembersAreNamedWithWhatWasWrong)
{
    Archive a;
    a.members.push_back(Member("good.txt", "good"));
    Member crc("crc.txt", "wrong sum");
    crc.crc = 0x12345678;
    a.members.push_back(crc);
    Member bad("sub/bad.txt", "never whole", 8);
    bad.rawData = std::string("\x07\x00\x00", 3);  // a block of type 3
    a.members.push_back(bad);
    // Declares 10 bytes and holds 40000: the decoders stop at 10.
    Member stored("bomb-stored.txt", std::string(40000, 's'));
    stored.uncompressedSize = 10;
    a.members.push_back(stored);
    Member deflated("bomb-deflated.txt", std::string(40000, 'd'), 8);
    deflated.uncompressedSize = 10;
    a.members.push_back(deflated);
    Member shorter("short.txt", "declared longer");
    // The data have 15 bytes, so decoding ends before the declared 100.
    shorter.uncompressedSize = 100;
    a.members.push_back(shorter);
    Member renamed("central.txt", "renamed");
    renamed.localName = "..\\local.txt";
    a.members.push_back(renamed);
    a.members.push_back(Member("..\\escape.txt", "escape"));
    a.members.push_back(Member("big.txt", std::string(5000, 'b')));
    a.members.push_back(Member("last.txt", "last"));
    a.Build();
    // A second record pointing at good.txt's header, under another name.
    Member twin("twin.txt", "good");
    // The build above was needed to learn this offset. It stays valid in the next build because
    // twin.txt is added behind the others.
    twin.localOffset = (int64_t)a.localOffsets[0];
    a.members.push_back(twin);

    // The bombs hold 40000 bytes but declare 10, and they are reported for exceeding that size,
    // not for lack of space. big.txt declares its real 5000.
    s_freeSpace = 4096;  // big.txt does not fit; the rest does
    auto saved = g_pfnUnzipFreeSpace;
    g_pfnUnzipFreeSpace = TestFreeSpace;
    CString path = WriteArchive(a.Build());
    CFileListBuilder b;
    b.ParseMaskList(L"*.*");
    CArchiveExtractor x;
    x.ExtractMatching(path, &b);
    g_pfnUnzipFreeSpace = saved;
    CString folder;
    x.GetOutputFolder(folder);

    EXPECT_EQ((std::vector<CString>{L"good.txt", L"last.txt"}), Files(folder));
    EXPECT_EQ("good", LxTest::ReadFile(folder + L"good.txt"));
    // Problems are compared in the order of the directory, so a new member above needs its entry
    // at the matching place. central.txt is reported under its central name, not the local one.
    std::vector<std::pair<CString, int>> want = {
        {L"crc.txt", ARCHIVE_CRC_DIFFERS},          {L"sub\\bad.txt", ARCHIVE_DAMAGED_DATA},
        {L"bomb-stored.txt", ARCHIVE_BEYOND_SIZE},  {L"bomb-deflated.txt", ARCHIVE_BEYOND_SIZE},
        {L"short.txt", ARCHIVE_SIZE_DIFFERS},       {L"central.txt", ARCHIVE_NAME_DIFFERS},
        {L"..\\escape.txt", ARCHIVE_UNSAFE_NAME},   {L"big.txt", ARCHIVE_NO_SPACE},
        {L"twin.txt", ARCHIVE_DUPLICATE_HEADER},
    };
    std::vector<std::pair<CString, int>> got;
    for (const CArchiveProblem& p : x.Problems()) got.push_back({p.m_strMember, p.m_nProblem});
    EXPECT_EQ(want, got);
    EXPECT_FALSE(Exists(m_tmp / L"local.txt"));
    EXPECT_FALSE(Exists(m_unzip + L"local.txt"));
    EXPECT_EQ(L"ZIP member skipped: " + path + L" | crc.txt (CRC-32 differs)",
              FormatArchiveProblem(path, x.Problems()[0]));

    // Members the user stopped are not damage.
    g_bStopExtraction = 1;
    EXPECT_EQ(0, ArchiveMemberFilter(CString(L"a.txt")));
}

namespace {

CString TestDataFolder()
{
    CString out;
    // Widens byte by byte; the cast to unsigned char keeps bytes from 80 up from turning negative.
    for (const char* p = LX_TEST_DATA; *p; ++p) out += (wchar_t)(unsigned char)*p;
    // A leading slash means a Unix path, which Wine shows under drive Z: "/data" becomes
    // "Z:\data".
    if (!out.IsEmpty() && out[0] == L'/') out = L"Z:" + out;
    out.Replace(L'/', L'\\');
    return out + L"\\unicode-zips\\";
}

CString FromUtf8(const std::string& s)
{
    CString out;
    // The length is passed explicitly, so n counts no terminator. An empty string gives n = 0 and
    // an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), &w[0], n);
    return CString(w.c_str(), n);
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Two digits make one byte, "4a6f" gives "Jo". A single digit left at the end is dropped, and
    // an empty string stands for an empty member.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return out;
}

}  // namespace

// Archives made by Debian's zip (UTF-8 bytes, no UTF-8 flag: read in the OEM page, as
// Python reads them) and by Python's zipfile (the flag set), stored and deflated; see
// data/unicode-zips/make.sh. Each extracted file must hold what Python reads.
TEST_F(ZipExtract, ArchivesOfOtherToolsInFoldersNamedOutsideAscii)
{
    std::string manifest = LxTest::ReadFile(TestDataFolder() + L"expected.txt");
    ASSERT_FALSE(manifest.empty());
    // Archive name, then member name, then contents. A manifest line holds these three separated
    // by tabs, with the contents in hex.
    std::map<CString, std::map<CString, std::string>> expected;
    size_t pos = 0;
    while (pos < manifest.size()) {
        size_t end = manifest.find('\n', pos);
        std::string line = manifest.substr(pos, end - pos);
        pos = end == std::string::npos ? manifest.size() : end + 1;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        // Lines without two tabs, such as an empty one, are passed over.
        if (t1 == std::string::npos || t2 == std::string::npos) continue;
        expected[FromUtf8(line.substr(0, t1))][FromUtf8(line.substr(t1 + 1, t2 - t1 - 1))] = FromHex(line.substr(t2 + 1));
    }
    ASSERT_EQ(4u, expected.size());
    // Takes effect at once, because g_pUnzipDir already points at m_unzip.
    m_unzip = m_tmp / L"\x0420\x0430\x0441\x043F\x0430\x043A\x043E\x0432\x043A\x0430 \x89E3\x538B";  // "Распаковка 解压"
    for (const auto& archive : expected) {
        std::string bytes = LxTest::ReadFile(TestDataFolder() + archive.first);
        ASSERT_FALSE(bytes.empty()) << archive.first.GetString();
        // "Архивы 档案\"
        CString path = m_tmp.Write((L"\x0410\x0440\x0445\x0438\x0432\x044B \x6863\x6848\\" + archive.first).GetString(), bytes);
        // The first pass extracts by mask and compares the complete list; the second asks for the
        // members by name.
        for (int byName = 0; byName < 2; ++byName) {
            CArchiveExtractor x;
            std::vector<CString> files;
            if (byName) {
                // One member at a time, by the name a result line shows.
                for (const auto& member : archive.second) {
                    x.ExtractMember(path, member.first);
                    CString folder;
                    x.GetOutputFolder(folder);
                    EXPECT_EQ(member.second, LxTest::ReadFile(folder + member.first)) << member.first.GetString();
                    // Cleared after each member, so a file left from an earlier one cannot satisfy
                    // a later check.
                    EXPECT_TRUE(x.RemoveOutputFolder());
                }
                continue;
            }
            CFileListBuilder b;
            b.ParseMaskList(L"*.*");
            x.ExtractMatching(path, &b);
            CString folder;
            x.GetOutputFolder(folder);
            // Makes sure that the extractor kept the non-ASCII root and did not fall back to the
            // temporary folder.
            ASSERT_EQ(0, _wcsnicmp(m_unzip.GetString(), folder.GetString(), (size_t)m_unzip.GetLength()));
            std::vector<CString> want;
            for (const auto& member : archive.second) {
                want.push_back(member.first);
                EXPECT_EQ(member.second, LxTest::ReadFile(folder + member.first)) << member.first.GetString();
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(want, Files(folder)) << archive.first.GetString();
            EXPECT_TRUE(x.Problems().empty());
            EXPECT_TRUE(x.RemoveOutputFolder());
            EXPECT_FALSE(Exists(folder));
        }
    }
}
