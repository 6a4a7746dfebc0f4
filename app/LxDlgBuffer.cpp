// The buffer loop of a run: one item pass over a file read buffer by buffer, the scan of
// each buffer (pattern items through the item's searcher, literal items by a byte scan
// with the engine's compare), the hit lines handed to the results list, the replacement
// of each occurrence and the pass's output.
#include "app/LxDlg.h"
#include "app/RunText.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/HtmlMode.h"
#include "engine/ReplaceCase.h"
#include "engine/Searcher.h"
#include "engine/TextHelpers.h"
#include "engine/VariableExpansion.h"
#include "files/DownLoadFile.h"
#include "files/FolderUtils.h"
#include "framework/LxException.h"
#include "framework/LxMessageBox.h"
#include "results/KsMessageDlg.h"
#include "results/ProgressDlg.h"
#include "results/ReplDlg.h"
#include "resource.h"
#include <cstring>

namespace {

// The word test of the whole-word rule for one byte, taken once for all 256 values.
const bool* WordByteTable()
{
    static bool table[256];
    static bool made = false;
    if (!made) {
        for (int c = 0; c < 256; ++c) table[c] = c == '_' || IsCharAlphaNumericW((wchar_t)c);
        made = true;
    }
    return table;
}

inline bool IsLineBreakByte(unsigned char c) { return c == 10 || c == 13; }

// A byte shown in a binary hit line: tab, printable ASCII, or anything from 0x80 up.
inline bool IsBinaryPrintable(unsigned char c) { return c == 9 || (c >= 0x20 && c <= 0x7E) || c >= 0x80; }

// The markers in the file's own form, so that widening the line keeps them.
void AppendMarker(CByteString& out, const wchar_t* marker, bool utf16)
{
    for (const wchar_t* m = marker; *m; ++m) {
        out.AppendByte((char)*m);
        if (utf16) out.AppendByte(0);
    }
}

}  // namespace

// ---- Hit lines ----

CString& CLxDlg::FormatHitLine(CString& out, const char* startChars, const char* matchChars, int n,
                               int* lineOrOffset)
{
    const unsigned char* b = (const unsigned char*)startChars;
    const int e = (int)(matchChars - startChars);
    const int mode = m_nTextMode;
    const bool binary = mode == TE_BINARY;
    const bool utf16 = mode == TE_UTF16LE;
    const bool utf8 = mode == TE_UTF8;
    const int unit = utf16 ? 2 : 1;
    const int maxChars = m_nMaxDisplayChars > 0 ? m_nMaxDisplayChars : 0;
    const int span = maxChars * unit;
    int found = m_Item.m_strNarrowSearch.GetLength();
    if (found < 0) found = 0;

    auto breakAt = [&](int i) {
        if (i < 0 || i >= n) return false;
        if (!IsLineBreakByte(b[i])) return false;
        return !utf16 || i + 1 >= n || b[i + 1] == 0;
    };
    auto stopsLine = [&](int i) { return binary ? !IsBinaryPrintable(b[i]) : breakAt(i); };

    if (binary)
        *lineOrOffset = m_nBufferOffset + e;
    else
        *lineOrOffset = m_nHitLine + (breakAt(e) ? 2 : 1);

    // Back to the line's start, at most Max Display Chars.
    const int limit = e - span > 0 ? e - span : 0;
    int f = e;
    bool stopped = false;
    while (f > limit) {
        f -= unit;
        if (f < 0) {
            f = 0;
            break;
        }
        if (stopsLine(f)) {
            stopped = true;
            break;
        }
    }
    int lineStart;
    if (f > 0 && f < e)
        lineStart = f + unit;
    else if (f == 0 && e > 0 && (stopped || stopsLine(0)))
        lineStart = unit;
    else
        lineStart = 0;
    if (lineStart > e) lineStart = e;
    if (utf8)
        while (lineStart < e && (b[lineStart] & 0xC0) == 0x80) ++lineStart;

    CByteString& bytes = m_HitLineBytes;
    bytes.Empty();
    const int copyEnd = e + span < n ? e + span : n;
    const int lastFound = found > 0 ? e + found - 1 : e - 1;
    bool ended = false;
    for (int i = lineStart; i < copyEnd; i += unit) {
        if (ended && stopsLine(i)) break;
        if (i == e) {
            AppendMarker(bytes, MARK_FOUND_BEGIN, utf16);
            if (found == 0) {
                AppendMarker(bytes, MARK_FOUND_END, utf16);
                ended = true;
            }
        }
        if (utf16) {
            const unsigned int lo = b[i], hi = i + 1 < n ? b[i + 1] : 0;
            const unsigned int value = lo | (hi << 8);
            if (value < 32 || (value >= 127 && value <= 160)) {
                bytes.AppendByte(' ');
                bytes.AppendByte(0);
            } else {
                bytes.AppendByte((char)lo);
                bytes.AppendByte((char)hi);
            }
        } else {
            const unsigned char c = b[i];
            if (utf8)
                bytes.AppendByte(IsLineBreakByte(c) ? ' ' : (char)c);
            else
                bytes.AppendByte(c < 32 || (c >= 127 && c <= 160) ? ' ' : (char)c);
        }
        if (!ended && i <= lastFound && lastFound < i + unit) {
            AppendMarker(bytes, MARK_FOUND_END, utf16);
            ended = true;
        }
    }
    if (!ended) {
        if (e >= copyEnd) AppendMarker(bytes, MARK_FOUND_BEGIN, utf16);
        AppendMarker(bytes, MARK_FOUND_END, utf16);
    }
    NarrowToWide(bytes, out, mode);
    return out;
}

