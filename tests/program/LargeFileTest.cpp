// A sparse file of more than 4 GiB with hits past 2^31 and 2^32 bytes, searched and
// replaced by the built program: line numbers, offsets and the replaced bytes.
#include "framework/Framework.h"
#include "TestSupport.h"
#include "ProgramRunner.h"
#include <gtest/gtest.h>
#include <winioctl.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const int64_t k2GiB = 1LL << 31;
const int64_t k4GiB = 1LL << 32;

// A sparse file of the given size holding the pieces at their offsets, zeros elsewhere.
// False when the system cannot make it sparse (it would take the whole size on disk).
bool WriteSparse(const CString& path, int64_t size, const std::vector<std::pair<int64_t, std::string>>& pieces)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD ignored = 0;
    bool ok = DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr) != 0;
    for (const auto& piece : pieces) {
        LARGE_INTEGER at;
        at.QuadPart = piece.first;
        DWORD written = 0;
        ok = ok && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
             WriteFile(h, piece.second.data(), (DWORD)piece.second.size(), &written, nullptr);
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    ok = ok && SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

std::string ReadAt(const CString& path, int64_t offset, int count)
{
    std::string out((size_t)count, '\0');
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    LARGE_INTEGER at;
    at.QuadPart = offset;
    DWORD got = 0;
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !ReadFile(h, &out[0], (DWORD)count, &got, nullptr)) got = 0;
    CloseHandle(h);
    out.resize(got);
    return out;
}

TEST(LargeFiles, HitsPast2And4GiBInTextAndBinaryFiles)
{
    LxTest::TempFolder data, work;
    ULARGE_INTEGER freeBytes = {};
    // A replace writes the whole file twice (the pass's output, then the file itself).
    if (!GetDiskFreeSpaceExW(data.Path(), &freeBytes, nullptr, nullptr) || freeBytes.QuadPart < (12ULL << 30))
        GTEST_SKIP() << "skipped: the temporary folder's disk cannot hold 12 GiB";
    const int64_t size = k4GiB + 4096;
    const CString text = data / L"big.txt";
    const CString binary = data / L"big.bin";
    // The first KiB is text, so that the file is searched as text; lines 2 to 21 follow.
    std::string head = "first needle\r\n";
    for (int i = 0; i < 20; ++i) head += std::string(60, 'a') + "\r\n";
    if (!WriteSparse(text, size, {{0, head}, {k2GiB + 40, "\r\nneedle two\r\n"},
                                  {k4GiB + 50, "\r\nneedle three\r\n"}}) ||
        !WriteSparse(binary, size, {{0, std::string("\x01\x02", 2)}, {k2GiB + 40, "needle"}, {k4GiB + 50, "needle"}}))
        GTEST_SKIP() << "skipped: no sparse files here";

    const CString report = work / L"report.txt";
    CString args;
    args.Format(L"/sneedle /p\"%s;big.*\" /o\"%s\" /u", data.Path().GetString(), report.GetString());
    ASSERT_EQ(0, RunProgram(args, 600000));
    const std::string lines = LxTest::ReadFile(report);
    // Line 22 is the zeros before the second hit, line 24 those before the third.
    for (const char* expected : {"Line   1 - first <needle>", "Line  23 - <needle> two", "Line  25 - <needle> three",
                                 "Offset 0x80000028 - <needle>", "Offset 0x100000032 - <needle>",
                                 "found 5 occurrences in 2 file(s)"})
        EXPECT_NE(std::string::npos, lines.find(expected)) << expected << "\n" << lines;

    args.Format(L"/sneedle /rNEEDLE /n /p\"%s;big.txt\" /o\"%s\" /u", data.Path().GetString(), report.GetString());
    ASSERT_EQ(0, RunProgram(args, 1200000));
    EXPECT_EQ("first NEEDLE", ReadAt(text, 0, 12));
    EXPECT_EQ("NEEDLE two", ReadAt(text, k2GiB + 42, 10));
    EXPECT_EQ("NEEDLE three", ReadAt(text, k4GiB + 52, 12));
    WIN32_FILE_ATTRIBUTE_DATA attributes = {};
    ASSERT_TRUE(GetFileAttributesExW(text, GetFileExInfoStandard, &attributes));
    EXPECT_EQ(size, (int64_t)(((uint64_t)attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow));
}

}  // namespace
