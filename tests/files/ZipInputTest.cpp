// The archive input in aligned blocks, the member byte source with the bytes set aside
// beyond a member, the output sink, and stored members.
#include "ZipDecodeHarness.h"
#include "files/Crc32.h"
#include <gtest/gtest.h>

using namespace ZipFixture;

namespace {

// Byte i is i * 7 plus one more for each full run of 251 bytes, modulo 256. The second term keeps
// the blocks from being copies of each other: byte 0 is 0, but byte 8192 is 57344 + 32, which
// gives 32. Data read from the wrong block therefore fail the comparison.
std::string Numbered(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = (char)((i * 7 + i / 251) & 0xFF);
    return s;
}

class ArchiveInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = Numbered(20000);
        m_name = m_folder.Write(L"a.zip", m_data);
        // The global points into m_name's own buffer, so m_name must stay unchanged until TearDown
        // has closed the input.
        g_pArchiveName = m_name.GetString();
        g_pInBuffer = m_buffer.data();
        ASSERT_EQ(0, OpenArchiveInput());
    }
    // Closing comes first, while name and buffer still exist. The globals are then cleared because
    // the members they point into die with the fixture.
    void TearDown() override
    {
        CloseArchiveInput();
        g_pArchiveName = nullptr;
        g_pInBuffer = nullptr;
    }
    // A short read gives a short string. The end of the archive and a negative result both give an
    // empty one, so callers cannot tell the two apart.
    std::string Read(int n)
    {
        std::string s((size_t)n, '\0');
        int got = ReadArchiveBytes(&s[0], n);
        s.resize((size_t)(got > 0 ? got : 0));
        return s;
    }

    LxTest::TempFolder m_folder;
    std::string m_data;
    CString m_name;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(ARCHIVE_INPUT_ALLOC);
};

}  // namespace

TEST_F(ArchiveInputTest, ReadsAcrossBlocksUntilTheArchiveEnds)
{
    EXPECT_EQ(0, ArchiveInputPosition());
    EXPECT_EQ(m_data.substr(0, 5000), Read(5000));
    EXPECT_EQ(m_data.substr(5000, 5000), Read(5000));
    EXPECT_EQ(10000, ArchiveInputPosition());
    // Asks for 20000 bytes with only 10000 left, so the count must come back short.
    EXPECT_EQ(m_data.substr(10000), Read(20000));
    EXPECT_EQ("", Read(10));
}

TEST_F(ArchiveInputTest, SeeksInsideAndOutsideTheBufferedBlock)
{
    // The cases share one open input and run in order, so each seek starts from where the previous
    // read stopped. Offset 16383 takes the last byte of the second block and nine from the third,
    // which starts at 16384 and ends at 20000.
    struct Case {
        int32_t offset;
        int result;
        int count;
    } const cases[] = {
        {8190, 0, 5},     // straddles the first block boundary
        {100, 0, 3},      // back into another block
        {150, 0, 3},      // inside the block just read
        {16383, 0, 10},   // into the short last block
        {20000, 0, 4},    // the archive's end: nothing to read, but a valid position
        {19999, 0, 4},
        {0, 0, 1},
        {-1, 1, 0},
        {24576, 1, 0},    // a block beyond the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ASSERT_EQ(c.result, SeekArchive(c.offset) != 0 ? 1 : 0);
        if (c.result)
            continue;
        EXPECT_EQ(c.offset, ArchiveInputPosition());
        EXPECT_EQ(m_data.substr((size_t)c.offset, (size_t)c.count), Read(c.count));
    }
    // Also shows that the input is still usable after the two refused seeks. The skip goes from 10
    // to 9010, over the boundary at 8192.
    ASSERT_EQ(0, SeekArchive(10));
    ASSERT_EQ(0, SkipArchiveBytes(9000));
    EXPECT_EQ(m_data.substr(9010, 4), Read(4));
}

TEST(ArchiveInput, AMissingArchiveDoesNotOpen)
{
    std::vector<unsigned char> buffer(ARCHIVE_INPUT_ALLOC);
    LxTest::TempFolder folder;
    CString name = folder / L"missing.zip";
    g_pArchiveName = name.GetString();
    g_pInBuffer = buffer.data();
    EXPECT_EQ(1, OpenArchiveInput());
    EXPECT_EQ(-1, g_nArchiveFile);
    EXPECT_NE(0, SeekArchive(0));
    g_pArchiveName = nullptr;
    g_pInBuffer = nullptr;
}