void CLxDlg::BuildReplacePrompt(CString& target, const CString& lineText)
{
    const int begin = lineText.Find(MARK_FOUND_BEGIN);
    if (begin < 0) return;
    target.Append(lineText.GetString(), begin + MARK_LENGTH);
    const CString& replace = m_Item.m_strReplace;
    for (int i = 0; i < replace.GetLength(); ++i) {
        const wchar_t c = replace[i];
        if (m_nTextMode == TE_BINARY && !(c == L'\t' || (c >= 32 && c <= 126) || c > 160)) break;
        if (m_nTextMode == TE_UTF16LE && c == 0) continue;
        target += (c < 32 || (c >= 127 && c <= 160)) ? L' ' : c;
    }
    const int end = lineText.Find(MARK_FOUND_END);
    if (end < 0) return;
    target += MARK_FOUND_END;
    target.Append(lineText.GetString() + end + MARK_LENGTH, lineText.GetLength() - end - MARK_LENGTH);
}

void CLxDlg::PrepareReplaceText(const char* found, int length)
{
    NarrowToWide(m_Item.m_strNarrowReplace, m_Item.m_strReplace, m_nTextMode);
    bool changed = false;
    if (m_Options.m_nReplaceProcessing == 1) {
        CString& text = m_Item.m_strReplace;
        if (text.GetLength() > 0) {
            std::wstring& s = text.Str();
            CapitalizeWords(&s[0], (int)s.size(), 1, 0);
        }
        changed = true;
    } else if (m_Options.m_nReplaceProcessing == 2) {
        CString foundText;
        NarrowToWide(found, length > 0 ? length : 0, foundText, m_nTextMode);
        MatchFoundCase(foundText, m_Item.m_strReplace);
        changed = true;
    }
    if (ExpandFileVariables(m_Item.m_strReplace, m_strCurrentFile)) changed = true;
    if (changed) WideToNarrow(m_Item.m_strReplace, m_Item.m_strNarrowReplace, m_nTextMode);
}

// ---- Questions ----

int CLxDlg::AskRunQuestion(const CString& text, int kind)
{
    if (!m_pRunQuestion) m_pRunQuestion = new CKsMessageDlg(nullptr);
    m_pRunQuestion->m_strMessage = text;
    m_pRunQuestion->m_nKind = kind;
    const int answer = m_pRunQuestion->DoModal();
    return answer < 0 ? IDCANCEL : answer;
}

