// The buffer loop of a run: one item pass over a file read buffer by buffer, the scan of
// each buffer (pattern items through the item's searcher, literal items by a byte scan
// with the engine's compare), the hit lines handed to the results list, the replacement
// of each occurrence and the pass's output.
#include "app/LxDlg.h"
#include "app/HitLineText.h"
#include "app/RunText.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/HtmlMode.h"
#include "engine/ReplaceCase.h"
#include "engine/ScanSkip.h"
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

inline bool IsLineBreakByte(unsigned char c) { return c == 10 || c == 13; }

}  // namespace

// ---- Hit lines ----

CString& CLxDlg::FormatHitLine(CString& out, const char* startChars, const char* matchChars, int n,
                               int64_t* lineOrOffset)
{
    const unsigned char* b = (const unsigned char*)startChars;
    const int e = (int)(matchChars - startChars);
    const int mode = m_nTextMode;
    const bool utf16 = mode == TE_UTF16LE;
    int found = m_Item.m_strNarrowSearch.GetLength();
    if (found < 0) found = 0;

    if (mode == TE_BINARY) {
        *lineOrOffset = m_nBufferOffset + e;
    } else {
        const bool lineBreak = e < n && IsLineBreakByte(b[e]) && (!utf16 || e + 1 >= n || b[e + 1] == 0);
        *lineOrOffset = m_nHitLine + (lineBreak ? 2 : 1);
    }

    const HitLineBytes inBuffer{b, n, e, found, m_nBufferOffset == 0, m_bBufferEndsFile};
    if (!BuildHitLineBytes(inBuffer, mode, m_nMaxDisplayChars, m_HitLineBytes)) {
        // The line goes on past the buffer's start or end: it is made from the file
        // around the occurrence, so that its text does not depend on where buffers end.
        const int unit = utf16 ? 2 : 1;
        const int64_t margin = ((int64_t)(m_nMaxDisplayChars > 0 ? m_nMaxDisplayChars : 0) + 4) * unit;
        const int64_t at = m_nBufferOffset + e;
        const int64_t from = at - margin > 0 ? at - margin : 0;
        const int64_t wanted = at - from + found + margin;
        if (ReadTextWindow(from, (int)wanted) && (int64_t)m_HitLineWindow.size() >= at - from + found) {
            const HitLineBytes inWindow{(const unsigned char*)m_HitLineWindow.data(), (int)m_HitLineWindow.size(),
                                        (int)(at - from), found, from == 0,
                                        (int64_t)m_HitLineWindow.size() < wanted};
            BuildHitLineBytes(inWindow, mode, m_nMaxDisplayChars, m_HitLineBytes);
        }
    }
    NarrowToWide(m_HitLineBytes, out, mode);
    return out;
}

