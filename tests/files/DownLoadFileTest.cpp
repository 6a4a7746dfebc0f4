#include "files/DownLoadFile.h"
#include "framework/Framework.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <set>

using LxTest::ReadFile;
using LxTest::TempFolder;

namespace {

const unsigned int kSearched = 0x8040, kTempOutput = 0x9002, kReport = 0x9011, kReportAppend = 0x8011,
                   kUndoBatch = 0x9001;

std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = (char)(i * 131 + i / 977);
    return s;
}

// The names in a folder, so that a failed copy can be seen to leave nothing behind.
std::set<std::wstring> Names(const TempFolder& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(folder.Path() + L"*", &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring n = fd.cFileName;
            if (n != L"." && n != L"..")
                names.insert(n);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return names;
}

}  // namespace

TEST(DownLoadFile, OpenFlagsAreTheFrameworkNumbers)
{
    EXPECT_EQ(kSearched, (unsigned)(CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary));
    EXPECT_EQ(kTempOutput, (unsigned)(CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    EXPECT_EQ(kReport, (unsigned)(CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary));
    EXPECT_EQ(kReportAppend, (unsigned)(CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary));
    EXPECT_EQ(kUndoBatch, (unsigned)(CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));

    TempFolder dir;
    try {
        CDownLoadFile missing(dir / L"none.txt", kSearched);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
    }

    // The report appends after what is there, and holds the file to itself.
    CString report = dir.Write(L"report.txt", "old");
    {
        CDownLoadFile f(report, kReportAppend);
        f.SeekToEnd();
        f.Write("+new", 4);
        EXPECT_THROW(CDownLoadFile(report, kSearched), CFileException);
    }
    EXPECT_EQ("old+new", ReadFile(report));
    {
        CDownLoadFile f(report, kReport);
        EXPECT_EQ(0u, f.GetLength());
    }
}

TEST(DownLoadFile, CopyToCopiesTheWholeFileFromItsStart)
{
    // Around the copy buffer's size, where a block loop goes wrong.
    const size_t sizes[] = {0, 1, CDownLoadFile::kCopyBufferSize - 1, CDownLoadFile::kCopyBufferSize,
                            CDownLoadFile::kCopyBufferSize + 1, 3 * CDownLoadFile::kCopyBufferSize + 17};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        TempFolder dir;
        std::string data = Pattern(size);
        CString source = dir.Write(L"source.bin", data);
        // An existing, longer target is replaced, not written over in part.
        CString target = dir.Write(L"target.bin", std::string(size + 5000, 'x'));
        CDownLoadFile f(source, kSearched);
        f.Seek((int64_t)(size / 2), CFile::begin);
        f.CopyTo(target);
        EXPECT_TRUE(f.IsOpen());
        EXPECT_EQ((uint64_t)size, f.GetPosition());
        EXPECT_TRUE(ReadFile(target) == data);
        EXPECT_EQ(2u, Names(dir).size());
    }
}

TEST(DownLoadFile, AFailedCopyLeavesTheTargetAsItWas)
{
    TempFolder dir;
    CString source = dir.Write(L"source.bin", Pattern(5000));
    CString target = dir.Write(L"target.txt", "keep me");

    // A read-only target.
    SetFileAttributesW(target, FILE_ATTRIBUTE_READONLY);
    {
        CDownLoadFile f(source, kSearched);
        try {
            f.CopyTo(target);
            FAIL() << "copied over a read-only file";
        } catch (const CFileException& e) {
            EXPECT_EQ(CFileException::accessDenied, e.m_cause);
            EXPECT_EQ(target, e.m_strFileName);
        }
        EXPECT_TRUE(f.IsOpen());
    }
    SetFileAttributesW(target, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("keep me", ReadFile(target));

    // A read that fails in the middle of the copy (the source is open for writing only):
    // the target keeps its old content instead of being cut short.
    {
        CDownLoadFile f(source, CFile::modeWrite | CFile::typeBinary);
        EXPECT_THROW(f.CopyTo(target), CFileException);
    }
    EXPECT_EQ("keep me", ReadFile(target));

    // A target in a folder that does not exist.
    {
        CDownLoadFile f(source, kSearched);
        try {
            f.CopyTo(dir / L"missing\\target.bin");
            FAIL() << "copied into a missing folder";
        } catch (const CFileException& e) {
            EXPECT_EQ(CFileException::badPath, e.m_cause);
        }
    }
    // Nothing was left behind by the failed copies.
    EXPECT_EQ((std::set<std::wstring>{L"source.bin", L"target.txt"}), Names(dir));
}

TEST(DownLoadFile, CopyOrMoveOntoItselfIsRefusedAndKeepsTheFile)
{
    TempFolder dir;
    std::string data = Pattern(1000);
    CString source = dir.Write(L"source.bin", data);
    {
        CDownLoadFile f(source, kSearched);
        EXPECT_THROW(f.CopyTo(source), CFileException);
        EXPECT_THROW(f.MoveTo(source), CFileException);
        EXPECT_TRUE(f.IsOpen());
    }
    EXPECT_TRUE(ReadFile(source) == data);
}

TEST(DownLoadFile, MoveToPutsTheWholeContentInPlaceAndRemovesTheFile)
{
    TempFolder dir;
    std::string data = Pattern(CDownLoadFile::kCopyBufferSize + 1);
    CString saved = dir / L"saved.tmp";
    CString viewed = dir.Write(L"viewed.txt", "old text");
    CDownLoadFile f(saved, kTempOutput);
    f.Write(data.data(), (unsigned)data.size());
    f.MoveTo(viewed);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(LxFileExists(saved));
    EXPECT_TRUE(ReadFile(viewed) == data);

    // A failed move keeps its file open and in place.
    CDownLoadFile g(viewed, kSearched);
    EXPECT_THROW(g.MoveTo(dir / L"missing\\x.txt"), CFileException);
    EXPECT_TRUE(g.IsOpen());
    EXPECT_TRUE(LxFileExists(viewed));
}

TEST(DownLoadFile, CloseAndRemoveNeverFails)
{
    TempFolder dir;
    CString temp = dir.Write(L"LX1.tmp", "abc");
    {
        CDownLoadFile f(temp, kTempOutput);
        f.CloseAndRemove();
        EXPECT_FALSE(f.IsOpen());
        EXPECT_FALSE(LxFileExists(temp));
        f.CloseAndRemove();   // closed already: nothing to do
    }

    // Held open elsewhere without leave to delete: the file is closed and stays on disk.
    CString held = dir.Write(L"held.txt", "abc");
    HANDLE other = CreateFileW(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    {
        CDownLoadFile f(held, kSearched);
        EXPECT_NO_THROW(f.CloseAndRemove());
        EXPECT_FALSE(f.IsOpen());
    }
    CloseHandle(other);
    EXPECT_EQ("abc", ReadFile(held));
}

// Kept in memory, the file reads, seeks, measures and copies as if written to the disk;
// past its limit the kept bytes go to the disk, and cut to nothing it is kept again.
TEST(DownLoadFile, KeptInMemoryUntilItsLimit)
{
    TempFolder dir;
    const CString name = dir / L"pass.tmp";
    CDownLoadFile f(name, kTempOutput);
    f.KeepInMemory(64);
    const std::string first = Pattern(40);
    f.Write(first.data(), (unsigned)first.size());
    EXPECT_EQ(40u, f.GetLength());
    EXPECT_EQ("", ReadFile(name)) << "written to the disk within the limit";
    f.Seek(-10, CFile::current);
    f.Write("0123456789AB", 12);   // over the last ten, two more
    EXPECT_EQ(42u, f.GetLength());
    f.SeekToBegin();
    char got[100] = {};
    EXPECT_EQ(42u, f.Read(got, sizeof got));
    EXPECT_EQ(first.substr(0, 30) + "0123456789AB", std::string(got, 42));
    EXPECT_EQ(0u, f.Read(got, sizeof got));
    // A read at an offset leaves the position where it was, in memory and on the disk.
    EXPECT_EQ(6u, f.ReadAt(36, got, 10));
    EXPECT_EQ("6789AB", std::string(got, 6));
    EXPECT_EQ(42u, f.GetPosition());

    const CString copy = dir / L"copy.txt";
    f.CopyTo(copy);
    EXPECT_EQ(first.substr(0, 30) + "0123456789AB", ReadFile(copy));

    // Past the limit: on the disk, and on from the same place.
    const std::string more = Pattern(50);
    f.Write(more.data(), (unsigned)more.size());
    const std::string whole = first.substr(0, 30) + "0123456789AB" + more;
    EXPECT_EQ(whole.size(), f.GetLength());
    f.SeekToBegin();
    std::string back(200, '\0');
    back.resize(f.Read(&back[0], 200));
    EXPECT_EQ(whole, back);
    f.Flush();
    EXPECT_EQ(whole, ReadFile(name));
    f.Seek(5, CFile::begin);
    EXPECT_EQ(12u, f.ReadAt(30, got, 12));
    EXPECT_EQ("0123456789AB", std::string(got, 12));
    EXPECT_EQ(5u, f.GetPosition());

    // Cut to nothing, it is kept in memory again; what the disk still holds is never read.
    f.SetLength(0);
    f.SeekToBegin();
    f.Write("new", 3);
    f.SeekToBegin();
    EXPECT_EQ(3u, f.Read(got, sizeof got));
    EXPECT_EQ("new", std::string(got, 3));
    EXPECT_EQ(3u, f.GetLength());
    EXPECT_THROW(f.Seek(-1, CFile::begin), CFileException);
}