int CLxDlg::ConfirmReplace(const CString& preview, CCachedHit& record)
{
    CReplDlg dlg(preview, &m_bReplaceRestInFile, &m_bReplaceAllRemaining, &m_bSkipRestOfFile, &m_bStopped,
                 m_ResultsList.m_nHitSpacing, &record, this);
    dlg.m_List.m_clrFound = m_crStringColor;
    dlg.m_List.m_clrFileHeader = m_crFileColor;
    dlg.m_List.m_clrSelectedHit = m_crSelectedFoundColor;
    dlg.m_List.m_strPendingFile = m_strCurrentFile;
    dlg.m_pstrRestInDir = &m_strRestInDir;
    dlg.m_pbSkipRestInDir = &m_bSkipRestInDir;
    return dlg.DoModal();
}

// ---- The scan of one buffer ----

namespace {

// Writes to the pass's output; a failure stops the run after the report that fits it.
enum WriteKind { WriteUnchanged, WriteReplacement, WriteTail };

}  // namespace

bool CLxDlg::WritePassOutput(CFile* report, const void* bytes, int count, int kind)
{
    if (!m_pOutputFile || count <= 0) return true;
    try {
        m_pOutputFile->Write(bytes, (unsigned int)count);
        return true;
    } catch (const CFileException& error) {
        ReportPassWriteError(report, kind == WriteReplacement ? 0
                                     : kind == WriteTail      ? IDS_RUN_ERROR_WRITING_REPLACE
                                                              : IDS_RUN_ERROR_WRITING_TEMP,
                             error);
        return false;
    }
}

void CLxDlg::ReportPassWriteError(CFile* report, UINT errorId, const CFileException& error)
{
    // A full disk or a file another program holds ends this file, never the run: the file
    // stays as it was, the error is said with the system's message, the next file follows,
    // and "interrupted by the user" stays for a real stop.
    CString line;
    if (errorId) {
        line.LoadString(errorId);
        line += L" ";
    }
    CString name = m_strCurrentFile;
    const int slash = name.ReverseFind(L'\\');
    if (slash >= 0) name = name.Mid(slash + 1);
    line += name;
    const CString system = error.GetSystemMessage();
    if (!system.IsEmpty()) {
        line += L": ";
        line += system;
    }
    line.TrimRight();
    m_ResultsList.AddTextLine(report, line);
    if (m_Options.m_nPromptMode != 2 && !m_bReplaceAllRemaining && !m_bQuietMode) LxMessageBox(line, MB_OK);
    m_bFileFailed = 1;
    m_bEndFileItems = 1;
}

// A line feed at offset q of the buffer, counted once even when the overlap brings it
// back in the next buffer.
inline void CLxDlg::CountLineBreak(int q)
{
    const int offset = m_nBufferOffset + q;
    if (offset > m_nLastLineBreak || m_nLineCount == 0) {
        m_nLastLineBreak = offset;
        ++m_nLineCount;
    }
}

