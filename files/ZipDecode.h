// The layer between an open archive and an extracted member file: the buffered archive
// input that the archive reader reads headers through, the member's byte source that ends
// with the member's compressed data, the output sink that keeps the member's CRC-32 and
// writes its file, and the decoders of the four ZIP methods the program reads (0 stored,
// 1 shrunk, 6 imploded, 8 deflated), with the Huffman table builder that deflate and
// implode share.
//
// The state is process-wide, so one member of one archive is decoded at a time. The
// archive reader owns the buffers (it allocates them per extraction call and publishes
// their addresses here), opens the output file and, per member, resets the member state
// (see BeginMemberDecoding), runs the decoder of the member's method and calls
// RestoreInput before it reads the next header.
//
// No decoder shows a message or writes a report line; every malformed input ends in a
// defined status, never in a read outside the buffers or a loop without end.
#pragma once
#include <cstring>
#include <cstdint>
#include <cstdio>

// ---- Process-wide decoding state --------------------------------------------------

// Sizes of the buffers the archive reader allocates and publishes below.
enum {
    ARCHIVE_BLOCK_SIZE = 8192,        // one aligned block of the archive
    ARCHIVE_INPUT_ALLOC = 8196,       // the block, 3 bytes of the next one and a spare byte
    OUTPUT_WINDOW_SIZE = 32768,       // decoded bytes not yet flushed (stored, deflate, implode)
    DECODE_WORK_AREA_SIZE = 49152,    // the window's work area; unshrink uses all of it for its tables
    UNSHRINK_OUTPUT_SIZE = 65536,     // the unshrink output buffer (65537 bytes allocated)
    UNSHRINK_OUTPUT_ALLOC = 65537
};

// The archive path (wide, so that any name the file system holds opens); OpenArchiveInput
// opens it.
extern const wchar_t* g_pArchiveName;
// The open archive: a C runtime low-level descriptor (read-only, binary), -1 when closed.
extern int g_nArchiveFile;

// The archive input buffer (ARCHIVE_INPUT_ALLOC bytes, owned by the extractor). It always
// holds one aligned block: g_nBufferPos is the archive offset of its first byte (a multiple
// of 8192), g_nBufferFill the number of bytes the last read put into it. Code that reads a
// block into the buffer itself (the end record search) sets both to what it read, or sets
// g_nBufferFill to 0 so that the next SeekArchive reads afresh.
extern unsigned char* g_pInBuffer;
extern int32_t g_nBufferPos;
extern int32_t g_nBufferFill;
// Next unread byte of the buffer, and how many unread bytes follow (0 or less: empty).
extern unsigned char* g_pReadPtr;
extern int32_t g_nBytesLeft;

// Compressed bytes of the current member not yet taken into the buffer; 0 or less when
// they are exhausted.
extern int32_t g_nCompressedLeft;
// Buffered bytes beyond the member's data, set aside while the input is limited to the
// member (LimitInputToMember, RestoreInput).
extern int32_t g_nSetAsideCount;
extern unsigned char* g_pSetAside;

// Set when the shrink decoder's bit reader meets the end of the member's data.
extern int g_bEndOfData;
// Bits read ahead by a decoder, least significant bit first; empty at each member's start.
extern uint32_t g_nBitBuffer;
extern uint32_t g_nBitCount;

// The work area: its first OUTPUT_WINDOW_SIZE bytes are the output window; the shrink
// decoder lays its code tables over the whole area instead.
alignas(16) extern unsigned char g_DecodeWorkArea[DECODE_WORK_AREA_SIZE];
// Copies n bytes inside the output window from src to pos (neither run wraps). Runs that
// overlap repeat the bytes just written, so they go one byte at a time.
inline void CopyWindowRun(unsigned char* window, uint32_t pos, uint32_t src, uint32_t n)
{
    uint32_t gap = src < pos ? pos - src : src - pos;
    if (gap < n) {
        unsigned char* d = window + pos;
        const unsigned char* s = window + src;
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    } else {
        memcpy(window + pos, window + src, n);
    }
}
// Fill position of the output window.
extern uint32_t g_nWindowPos;
// The unshrink output buffer (the extractor's locked m_hOutBuffer, UNSHRINK_OUTPUT_ALLOC bytes).
extern unsigned char* g_pOutBuffer;

// The member's file, opened "wb" by the extractor; written unbuffered through its descriptor.
extern FILE* g_pOutputFile;
// CRC-32 over every byte flushed for the member; 0 at the member's start.
extern uint32_t g_nMemberCrc;
// 0 none, WRITE_FAILED once a write to the output file failed, WRITE_BEYOND_SIZE once the
// data gave more bytes than the member declares; 0 at each member's start. Either ends
// the member's decoding.
extern int g_nWriteFailure;
enum { WRITE_FAILED = 2, WRITE_BEYOND_SIZE = 3 };
// The member's declared uncompressed size and the bytes flushed so far: no decoder writes
// past the declared size, so a small archive cannot fill the disk.
extern uint32_t g_nOutputLimit;
extern uint32_t g_nOutputCount;

// ---- Archive input ---------------------------------------------------------------------

// Opens g_pArchiveName for binary reading into g_nArchiveFile, nothing buffered yet.
// 0 opened; 1 failed.
int OpenArchiveInput();
// Closes g_nArchiveFile when it is open.
void CloseArchiveInput();
// Copies count bytes from the archive's current position; the number copied: the count,
// fewer when the archive ends, 0 when a read fails.
int ReadArchiveBytes(void* destination, int count);
// Moves to an absolute archive offset. 0 done; non-zero when the offset is negative or its
// block cannot be read. A move inside the buffered block costs no read.
int SeekArchive(int32_t offset);
// SeekArchive to the current position plus count.
int SkipArchiveBytes(int32_t count);
// The archive offset of the next unread byte.
int32_t ArchiveInputPosition();

