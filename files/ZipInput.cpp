// The archive input in aligned 8192-byte blocks, the member's byte source that ends with
// the member's compressed data, and the output sink that keeps the member's CRC-32. The
// decoders of the methods live in ZipInflate.cpp, ZipUnshrink.cpp and ZipExplode.cpp.
#include "files/ZipDecode.h"
#include "files/Crc32.h"
#include "files/FilesGlobals.h"
#include "files/FolderUtils.h"
#include <cstring>
#include <fcntl.h>
#include <io.h>

const wchar_t* g_pArchiveName = nullptr;
int g_nArchiveFile = -1;

unsigned char* g_pInBuffer = nullptr;
int32_t g_nBufferPos = 0;
int32_t g_nBufferFill = 0;
unsigned char* g_pReadPtr = nullptr;
int32_t g_nBytesLeft = 0;

int32_t g_nCompressedLeft = 0;
int32_t g_nSetAsideCount = 0;
unsigned char* g_pSetAside = nullptr;

int g_bEndOfData = 0;
uint32_t g_nBitBuffer = 0;
uint32_t g_nBitCount = 0;

alignas(16) unsigned char g_DecodeWorkArea[DECODE_WORK_AREA_SIZE];
uint32_t g_nWindowPos = 0;
unsigned char* g_pOutBuffer = nullptr;

FILE* g_pOutputFile = nullptr;
uint32_t g_nMemberCrc = 0;
int g_nWriteFailure = 0;
uint32_t g_nOutputLimit = 0xFFFFFFFFu;
uint32_t g_nOutputCount = 0;

// ---- Archive input ---------------------------------------------------------------------

int OpenArchiveInput()
{
    CloseArchiveInput();
    if (!g_pArchiveName || !g_pInBuffer)
        return 1;
    // By its "\\?\" name, so that an archive named like a device (aux.zip) is the file.
    g_nArchiveFile = _wopen(RunFileOpenName(g_pArchiveName).GetString(), _O_RDONLY | _O_BINARY);
    if (g_nArchiveFile < 0) {
        g_nArchiveFile = -1;
        return 1;
    }
    // Nothing buffered: the buffer stands for the block before offset 0, read to its end,
    // so that the first refill reads block 0 and the position reads as 0.
    g_nBufferPos = -ARCHIVE_BLOCK_SIZE;
    g_nBufferFill = ARCHIVE_BLOCK_SIZE;
    g_pReadPtr = g_pInBuffer + ARCHIVE_BLOCK_SIZE;
    g_nBytesLeft = 0;
    g_nSetAsideCount = 0;
    g_pSetAside = nullptr;
    return 0;
}

void CloseArchiveInput()
{
    if (g_nArchiveFile >= 0)
        _close(g_nArchiveFile);
    g_nArchiveFile = -1;
}

// Reads the block that follows the buffered one; the number read, 0 at the archive's end,
// -1 when the read fails.
static int RefillBuffer()
{
    if (g_nArchiveFile < 0 || !g_pInBuffer)
        return -1;
    int n = _read(g_nArchiveFile, g_pInBuffer, ARCHIVE_BLOCK_SIZE);
    g_nBufferPos += ARCHIVE_BLOCK_SIZE;
    g_pReadPtr = g_pInBuffer;
    if (n < 0) {
        g_nBufferFill = 0;
        g_nBytesLeft = 0;
        return -1;
    }
    g_nBufferFill = n;
    g_nBytesLeft = n;
    return n;
}

int ReadArchiveBytes(void* destination, int count)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    int copied = 0;
    while (copied < count) {
        if (g_nBytesLeft <= 0) {
            int n = RefillBuffer();
            if (n < 0)
                return 0;
            if (n == 0)
                return copied;
        }
        int take = count - copied;
        if (take > g_nBytesLeft)
            take = g_nBytesLeft;
        memcpy(out + copied, g_pReadPtr, (size_t)take);
        g_pReadPtr += take;
        g_nBytesLeft -= take;
        copied += take;
    }
    return copied;
}

int SeekArchive(int32_t offset)
{
    if (offset < 0 || g_nArchiveFile < 0 || !g_pInBuffer)
        return 1;
    int32_t block = offset & ~(int32_t)(ARCHIVE_BLOCK_SIZE - 1);
    int32_t index = offset - block;
    // Within what the buffered block holds, only the read pointer moves.
    if (block == g_nBufferPos && index <= g_nBufferFill) {
        g_pReadPtr = g_pInBuffer + index;
        g_nBytesLeft = g_nBufferFill - index;
        return 0;
    }
    if (_lseek(g_nArchiveFile, block, SEEK_SET) != block)
        return 1;
    int n = _read(g_nArchiveFile, g_pInBuffer, ARCHIVE_BLOCK_SIZE);
    if (n <= 0) {
        // The buffer's contents are gone: the next seek must read again.
        g_nBufferFill = 0;
        g_nBytesLeft = 0;
        return 1;
    }
    g_nBufferPos = block;
    g_nBufferFill = n;
    g_pReadPtr = g_pInBuffer + index;
    g_nBytesLeft = n - index;
    return 0;
}