int CLxDlg::HandleOccurrence(CFile* report, unsigned char* start, int n, unsigned char*& w, unsigned char* occ,
                             int length, int* replacements)
{
    const bool replaceRun = m_pOutputFile != nullptr;
    const int mode = m_nTextMode;
    const int prompt = m_Options.m_nPromptMode;
    const bool noPrompt = (prompt == 1 || prompt == 2) && !m_bSkipRestOfFile;
    CSearcher* searcher = m_Item.m_bUsePattern ? m_Item.GetSearcher(mode) : nullptr;

    CString line;
    CString full;
    CHitInfo hit;
    if (!m_bSkipRestOfFile) {
        int number = 0;
        FormatHitLine(line, (const char*)start, (const char*)occ, n, &number);
        if (mode == TE_BINARY) {
            full = m_ResultsList.FormatBinaryPrefix(number);
            hit.m_nFileOffset = number;
        } else {
            full = m_ResultsList.FormatLinePrefix(number);
            hit.m_nLineNumber = number;
        }
        full += line;
        hit.m_nTextEncoding = mode;
        if (!m_bBatch) {
            // Column: the bytes back to the line break before the occurrence; in UTF-16
            // text the 16-bit characters, so that a character whose high byte happens
            // to be a line-break code (U+0A41) or is not zero (Cyrillic) counts once.
            int steps = 0;
            if (mode == TE_UTF16LE && ((occ - start) & 1) == 0) {
                for (const unsigned char* q = occ; q - 2 >= start; q -= 2) {
                    const unsigned int unit = q[-2] | (q[-1] << 8);
                    if (unit == '\n' || unit == '\r') break;
                    ++steps;
                }
            } else {
                int zeros = 0;
                for (const unsigned char* q = occ; q > start; --q) {
                    const unsigned char c = q[-1];
                    if (IsLineBreakByte(c)) break;
                    ++steps;
                    if (c == 0) ++zeros;
                }
                if (mode == TE_UTF16LE) steps -= zeros;
            }
            hit.m_nColumn = steps;
            hit.m_FoundBytes.Assign((const char*)occ, length);
        }
        if (m_Options.m_bShowFiles) m_ResultsList.AddPendingHit(full, hit, m_bShowHitsOnOneLine, m_nMaxDisplayChars);
    }

    const bool display = m_Options.m_bDisplayReplaceString != 0;
    if (replaceRun || display) {
        if (searcher) {
            if (!m_bSkipRestOfFile) searcher->GetReplaceText(m_Item.m_strNarrowReplace);
        } else {
            // Each hit starts again from the replace bytes of the file, or the found text
            // and case of the first hit would stand in every later one.
            m_Item.RestoreHitReplace();
        }
        PrepareReplaceText((const char*)occ, length);
        if (m_Item.ExpandFoundText((const char*)occ, length, mode) > 0)
            WideToNarrow(m_Item.m_strReplace, m_Item.m_strNarrowReplace, mode);
    }

    bool replaced = false;
    if (replaceRun) {
        if (prompt == 1 || prompt == 2) {
            replaced = noPrompt;
        } else if (m_bSkipRestOfFile) {
            replaced = false;
        } else if (m_bReplaceRestInFile || m_bReplaceAllRemaining) {
            replaced = true;
        } else {
            CString preview = RunText(IDS_RUN_REPLACE_PREVIEW, L"Replace - ");
            BuildReplacePrompt(preview, line);
            CCachedHit record(full, hit);
            replaced = ConfirmReplace(preview, record) == IDOK;
        }
    }

    if (m_bStopped) return 1;
    unsigned char* after = occ + length;
    if (!replaceRun) {
        if (display) {
            CString text = m_Item.m_strReplace;
            text += MARK_FILE_INFO;
            m_ResultsList.FlushFile(report, CString(), text);
        }
        if (m_Options.m_bOneHit) return 1;
    } else if (!replaced) {
        if (!WritePassOutput(report, w, (int)(after - w), WriteUnchanged)) return 1;
    } else {
        if (display) {
            CString text = m_Item.m_strReplace;
            text += MARK_FILE_INFO;
            m_ResultsList.FlushFile(report, CString(), text);
        }
        if (!WritePassOutput(report, w, (int)(occ - w), WriteUnchanged)) return 1;
        const CByteString& bytes = m_Item.m_strNarrowReplace;
        if (!WritePassOutput(report, bytes.GetData(), bytes.GetLength(), WriteReplacement)) return 1;
        m_nSizeDelta += length - bytes.GetLength();
        ++*replacements;
        if (m_Options.m_bOneHit) m_bSkipRestOfFile = 1;
    }
    w = after;
    return 0;
}

