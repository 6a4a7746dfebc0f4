// Results lines: the record of one line (CCachedHit) with the occurrences shown on it
// (CHitInfo), the markers that give a line its structure, and the tests by which the
// list, the tree, the exports and the viewers tell the kinds of line apart.
#pragma once
#include "framework/LxString.h"
#include "framework/LxArray.h"
#include "framework/ByteString.h"
#include <cstdint>

// The markers are runs of control characters inside the line text. Every one starts with
// U+0001 and none has U+0001 as its second character, so they can never overlap.
// Macros, so that producers can put them into literals ("Found" MARK_FILE_INFO).
#define MARK_FILE_HEADER L"\x01\x01"          // between a header's prefix and its path
#define MARK_FOUND_BEGIN L"\x01\x02"          // start of a found segment
#define MARK_FOUND_END L"\x01\x03"            // end of a found segment
#define MARK_FILE_INFO L"\x01\x02\x01\x03"    // an empty found segment: a child of its file
const int MARK_LENGTH = 2;
const int MARK_FILE_INFO_LENGTH = 4;

// One occurrence shown on a results line.
class CHitInfo {
public:
    // From the start of the line, as the run counts it; compared with Max Display Chars
    // when the hits of one line are merged.
    int64_t m_nColumn = 0;
    // Byte offset in the file of a binary hit; 0 for a text hit.
    int64_t m_nFileOffset = 0;
    // 1-based line of a text hit; 0 for a binary hit. 64-bit: a file can hold more
    // than 2^31 lines.
    int64_t m_nLineNumber = 0;
    // What the run recorded for the hit; its count is the length the hex editor selects.
    CByteString m_FoundBytes;
    // TextEncoding of the file, handed on without interpretation.
    int m_nTextEncoding = 1;
};

// One results line: the text with its markers and the occurrences on it in the order they
// were found. Copies are deep (text and every hit), so records are never shared between
// the arrays that hold them.
class CCachedHit {
public:
    CCachedHit() = default;
    explicit CCachedHit(const CString& text) : m_strText(text) {}
    CCachedHit(const CString& text, const CHitInfo& hit) : m_strText(text) { m_Hits.Add(hit); }

    CString m_strText;
    CArray<CHitInfo> m_Hits;
};

typedef CArray<CCachedHit> CCachedHitArray;

// Results of GetLineKind: what the caret line leads to.
enum {
    LineKindText = 1,     // a text hit: opens in the context view at its line
    LineKindBinary = 2,   // a binary hit with bytes: opens in the hex editor at its offset
    LineKindNone = 3      // header, date/size, message and plain lines
};

// The kind of a record, decided by its first hit alone (not by the text).
int LineKindOfRecord(const CCachedHit& record);
// GetLineKind over an array of lines: LineKindNone for index -1 or an empty array;
// otherwise out receives a copy of line index and its kind is returned. Any other index
// outside the array is the caller's error and raises CInvalidArgException.
int GetLineKind(const CCachedHitArray& lines, int index, CCachedHit& out);

// The kinds of line by their text. The first occurrence of a marker counts; the header
// test comes first, so a text with both a header marker and a found segment is a header.
enum class ResultLineKind {
    FileHeader,    // prefix, MARK_FILE_HEADER, path (also the run's summary lines)
    FileInfo,      // MARK_FILE_INFO first, then the date/size text
    Hit,           // found segments within MARK_FOUND_BEGIN ... MARK_FOUND_END
    FileMessage,   // a per-file message ending in MARK_FILE_INFO
    Plain          // no markers
};
ResultLineKind ClassifyResultLine(const CString& text);

// Contains MARK_FILE_HEADER anywhere.
bool IsFileHeaderLine(const CString& text);
// Contains MARK_FOUND_BEGIN and is not a header: a hit, info or message line, which the
// tree keeps as a child of the header above it.
bool IsChildLine(const CString& text);
// MARK_FILE_INFO at position 0 (and not a header).
bool IsFileInfoLine(const CString& text);
// Ends in MARK_FILE_INFO, is neither a header nor an info line.
bool IsFileMessageLine(const CString& text);
// Contains the label (an empty label is in every text) and MARK_FOUND_BEGIN: the lines
// the context view steps through.
bool IsLabelledHitLine(const CString& text, const CString& label);

// String 2100 ("Processing file : ", from the language library when one is loaded)
// followed by MARK_FILE_HEADER: the start of every file header line. Loaded at every call,
// so it is the text the lines of this session were built with.
CString GetFileHeaderPrefix();
// The text starts with exactly GetFileHeaderPrefix(), compared unit by unit.
bool BeginsWithFileHeaderPrefix(const CString& text);
// Header line of a file: the prefix and the full path.
CString MakeFileHeaderLine(const CString& path);
// Header line of an archive member: the prefix, the archive's path, " | " and the
// member's path inside the archive.
CString MakeArchiveHeaderLine(const CString& archivePath, const CString& memberPath);
// A per-file message that stays with its file: the text followed by MARK_FILE_INFO.
CString MakeFileMessageLine(const CString& text);
// The text after the first MARK_FILE_HEADER; false (path empty) for a line without one.
bool GetHeaderLinePath(const CString& text, CString& path);