// The member's bytes come out exactly, wherever member and blocks meet; what a decoder
// leaves unread, and the bytes behind the member, are readable again after it.
TEST(MemberInput, EndsWithTheMemberAndGivesBackWhatFollows)
{
    // 8190 starts the member two bytes before a block boundary, 8192 exactly on it.
    const size_t leadIns[] = {0, 100, 8190, 8192, 9000};
    const size_t sizes[] = {0, 1, 5000, 8192, 20000};
    for (size_t leadIn : leadIns)
        for (size_t size : sizes)
            for (bool half : {false, true}) {
                SCOPED_TRACE(testing::Message() << leadIn << " " << size << " " << half);
                std::string member = Numbered(size + 3).substr(3);
                std::string taken;
                CMemberHarness h;
                DecodeResult r = h.Run(
                    member,
                    [&] {
                        // Going for size + 10 means that only NextMemberByte's negative result can
                        // end the loop. For half of size 0 or 1 the limit is 0 and nothing is
                        // read.
                        size_t limit = half ? size / 2 : size + 10;
                        int c;
                        // The limit is tested before the call; the other way round a byte would be
                        // taken from the member and lost.
                        while (taken.size() < limit && (c = NextMemberByte()) >= 0)
                            taken += (char)c;
                        return 0;
                    },
                    leadIn);
                size_t expect = half ? size / 2 : size;
                EXPECT_EQ(member.substr(0, expect), taken);
                EXPECT_EQ((int32_t)(leadIn + expect), r.positionAfter);
                std::string rest = member.substr(expect) + std::string("PK\x01\x02 next header", 16);
                EXPECT_EQ(rest.substr(0, r.bytesAfter.size()), r.bytesAfter);
                // The check above compares only as many bytes as came back, so an empty bytesAfter
                // would pass it. This one demands at least 16.
                EXPECT_GE(r.bytesAfter.size(), std::min<size_t>(rest.size(), 16));
            }
}

TEST(StoredMember, CopiesTheDataAndKeepsTheirCrc)
{
    // 70000 bytes are two full pieces of 32768 and a rest of 4464.
    for (size_t size : {(size_t)0, (size_t)1, (size_t)32768, (size_t)70000}) {
        SCOPED_TRACE(size);
        std::string member = PseudoRandomText(size, (uint32_t)size + 1);
        CMemberHarness h;
        DecodeResult r = h.Run(member, CopyStoredMember, 8000);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(member, r.output);
        EXPECT_EQ(Crc32Update(0, member.data(), member.size()), r.crc);
        EXPECT_EQ(0, r.writeFailure);
        EXPECT_EQ(std::string("PK\x01\x02", 4), r.bytesAfter.substr(0, 4));
    }
}

TEST(OutputSink, AFailedWriteFailsEveryLaterFlushOfTheMember)
{
    LxTest::TempFolder folder;
    CString path = folder.Write(L"ro.bin", "x");
    // Opened for reading only, so that each write to it fails.
    FILE* readOnly = _wfopen(path.GetString(), L"rb");
    ASSERT_TRUE(readOnly);
    std::string member = PseudoRandomText(70000, 3);
    CMemberHarness h;
    DecodeResult r = h.Run(member, [&] {
        g_pOutputFile = readOnly;
        int status = CopyStoredMember();
        // Stopped at the first failed flush: the rest of the data was not taken.
        EXPECT_GT(g_nBytesLeft + g_nCompressedLeft, 0);
        return status;
    });
    fclose(readOnly);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(WRITE_FAILED, r.writeFailure);
    // The CRC covers the first 32768 bytes: they were counted although their write failed, and
    // nothing was added after them.
    EXPECT_EQ(Crc32Update(0, member.data(), 32768), r.crc);
    EXPECT_EQ("", r.output);

    const unsigned char byte = 'a';
    g_nWriteFailure = WRITE_FAILED;
    EXPECT_NE(0, FlushOutput(&byte, 1));
    EXPECT_EQ(0, FlushOutput(&byte, 0));
    // The flag is global and would make flushes in later tests fail.
    g_nWriteFailure = 0;
}

TEST(OutputSink, WhileStoppedNothingIsWrittenAndFlushesSucceed)
{
    std::string member = PseudoRandomText(70000, 4);
    CMemberHarness h;
    g_bStopExtraction = 1;
    DecodeResult r = h.Run(member, CopyStoredMember);
    g_bStopExtraction = 0;
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(0, r.writeFailure);
    EXPECT_EQ("", r.output);
    // The whole member is still read and counted in the CRC; only the writing is left out.
    EXPECT_EQ(Crc32Update(0, member.data(), member.size()), r.crc);
}