int CLxDlg::SearchBuffer(CFile* report, int n, char* data, int* replacements)
{
    unsigned char* const start = (unsigned char*)data;
    unsigned char* const end = start + (n > 0 ? n : 0);
    unsigned char* p = start;
    unsigned char* w = start;
    const int keep = -m_nOverlap;
    const int mode = m_nTextMode;
    const bool text = mode != TE_BINARY;
    const bool utf16 = mode == TE_UTF16LE;
    int hits = 0;
    bool stoppedScan = false;
    unsigned char* deferFrom = nullptr;

    if (m_Item.m_bUsePattern) {
        CSearcher* searcher = m_Item.GetSearcher(mode);
        const bool endsFile = m_nOverlap == 0;
        while (p < end && end - w >= keep) {
            const int found = searcher->Search((char*)w, (int)(end - w), n, m_nBufferOffset, (int)(w - start),
                                               &m_nLastLineBreak, &m_nLineCount, endsFile);
            if (found < 0) break;
            searcher->GetMatchText(m_Item.m_strNarrowSearch);
            NarrowToWide(m_Item.m_strNarrowSearch, m_Item.m_strSearch, mode);
            const int length = m_Item.m_strNarrowSearch.GetLength();
            unsigned char* after = w + found;
            unsigned char* occ = after - length;
            if (occ < w) occ = w;
            if (text) {
                m_nHitLine = m_nLineCount;
                for (unsigned char* q = occ; q < after; ++q)
                    if (*q == 10 && (!utf16 || (((q - start) & 1) == 0 && (q + 1 >= end || q[1] == 0))))
                        CountLineBreak((int)(q - start));
            }
            if (m_Item.m_bHtmlMode &&
                !HtmlFoundTextMatches(m_Item.m_strSearch, m_Item.m_strOrigSearch, m_Item.m_bMatchCase != 0)) {
                unsigned char* next = after;
                if (next == w && next < end) ++next;
                if (m_pOutputFile && !WritePassOutput(report, w, (int)(next - w), WriteUnchanged)) {
                    stoppedScan = true;
                    break;
                }
                w = p = next;
                continue;
            }
            ++hits;
            if (HandleOccurrence(report, start, n, w, occ, (int)(after - occ), replacements)) {
                stoppedScan = true;
                break;
            }
            // An empty match goes on one byte later, so that it is not found again.
            if (after == occ && w < end) {
                if (m_pOutputFile && !WritePassOutput(report, w, 1, WriteUnchanged)) {
                    stoppedScan = true;
                    break;
                }
                ++w;
            }
            p = w;
        }
    } else {
        const CByteString& search = m_Item.m_strNarrowSearch;
        const int length = search.GetLength();
        if (length > 0) {
            const unsigned char* s = search.Bytes();
            const bool ignoreCase = !m_Item.m_bMatchCase;
            const bool utf8 = mode == TE_UTF8;
            const bool wholeWord = m_Item.m_bWholeWord != 0;
            const int u = utf16 ? 1 : 0;
            const int last = length - 1;
            CByteString& upper = m_SearchUpper;
            if (ignoreCase) {
                upper = search;
                if (utf16)
                    UpperCaseUtf16(upper);
                else if (utf8)
                    UpperCaseUtf8(upper);
                else
                    UpperCaseAnsi(upper);
                // A character whose capital takes other bytes cannot be compared by
                // position: it is then compared as entered.
                if (upper.GetLength() != length) upper = search;
            }
            const bool* word = WordByteTable();
            const unsigned char* fold = AnsiFoldTable();
            // Whole bytes decide where a match can start, except where a character of
            // several bytes is compared without regard to case.
            const bool fastSkip = !utf16 && !(utf8 && ignoreCase);
            const unsigned char first = s[0];
            const unsigned char firstUpper = ignoreCase ? upper.Bytes()[0] : first;
            int matched = 0;
            while (p < end && end - w >= keep) {
                if (matched == 0 && fastSkip) {
                    // Nothing matched yet: run to the next candidate first byte, counting
                    // the line feeds on the way.
                    if (ignoreCase) {
                        while (p < end && fold[*p] != firstUpper) {
                            if (*p == 10 && text) CountLineBreak((int)(p - start));
                            ++p;
                        }
                    } else {
                        while (p < end && *p != first) {
                            if (*p == 10 && text) CountLineBreak((int)(p - start));
                            ++p;
                        }
                    }
                    if (p >= end) break;
                }
                if (text && *p == 10 && (!utf16 || (((p - start) & 1) == 0 && (p + 1 >= end || p[1] == 0))))
                    CountLineBreak((int)(p - start));
                unsigned char* charStart = p;
                const int matchedBefore = matched;
                const unsigned char c = *p;
                if (c != s[matched] || (utf8 && ignoreCase && c >= 0x80)) {
                    bool same = false;
                    if (ignoreCase) {
                        const unsigned char* cursor = p;
                        int position = matched;
                        same = MatchCharNoCase(cursor, upper, search, position, (TextEncoding)mode,
                                               (int)(end - p - 1));
                        if (same) {
                            p = (unsigned char*)cursor;
                            matched = position;
                        }
                    }
                    if (!same) {
                        p = charStart - matched + 1;
                        matched = 0;
                        continue;
                    }
                }
                if (wholeWord) {
                    if (matchedBefore == 0 &&
                        (charStart - start > u ? word[charStart[-u - 1]]
                                               : charStart == start && m_nWordBefore >= 0 && word[m_nWordBefore])) {
                        p = charStart + 1;
                        matched = 0;
                        continue;
                    }
                    if (matched == last && p < end - 1 && word[p[1]]) {
                        p = p - last + 1;
                        matched = 0;
                        continue;
                    }
                    // A word that ends this buffer may go on in the next one: it is left to
                    // that buffer, which then starts one character before it so that the
                    // character in front can be judged too.
                    if (matched == last && p >= end - 1 && keep > 0) {
                        unsigned char* resume = p - last - u - 1;
                        if (resume < w) resume = w;
                        if (resume > start) {
                            deferFrom = resume;
                            break;
                        }
                    }
                }
                m_nHitLine = m_nLineCount;
                if (matched < last) {
                    ++matched;
                    ++p;
                    continue;
                }
                unsigned char* occ = p - last;
                matched = 0;
                ++hits;
                if (HandleOccurrence(report, start, n, w, occ, length, replacements)) {
                    stoppedScan = true;
                    break;
                }
                p = w;
            }
        }
    }

    if (!stoppedScan && !m_bStopped && deferFrom) {
        if (m_pOutputFile) WritePassOutput(report, w, (int)(deferFrom - w), WriteTail);
        m_nOverlap = -(int)(end - deferFrom);
    } else if (!stoppedScan && !m_bStopped) {
        const int rest = (int)(end - w);
        if (rest < keep)
            m_nOverlap = -rest;
        else if (m_pOutputFile)
            WritePassOutput(report, w, rest - keep, WriteTail);
    }
    return hits;
}