// ---- Member input and output -----------------------------------------------------------

// The start values of a member: output file, compressed size, output limit (the declared
// uncompressed size), CRC-32 0, no write failure, empty bit buffer, end-of-data flag
// clear; then LimitInputToMember. For the extractor, which may also set the values itself.
void BeginMemberDecoding(FILE* output, int32_t compressedSize, uint32_t outputLimit = 0xFFFFFFFFu);
// Sets aside the buffered bytes beyond the member's compressed data (g_nCompressedLeft).
void LimitInputToMember();
// The next byte of the member's compressed data (0 to 255), or -1 when the data are
// exhausted or cannot be read.
int NextMemberByte();
// Makes the bytes set aside, and the member bytes not yet read, readable again.
void RestoreInput();

// Continues the CRC-32 over the data and writes them, up to the output limit. 0 done;
// WRITE_FAILED when the write failed now or an earlier write of the member failed;
// WRITE_BEYOND_SIZE when the data would pass the limit (what fits is written).
int FlushOutput(const unsigned char* data, uint32_t length);
// Pumps the window's messages, then writes the bytes to the output file unbuffered; the
// number written. While g_bStopExtraction is set it writes nothing and returns length.
uint32_t WriteOutputData(const unsigned char* data, uint32_t length);

// ---- Decoders ----------------------------------------------------------------------------

// Method 0: copies the member's data to the output. Always 0.
int CopyStoredMember();

// Statuses of Inflate and of BuildHuffmanTable.
enum {
    INFLATE_OK = 0,
    INFLATE_BAD_DATA = 1,        // damaged data, or the data ended early
    INFLATE_BAD_BLOCK = 2,       // invalid block type or invalid code lengths
    INFLATE_NO_MEMORY = 3
};
// Method 8 (raw deflate, RFC 1951). Everything decoded before a failure has been flushed;
// a distance that reaches before the member's first byte is damage, and a failed write
// ends decoding (g_nWriteFailure tells it from damage).
int Inflate();

// Method 1 (shrinking, dynamic LZW with partial clearing). Always 0: damaged data give
// wrong bytes, which the CRC-32 comparison finds; output beyond the declared size ends decoding.
int Unshrink();

// Statuses of Explode.
enum {
    EXPLODE_OK = 0,
    EXPLODE_BAD_CODE = 1,        // invalid code or incomplete tree
    EXPLODE_OVERSUBSCRIBED = 2,
    EXPLODE_NO_MEMORY = 3,
    EXPLODE_BAD_TREE = 4,        // bad tree description
    EXPLODE_INPUT_MISMATCH = 5   // the input was not used up exactly
};
// Method 6 (imploding). flags: the member's general purpose flags (bit 1: 8192-byte
// dictionary, bit 2: three trees); uncompressedSize: the member's uncompressed size, which
// bounds the output. Data that end before it stop decoding there (status 5).
int Explode(unsigned flags, uint32_t uncompressedSize);

// ---- Huffman tables ----------------------------------------------------------------------

// One entry of a lookup table. m_nOp: 16 a literal value; 15 end of block; 99 an invalid
// code; 0 to 13 the number of extra bits that follow, m_nValue being the base of a length
// or distance; above 16 a sub-table (m_pSub) indexed by the next (m_nOp - 16) bits.
// m_nBits: how many bits the code uses at this level.
struct CHuffmanEntry {
    uint8_t m_nOp;
    uint8_t m_nBits;
    union {
        uint16_t m_nValue;
        CHuffmanEntry* m_pSub;
    };
};
enum {
    HUFF_OP_LITERAL = 16,
    HUFF_OP_END_OF_BLOCK = 15,
    HUFF_OP_INVALID = 99
};

// Statuses of BuildHuffmanTable.
enum {
    HUFF_COMPLETE = 0,
    HUFF_INCOMPLETE = 1,         // the table is built and usable
    HUFF_OVERSUBSCRIBED = 2,     // no table
    HUFF_NO_MEMORY = 3           // no table
};
// Builds the lookup table of a canonical code (RFC 1951 section 3.2.2, code bits read
// least significant first) from n code lengths (n at most 288, lengths 0 to 16). Codes
// below simpleCount are plain values (with simpleCount 257, value 256 is end of block);
// codes from simpleCount on take base[code - simpleCount] as value and
// extraBits[code - simpleCount] as operation (both null when all codes are simple).
// width: in, the wanted first-level width; out, the width used (0 for an empty table,
// when every length is 0). A complete code, or a single code of length 1, gives
// HUFF_COMPLETE.
int BuildHuffmanTable(const unsigned* lengths, unsigned n, unsigned simpleCount,
                      const uint16_t* base, const uint16_t* extraBits,
                      CHuffmanEntry** table, int* width);
// Frees every part of a table; null does nothing.
void FreeHuffmanTable(CHuffmanEntry* table);

// Implode's decoding loop over trees already built (literals null for the two-tree
// variant), with their lookup widths; flags and uncompressedSize as for Explode. Statuses
// as Explode's.
int ExplodeCodes(const CHuffmanEntry* literals, const CHuffmanEntry* lengths,
                 const CHuffmanEntry* distances, int literalWidth, int lengthWidth,
                 int distanceWidth, unsigned flags, uint32_t uncompressedSize);

// Implode's tree description: a count byte, then runs of (count, bit length) nibbles,
// which must give exactly expected (256 or 64) lengths. 0 done; EXPLODE_BAD_TREE otherwise.
int ReadTreeLengths(unsigned* lengths, unsigned expected);
