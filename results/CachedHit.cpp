// Kinds of results line, by their records and by their texts.
#include "results/CachedHit.h"
#include "resource.h"

namespace {

// Used when string IDS_PROCESSING_FILE cannot be loaded, so that a header line still starts with
// readable text.
const wchar_t kHeaderPrefixEnglish[] = L"Processing file : ";

bool Contains(const CString& text, const wchar_t* marker)
{
    return text.Str().find(marker) != std::wstring::npos;
}

}  // namespace

int LineKindOfRecord(const CCachedHit& record)
{
    // Must come before m_Hits[0]: header, info and message records may carry no hit at all.
    if (record.m_Hits.IsEmpty()) return LineKindNone;
    const CHitInfo& first = record.m_Hits[0];
    if (first.m_nLineNumber != 0) return LineKindText;
    // Reached with line number 0 only. A hit that also has no bytes falls through to LineKindNone.
    if (!first.m_FoundBytes.IsEmpty()) return LineKindBinary;
    return LineKindNone;
}

int GetLineKind(const CCachedHitArray& lines, int index, CCachedHit& out)
{
    // This path leaves out untouched, so a caller must look at the returned kind before it uses
    // out.
    if (lines.IsEmpty() || index == -1) return LineKindNone;
    out = lines[index];
    return LineKindOfRecord(out);
}

bool IsFileHeaderLine(const CString& text)
{
    return Contains(text, MARK_FILE_HEADER);
}

bool IsChildLine(const CString& text)
{
    return !IsFileHeaderLine(text) && Contains(text, MARK_FOUND_BEGIN);
}

bool IsFileInfoLine(const CString& text)
{
    // compare cuts the range at the end of a shorter text, so no length test is needed here.
    return text.Str().compare(0, MARK_FILE_INFO_LENGTH, MARK_FILE_INFO) == 0 && !IsFileHeaderLine(text);
}

bool IsFileMessageLine(const CString& text)
{
    const std::wstring& s = text.Str();
    // Without this test the unsigned subtraction below would wrap round and compare would throw
    // std::out_of_range.
    if (s.size() < (size_t)MARK_FILE_INFO_LENGTH) return false;
    return s.compare(s.size() - MARK_FILE_INFO_LENGTH, MARK_FILE_INFO_LENGTH, MARK_FILE_INFO) == 0 &&
           !IsFileInfoLine(text) && !IsFileHeaderLine(text);
}

ResultLineKind ClassifyResultLine(const CString& text)
{
    // The order matters: MARK_FILE_INFO begins with MARK_FOUND_BEGIN, so info and message lines
    // would pass as hits if that test came earlier.
    if (IsFileHeaderLine(text)) return ResultLineKind::FileHeader;
    if (IsFileInfoLine(text)) return ResultLineKind::FileInfo;
    if (IsFileMessageLine(text)) return ResultLineKind::FileMessage;
    if (Contains(text, MARK_FOUND_BEGIN)) return ResultLineKind::Hit;
    return ResultLineKind::Plain;
}

bool IsLabelledHitLine(const CString& text, const CString& label)
{
    return Contains(text, MARK_FOUND_BEGIN) && Contains(text, label);
}

CString GetFileHeaderPrefix()
{
    CString prefix;
    if (!prefix.LoadString(IDS_PROCESSING_FILE)) prefix = kHeaderPrefixEnglish;
    prefix += MARK_FILE_HEADER;
    return prefix;
}

bool BeginsWithFileHeaderPrefix(const CString& text)
{
    CString prefix = GetFileHeaderPrefix();
    return text.Str().compare(0, (size_t)prefix.GetLength(), prefix.Str()) == 0;
}

CString MakeFileHeaderLine(const CString& path)
{
    return GetFileHeaderPrefix() + path;
}

CString MakeArchiveHeaderLine(const CString& archivePath, const CString& memberPath)
{
    CString line = GetFileHeaderPrefix();
    line += archivePath;
    line += L" | ";
    line += memberPath;
    return line;
}

CString MakeFileMessageLine(const CString& text)
{
    return text + MARK_FILE_INFO;
}

bool GetHeaderLinePath(const CString& text, CString& path)
{
    size_t at = text.Str().find(MARK_FILE_HEADER);
    if (at == std::wstring::npos) {
        path.Empty();
        return false;
    }
    // With the English prefix of 18 characters the marker is at 18 and the path starts at 20. For
    // an archive member the result is the archive's path, " | " and the member's path together.
    path = CString(text.Str().substr(at + MARK_LENGTH));
    return true;
}