// ---- One item pass ----

bool CLxDlg::RunItemPass(CFile* report, int replace)
{
    bool repeat = false;
    bool first = true;
    bool prepended = false;
    const unsigned int size = m_nReadBufferSize;
    unsigned char* const buffer = (unsigned char*)m_pReadBuffer;
    try {
        for (;;) {
            PumpMessages();
            unsigned int got = 0;
            try {
                got = m_pInputFile->Read(buffer, size);
            } catch (const CFileException&) {
                CString line = RunText(IDS_RUN_ERROR_READING_FILE, L"Error reading file");
                line += L" ";
                line += m_strCurrentFile;
                m_ResultsList.AddTextLine(report, line);
                m_bFileFailed = 1;
                m_bEndFileItems = 1;
                return false;
            }
            int n = (int)got;
            const bool full = got == size;
            int skipped = 0;
            if (first && replace && m_pOutputFile) {
                const int done = RunWholeFileOperation(report, buffer, n, &skipped);
                if (done == 1) return false;
                prepended = done == 2;
            }
            if (n <= 0) {
                // An empty file is prepared too, so that an append uses this file's texts.
                if (first && !prepended) DetectFileEncoding(buffer, 0);
                break;
            }
            if (m_bStopped) return false;
            if (first) {
                if (!prepended) {
                    skipped = DetectFileEncoding(buffer, n);
                } else if (m_nTextMode != TE_UTF16LE) {
                    const int probe = n < 1024 ? n : 1024;
                    for (int i = 0; i < probe; ++i)
                        if (buffer[i] < 9) {
                            m_nTextMode = TE_BINARY;
                            break;
                        }
                }
                first = false;
            }
            unsigned char* data = buffer + skipped;
            n -= skipped;

            if (full) {
                const int length = m_Item.m_strNarrowSearch.GetLength();
                const int u = m_nTextMode == TE_UTF16LE ? 1 : 0;
                if (m_Item.m_bUsePattern)
                    m_nOverlap = u - length - m_Item.GetSearcher(m_nTextMode)->MaxMatchLength() + 1;
                else if (m_Item.m_bWholeWord)
                    m_nOverlap = u ? u - length - 1 : u - length;
                else
                    m_nOverlap = u - length + 1;
                if (m_nOverlap > 0) m_nOverlap = 0;
                // The next buffer must start after this one did, however small the
                // buffer is against the longest match.
                if (-m_nOverlap >= n) m_nOverlap = n > 1 ? -(n - 1) : 0;
            } else {
                m_nOverlap = 0;
            }

            if (m_nTextMode == TE_BINARY && !m_Options.m_bProcessBinaryFiles) {
                // The output of a replace pass still becomes the file when an earlier item
                // replaced something: it gets this input unchanged.
                if (m_pOutputFile) CopyPassUnchanged(data, n);
                return false;
            }
            if (!m_bStopped && m_pProgress) m_pProgress->Advance(n);
            if (m_nBufferOffset == 0) m_nWordBefore = -1;
            int replaced = 0;
            const int hits = SearchBuffer(report, n, (char*)data, &replaced);
            if (m_bStopped && m_pProgress) m_pProgress->DestroyWindow();
            m_nBufferOffset += n;
            m_Item.m_nHitsInFile += hits;
            m_Item.m_nReplacedInFile += replaced;
            m_nFileReplacements += replaced;
            m_nFileHits += hits;
            m_nOccurrencesFound += hits;
            if (!replace) {
                if (m_nFileHits > 0 && m_Options.m_bOneHit) return false;
                if (m_Options.m_nBuffersToProcess != 0 &&
                    (unsigned int)m_nBufferOffset >= m_Options.m_nBuffersToProcess * size)
                    return false;
            }
            if (m_bStopped || m_bFileFailed) return false;
            if (full) {
                try {
                    m_pInputFile->Seek(m_nOverlap, CFile::current);
                } catch (const CFileException&) {
                    ReportFileError(m_strCurrentFile.GetString(), report, IDS_RUN_ERROR_SEEKING);
                    return false;
                }
                {
                    // The next buffer starts at n + m_nOverlap; its whole-word test needs
                    // the character in front, whose low byte is u + 1 bytes back.
                    const int front = n + m_nOverlap - (m_nTextMode == TE_UTF16LE ? 2 : 1);
                    m_nWordBefore = front >= 0 ? data[front] : -1;
                }
                m_nBufferOffset += m_nOverlap;
                continue;
            }
            // Another pass only after one that replaced something: a pass that replaced
            // nothing leaves the same text, and so would every pass after it.
            if (m_Item.m_nReplacedInFile > 0 && m_nFileRepeat + 1 < m_Item.m_nRepeatCount) {
                ++m_nFileRepeat;
                repeat = true;
            }
        }

        // The end of the file: an append item adds its replace text.
        if (!m_bSkipRestOfFile && m_pOutputFile && m_Item.m_bAppend) {
            if (m_Options.m_nPromptMode == 0 && !m_bReplaceRestInFile && !m_bReplaceAllRemaining) {
                const int answer = AskRunQuestion(RunText(IDS_RUN_APPEND_QUESTION, L"Append the replace string to file?"), 101);
                if (answer == CKsMessageDlg::KS_YES_TO_ALL) {
                    m_bReplaceAllRemaining = 1;
                } else if (answer == IDNO) {
                    return repeat;
                } else if (answer != IDYES) {
                    m_bStopped = 1;
                    if (m_pProgress) m_pProgress->DestroyWindow();
                    return repeat;
                }
            }
            m_Item.RestoreHitReplace();
            const CByteString& bytes = m_Item.m_strNarrowReplace;
            if (!WritePassOutput(report, bytes.GetData(), bytes.GetLength(), WriteReplacement)) return false;
            m_nSizeDelta -= bytes.GetLength();
            ++m_nFileHits;
            ++m_nFileReplacements;
            ++m_nOccurrencesFound;
            m_Item.m_nHitsInFile = 1;
            m_Item.m_nReplacedInFile = 1;
            CString line = RunText(IDS_RUN_APPENDED, L"Replace string appended to end of the file");
            line += MARK_FILE_INFO;
            m_ResultsList.FlushFile(report, line, nullptr);
        }
    } catch (const CFileException& error) {
        // A write of the pass's own steps (a byte-order mark, a prepended text, an
        // unchanged copy) that failed.
        ReportPassWriteError(report, IDS_RUN_ERROR_WRITING_TEMP, error);
        return false;
    }
    return repeat;
}