int32_t ArchiveInputPosition()
{
    return g_nBufferPos + (int32_t)(g_pReadPtr - g_pInBuffer);
}

int SkipArchiveBytes(int32_t count)
{
    return SeekArchive(ArchiveInputPosition() + count);
}

// ---- Member input ------------------------------------------------------------------------

void BeginMemberDecoding(FILE* output, int32_t compressedSize, uint32_t outputLimit)
{
    g_pOutputFile = output;
    g_nOutputLimit = outputLimit;
    g_nOutputCount = 0;
    g_nCompressedLeft = compressedSize;
    g_nMemberCrc = 0;
    g_nWriteFailure = 0;
    g_nBitBuffer = 0;
    g_nBitCount = 0;
    g_bEndOfData = 0;
    g_nWindowPos = 0;
    LimitInputToMember();
}

// Keeps only the first g_nCompressedLeft of the buffered bytes readable when the member
// ends inside the buffer.
static void SetAsideBeyondMember()
{
    int32_t member = g_nCompressedLeft > 0 ? g_nCompressedLeft : 0;
    g_nSetAsideCount = g_nBytesLeft - member;
    g_pSetAside = g_pReadPtr + member;
    g_nBytesLeft = member;
    g_nCompressedLeft = 0;
}

void LimitInputToMember()
{
    if (g_nBytesLeft < 0)
        g_nBytesLeft = 0;
    if (g_nCompressedLeft < g_nBytesLeft) {
        SetAsideBeyondMember();
    } else {
        g_nSetAsideCount = 0;
        g_pSetAside = nullptr;
        g_nCompressedLeft -= g_nBytesLeft;
    }
}

int NextMemberByte()
{
    if (g_nBytesLeft > 0) {
        --g_nBytesLeft;
        return *g_pReadPtr++;
    }
    if (g_nCompressedLeft <= 0)
        return -1;
    int n = RefillBuffer();
    if (n <= 0) {
        // The archive ends, or cannot be read, inside the member: its data end here.
        g_nCompressedLeft = 0;
        return -1;
    }
    if (g_nCompressedLeft < n)
        SetAsideBeyondMember();
    else
        g_nCompressedLeft -= n;
    --g_nBytesLeft;
    return *g_pReadPtr++;
}

void RestoreInput()
{
    int32_t unread = g_nBytesLeft > 0 ? g_nBytesLeft : 0;
    g_nCompressedLeft += unread;
    if (g_nSetAsideCount > 0) {
        g_pReadPtr = g_pSetAside - unread;
        g_nBytesLeft = unread + g_nSetAsideCount;
        g_nSetAsideCount = 0;
        g_pSetAside = nullptr;
    }
}

// ---- Output --------------------------------------------------------------------------------

uint32_t WriteOutputData(const unsigned char* data, uint32_t length)
{
    PumpMessages();
    if (g_bStopExtraction)
        return length;
    if (!g_pOutputFile)
        return 0;
    int fd = _fileno(g_pOutputFile);
    if (fd < 0)
        return 0;
    uint32_t written = 0;
    while (written < length) {
        int n = _write(fd, data + written, length - written);
        if (n <= 0)
            break;
        written += (uint32_t)n;
    }
    return written;
}

int FlushOutput(const unsigned char* data, uint32_t length)
{
    g_nMemberCrc = Crc32Update(g_nMemberCrc, data, length);
    if (length == 0)
        return 0;
    if (g_nWriteFailure)
        return g_nWriteFailure;
    uint32_t room = g_nOutputLimit - g_nOutputCount;
    if (length > room) {
        // More than the member declares is damage, and the end of decoding: a few bytes
        // of archive must not become gigabytes on the disk.
        if (room > 0 && WriteOutputData(data, room) < room)
            return g_nWriteFailure = WRITE_FAILED;
        g_nOutputCount = g_nOutputLimit;
        return g_nWriteFailure = WRITE_BEYOND_SIZE;
    }
    g_nOutputCount += length;
    if (WriteOutputData(data, length) < length) {
        g_nWriteFailure = WRITE_FAILED;
        return g_nWriteFailure;
    }
    return 0;
}

// ---- Method 0 ------------------------------------------------------------------------------

int CopyStoredMember()
{
    unsigned char* window = g_DecodeWorkArea;
    uint32_t pos = 0;
    while (!g_nWriteFailure) {
        if (g_nBytesLeft > 0) {
            // Whole runs of the buffer at a time; NextMemberByte only refills.
            uint32_t take = OUTPUT_WINDOW_SIZE - pos;
            if (take > (uint32_t)g_nBytesLeft)
                take = (uint32_t)g_nBytesLeft;
            memcpy(window + pos, g_pReadPtr, take);
            g_pReadPtr += take;
            g_nBytesLeft -= (int32_t)take;
            pos += take;
        } else {
            int c = NextMemberByte();
            if (c < 0)
                break;
            window[pos++] = (unsigned char)c;
        }
        if (pos == OUTPUT_WINDOW_SIZE) {
            FlushOutput(window, pos);
            pos = 0;
        }
    }
    FlushOutput(window, pos);
    g_nWindowPos = 0;
    return 0;
}