bool CLxDlg::ReadTextWindow(int64_t from, int count)
{
    // Read at its offset from the input (its own kept bytes too); its position, where the
    // next buffer is read from, stays.
    m_HitLineWindow.resize(count > 0 ? (size_t)count : 0);
    if (!m_pInputFile || count <= 0) return false;
    try {
        m_HitLineWindow.resize(m_pInputFile->ReadAt((uint64_t)(m_nTextStart + from), &m_HitLineWindow[0], (unsigned)count));
    } catch (const CFileException&) {
        return false;
    }
    return true;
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

void CLxDlg::StartPassOutput()
{
    if (m_bPassOutputLive || !m_pOutputFile || !m_pInputFile) return;
    m_pOutputFile->SeekToBegin();
    m_pOutputFile->SetLength(0);
    // The input's first bytes, read again where the pass has read past them.
    const int64_t chunk = 1 << 20;
    for (int64_t done = 0; done < m_nPassSame;) {
        if (m_PassCopy.empty()) m_PassCopy.resize((size_t)chunk);
        const int64_t left = m_nPassSame - done;
        const unsigned int got =
            m_pInputFile->ReadAt((uint64_t)done, m_PassCopy.data(), (unsigned int)(left < chunk ? left : chunk));
        // An input that gives less than it gave before has changed under the run.
        if (got == 0) CFileException::Throw(CFileException::endOfFile, ERROR_HANDLE_EOF, m_strCurrentFile);
        m_pOutputFile->Write(m_PassCopy.data(), got);
        done += got;
    }
    m_bPassOutputLive = 1;
}

bool CLxDlg::WritePassOutput(CFile* report, const void* bytes, int count, int kind)
{
    if (!m_pOutputFile) return true;
    // The input's own bytes, while nothing has changed, are only counted.
    if (!m_bPassOutputLive && kind != WriteReplacement) {
        if (count > 0) m_nPassSame += count;
        return true;
    }
    try {
        StartPassOutput();
        if (count <= 0) return true;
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

void CLxDlg::CountLineFeeds(const unsigned char* start, int n, int from, int to)
{
    if (m_nTextMode == TE_BINARY || to <= from) return;
    ::CountLineFeeds(start, from, to, n, m_nTextMode == TE_UTF16LE, m_nBufferOffset, &m_nLastLineBreak, &m_nLineCount);
}

int CLxDlg::HandleOccurrence(CFile* report, unsigned char* start, int n, unsigned char*& w, unsigned char* occ,
                             int length, int* replacements)
{
    const bool replaceRun = m_pOutputFile != nullptr;
    const int mode = m_nTextMode;
    const int prompt = m_Options.m_nPromptMode;
    const bool noPrompt = (prompt == 1 || prompt == 2) && !m_bSkipRestOfFile;
    CSearcher* searcher = m_Item.m_bUsePattern ? m_Item.GetSearcher(mode) : nullptr;

    // The line and its prefixed form are the run's own texts, used again hit after hit.
    CString& line = m_strHitLine;
    CString& full = m_strHitFull;
    line.Empty();
    CHitInfo hit;
    if (!m_bSkipRestOfFile) {
        int64_t number = 0;
        FormatHitLine(line, (const char*)start, (const char*)occ, n, &number);
        if (mode == TE_BINARY) {
            m_ResultsList.FormatBinaryPrefix(number, full);
            hit.m_nFileOffset = number;
        } else {
            m_ResultsList.FormatLinePrefix(number, full);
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
    const int unit = utf16 ? 2 : 1;
    const bool endsFile = m_bBufferEndsFile;
    int hits = 0;
    bool stoppedScan = false;
    // Where the next buffer must start because an occurrence there could not be judged
    // whole in this one (null: wherever the overlap puts it).
    unsigned char* deferFrom = nullptr;
    // Line feeds before this point are counted (literal scan).
    unsigned char* counted = start;
    // The pattern scan's line counters as they were before a search that found nothing
    // in a buffer that does not end the file: such a search counts to the buffer's end,
    // but the next buffer starts earlier and may find something there.
    bool restoreLines = false;
    int64_t linesBefore = 0, breakBefore = 0;

    if (m_Item.m_bUsePattern) {
        CSearcher* searcher = m_Item.GetSearcher(mode);
        // A match is judged whole when the longest match from its start (and a line break
        // after it) lies inside the buffer, or the buffer ends the file.
        const int whole = searcher->MaxMatchLength() + 4 * unit;
        while (p < end && end - w >= keep) {
            linesBefore = m_nLineCount;
            breakBefore = m_nLastLineBreak;
            const int found = searcher->Search((char*)w, (int)(end - w), n, m_nBufferOffset, (int)(w - start),
                                               &m_nLastLineBreak, &m_nLineCount, endsFile);
            if (found < 0) {
                restoreLines = !endsFile;
                break;
            }
            searcher->GetMatchText(m_Item.m_strNarrowSearch);
            const int length = m_Item.m_strNarrowSearch.GetLength();
            unsigned char* after = w + found;
            unsigned char* occ = after - length;
            if (occ < w) occ = w;
            if (!endsFile && end - occ < whole) {
                // The match may go on in the next buffer (or an earlier start may match
                // there): the next buffer starts early enough to find it whole, unless
                // this one cannot be left any earlier.
                unsigned char* next = end - whole - 2 * unit;
                if (next < w) next = w;
                if (next <= start && after + 2 * unit > end) {
                    next = occ - 2 * unit;
                    if (next < w) next = w;
                }
                if (utf16 && ((next - start) & 1)) --next;
                if (next > start) {
                    // The counters went up to the match; the next buffer counts from there.
                    deferFrom = next;
                    break;
                }
            }
            NarrowToWide(m_Item.m_strNarrowSearch, m_Item.m_strSearch, mode);
            if (text) {
                m_nHitLine = m_nLineCount;
                CountLineFeeds(start, n, (int)(occ - start), (int)(after - start));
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
            // An empty match goes on one character later, so that it is not found again.
            if (after == occ && w < end) {
                const int step = utf16 && end - w >= 2 ? 2 : 1;
                if (m_pOutputFile && !WritePassOutput(report, w, step, WriteUnchanged)) {
                    stoppedScan = true;
                    break;
                }
                w += step;
            }
            p = w;
        }
    } else {
        const CByteString& search = m_Item.m_strNarrowSearch;
        const int length = search.GetLength();
        if (length > 0) {
            const bool ignoreCase = !m_Item.m_bMatchCase;
            const bool wholeWord = m_Item.m_bWholeWord != 0;
            m_LiteralScan.Prepare(search, !ignoreCase, mode);
            const int context = wholeWord ? 4 : 0;   // the bytes of a character on each side
            const int lastStart = n - length;        // the last place the literal fits
            while (end - w >= keep) {
                const int from = (int)(p - start);
                if (from > lastStart) break;
                const int at = m_LiteralScan.Find(start, from, lastStart, n);
                if (at > lastStart) break;
                unsigned char* c = start + at;
                p = c + unit;
                if (wholeWord) {
                    bool wordBefore;
                    if (at >= context || m_nWordBefore == 0) {
                        wordBefore = m_WordChars.Before(c, at);
                    } else {
                        // The character in front begins in the buffer before this one.
                        unsigned char joined[8];
                        int k = 0;
                        for (int i = 0; i < m_nWordBefore; ++i) joined[k++] = m_WordBefore[i];
                        for (int i = 0; i < at; ++i) joined[k++] = start[i];
                        wordBefore = m_WordChars.Before(joined + k, k);
                    }
                    if (wordBefore) continue;
                    unsigned char* afterWord = c + length;
                    if (!endsFile && end - afterWord < context) {
                        // The character after it may lie in the next buffer: the word is
                        // left to that one, which starts far enough in front of it for the
                        // character before to be judged too.
                        unsigned char* resume = c - context;
                        if (resume < w) resume = w;
                        if (resume > start) {
                            deferFrom = resume;
                            break;
                        }
                    }
                    if (m_WordChars.At(afterWord, (int)(end - afterWord))) continue;
                }
                if (text) {
                    CountLineFeeds(start, n, (int)(counted - start), at);
                    m_nHitLine = m_nLineCount;
                    CountLineFeeds(start, n, at, at + length);
                    counted = c + length;
                }
                ++hits;
                if (HandleOccurrence(report, start, n, w, c, length, replacements)) {
                    stoppedScan = true;
                    break;
                }
                p = w;
                if (counted < w) counted = w;
            }
        }
    }

    unsigned char* nextStart = end;
    if (!stoppedScan && !m_bStopped && deferFrom) {
        if (m_pOutputFile) WritePassOutput(report, w, (int)(deferFrom - w), WriteTail);
        m_nOverlap = -(int)(end - deferFrom);
        nextStart = deferFrom;
    } else if (!stoppedScan && !m_bStopped) {
        const int rest = (int)(end - w);
        if (rest < keep) {
            m_nOverlap = -rest;
            nextStart = w;
        } else {
            if (m_pOutputFile) WritePassOutput(report, w, rest - keep, WriteTail);
            nextStart = end - keep;
        }
    }
    // Lines are counted up to where the next buffer starts; it counts on from there. After
    // the last buffer of the file no line is asked for.
    if (text && !endsFile) {
        if (m_Item.m_bUsePattern) {
            if (restoreLines) {
                m_nLineCount = linesBefore;
                m_nLastLineBreak = breakBefore;
                if (utf16)
                    CountLineBreaks16(start, (int)(w - start), (int)(nextStart - start), n, false, m_nBufferOffset,
                                      &m_nLastLineBreak, &m_nLineCount);
                else
                    CountLineBreaks8(start, (int)(w - start), (int)(nextStart - start), n, false, m_nBufferOffset,
                                     &m_nLastLineBreak, &m_nLineCount);
            }
        } else if (counted < nextStart) {
            CountLineFeeds(start, n, (int)(counted - start), (int)(nextStart - start));
        }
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
            if (m_bFileShowPending && m_ShowGate.Due(::GetTickCount64())) ShowRunFileName();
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
                m_nTextStart = skipped;
                m_WordChars.Prepare(m_nTextMode);
            }
            unsigned char* data = buffer + skipped;
            n -= skipped;

            m_bBufferEndsFile = !full;
            if (full) {
                // What the next buffer must read again: enough that an occurrence which
                // cannot be judged whole in this one is found whole there.
                const int unit = m_nTextMode == TE_UTF16LE ? 2 : 1;
                int keep;
                if (m_Item.m_bUsePattern)
                    keep = m_Item.GetSearcher(m_nTextMode)->MaxMatchLength() + 4 * unit;
                else if (m_Item.m_bWholeWord)
                    keep = m_Item.m_strNarrowSearch.GetLength() - 1 + 4;
                else
                    keep = m_Item.m_strNarrowSearch.GetLength() - unit;
                if (keep < 0) keep = 0;
                // UTF-16 buffers start at whole units.
                if (unit == 2 && ((n - keep) & 1)) ++keep;
                // The next buffer must start after this one did, however small the
                // buffer is against the longest match.
                if (keep >= n) keep = n > unit ? n - unit : 0;
                m_nOverlap = -keep;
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
            if (m_nBufferOffset == 0) m_nWordBefore = 0;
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
                    (uint64_t)m_nBufferOffset >= (uint64_t)m_Options.m_nBuffersToProcess * size)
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
                    // the character in front, whose bytes (up to four) end there.
                    const int next = n + m_nOverlap;
                    unsigned char joined[8];
                    int k = 0;
                    if (next < 4)
                        for (int i = 0; i < m_nWordBefore; ++i) joined[k++] = m_WordBefore[i];
                    for (int i = next < 4 ? 0 : next - 4; i < next; ++i) joined[k++] = data[i];
                    const int keepBytes = k < 4 ? k : 4;
                    for (int i = 0; i < keepBytes; ++i) m_WordBefore[i] = joined[k - keepBytes + i];
                    m_nWordBefore = keepBytes;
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
            // A disk file (the only kind a run reads) gives less than asked only at its
            // end: no read that would give nothing follows.
            break;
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
