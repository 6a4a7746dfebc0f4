// Per-file preparation of a run: the text encoding of a file decided from its first
// buffer, and the current item's texts and searcher made for that encoding.
#include "app/LxDlg.h"
#include "app/RunText.h"
#include "files/Reformat.h"
#include "results/KsMessageDlg.h"
#include "results/ProgressDlg.h"
#include "resource.h"
#include "engine/EngineGlobals.h"
#include "engine/ScanSkip.h"
#include "engine/Searcher.h"
#include "engine/TextHelpers.h"
#include "engine/VariableExpansion.h"
#include "files/DownLoadFile.h"
#include "files/FolderUtils.h"
#include "framework/LxMessageBox.h"
#include <algorithm>
#include <cstring>

namespace {

// A declaration that names an ISO encoding keeps an XML file in the ANSI code page.
const char kIsoXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"iso-";
// Counts the characters without the closing zero, as the comparison runs over exactly this many
// bytes: 29 up to and including "encoding=", then 5 for the quote and "iso-".
const int kIsoXmlDeclarationLength = 34;
const char kUtf8Charset[] = "charset=utf-8";
const int kUtf8CharsetLength = 13;

// Folds only the ASCII letters A to Z and leaves other bytes as they are. It does no bounds check:
// the caller must have at least length bytes in data.
bool StartsWithNoCase(const unsigned char* data, const char* text, int length)
{
    for (int i = 0; i < length; ++i) {
        unsigned char a = data[i], b = (unsigned char)text[i];
        if (a >= 'A' && a <= 'Z') a = (unsigned char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = (unsigned char)(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

}  // namespace

// "charset=utf-8", exactly, in the bytes read before the first zero byte. Every file's
// first buffer is asked: the places are found by the searcher's skip scanner, not byte
// by byte.
bool DeclaresUtf8Charset(const unsigned char* data, int n)
{
    // Built on the first call and kept, so later files pay only for the scan.
    static const CScanSkip charset = [] {
        CScanSkip skip;
        skip.BuildLiteral((const unsigned char*)kUtf8Charset, kUtf8CharsetLength, true, TE_ANSI);
        return skip;
    }();
    // The last place where all 13 bytes still fit. With n = 20 it is 7; with n = 12 it is -1, the
    // loop does not run and the answer is false.
    const int lastStart = n - kUtf8CharsetLength;
    for (int q = 0; q <= lastStart;) {
        const int at = charset.Next(data, q, lastStart + 1, n);
        if (at > lastStart) return false;
        // The scanner gives only a candidate place, so the bytes are compared in full. The first
        // true match settles the answer: a zero byte before it would also lie before a later
        // match.
        if (std::memcmp(data + at, kUtf8Charset, kUtf8CharsetLength) == 0)
            return std::find(data, data + at, 0) == data + at;
        q = at + 1;
    }
    return false;
}

// The extension alone makes a file UTF-8 here; the content is asked only for the ISO declaration
// that overrules it. An empty extension list turns the test off, and so does the item's HTML mode.
bool CLxDlg::IsXmlUtf8File(const unsigned char* data, int n) const
{
    if (m_Item.m_bHtmlMode) return false;
    CString list = m_strXmlExtensions;
    list.MakeLower();
    if (list.IsEmpty() || !IsExtensionInList(m_strCurrentFile, list)) return false;
    return !(n > kIsoXmlDeclarationLength && StartsWithNoCase(data, kIsoXmlDeclaration, kIsoXmlDeclarationLength));
}

// The order matters. The texts start again from the originals, because the variables of the
// previous file were expanded into the working copies; then come the item's modes, the expansion,
// and last the narrowing, which must see the final text. Pattern items skip the expansion here and
// get a searcher for the encoding instead.
void CLxDlg::PrepareItemForFile(CSearchItem& item, int encoding)
{
    item.m_strSearch = item.m_strOrigSearch;
    item.m_strReplace = item.m_strOrigReplace;
    item.PrepareForRun(&m_ResultsList, m_Options.m_bCountAcrossFiles);
    if (!item.m_bUsePattern) {
        ExpandFileVariables(item.m_strReplace, m_strCurrentFile);
        ExpandFileVariables(item.m_strSearch, m_strCurrentFile);
    }
    item.NarrowTexts(encoding);
    if (item.m_bUsePattern) {
        // The match-case setting is global, so the item's value is lent to it just for this call
        // and the earlier value put back.
        const int savedCase = g_MatchCase;
        g_MatchCase = item.m_bMatchCase;
        item.GetOrCreateSearcher(encoding);
        g_MatchCase = savedCase;
        if (!g_PatternError.IsEmpty()) {
            if (!m_bQuietMode) {
                CString text;
                text.Format(L"Error parsing: %s", g_PatternError.GetString());
                LxMessageBox(text);
            }
            m_FileListCache.Clear();
        }
    }
}

// Sets m_nTextMode, prepares the item for it and returns how many bytes of a byte order mark lead
// the buffer (0, 2 or 3). The mark is handed to the pass output here, as the caller gets it
// counted as skipped.
int CLxDlg::DetectFileEncoding(const unsigned char* data, int n)
{
    m_nTextMode = TE_ANSI;
    // Asked before the binary probe: plain English text in UTF-16 has a zero in every second byte
    // and would be taken for binary.
    if (n > 1 && data[0] == 0xFF && data[1] == 0xFE) {
        m_nTextMode = TE_UTF16LE;
        WritePassOutput(m_pReportFile, data, 2, 0);
        PrepareItemForFile(m_Item, m_nTextMode);
        return 2;
    }
    const int probe = n < 1024 ? n : 1024;
    for (int i = 0; i < probe; ++i) {
        // Tab (9) and line feed (10) pass; a zero or another value below 9 within the first 1024
        // bytes means binary.
        if (data[i] < 9) {
            m_nTextMode = TE_BINARY;
            break;
        }
    }
    // A binary verdict shuts out only the extension rule. A UTF-8 mark or a charset declaration
    // below still turns the mode to TE_UTF8.
    const bool xml = m_nTextMode != TE_BINARY && IsXmlUtf8File(data, n);
    int skipped = 0;
    if (n > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        m_nTextMode = TE_UTF8;
        WritePassOutput(m_pReportFile, data, 3, 0);
        skipped = 3;
    } else if (xml || DeclaresUtf8Charset(data, n)) {
        m_nTextMode = TE_UTF8;
    }
    PrepareItemForFile(m_Item, m_nTextMode);
    return skipped;
}

// Returns 0 when the item has no whole-file operation and 1 when the file is dealt with here,
// which includes declined, stopped and failed. It returns 2 after a prepend: only the mark and the
// prefix are written then, and skipped tells how many bytes of data the mark took.
int CLxDlg::RunWholeFileOperation(CFile* report, const unsigned char* data, int n, int* skipped)
{
    *skipped = 0;
    // The item's modes for this file come from its preparation.
    m_Item.m_strSearch = m_Item.m_strOrigSearch;
    m_Item.m_strReplace = m_Item.m_strOrigReplace;
    m_Item.PrepareForRun(&m_ResultsList, m_Options.m_bCountAcrossFiles);
    enum { None, Reformat, Convert, Prepend } operation = None;
    // One operation per item: reformatting wins over conversion, and conversion over prepending.
    if (m_Item.m_nReformatWidth > 0)
        operation = Reformat;
    else if (m_bCharConversionRun)
        operation = Convert;
    else if (m_Item.m_bPrepend)
        operation = Prepend;
    if (operation == None) return 0;

    int encoding = TE_ANSI;
    if (n > 1 && data[0] == 0xFF && data[1] == 0xFE)
        encoding = TE_UTF16LE;
    else if (IsXmlUtf8File(data, n) || (n > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ||
             DeclaresUtf8Charset(data, n))
        encoding = TE_UTF8;

    // Kept before the code below sets the flag to 1.
    m_nSavedSkipRestOfFile = m_bSkipRestOfFile;
    if (m_Options.m_nPromptMode == 0 && !m_bReplaceRestInFile && !m_bReplaceAllRemaining) {
        CString text;
        int kind = 100;
        if (operation == Reformat) {
            text.Format(RunText(IDS_RUN_REFORMAT_QUESTION, L"Reformat to %ld columns in file?"),
                        (long)m_Item.m_nReformatWidth);
            kind = 102;
        } else if (operation == Convert) {
            text = RunText(IDS_CONVERT_CHARS_QUESTION, L"Do you want to convert the characters using the script?");
            kind = 103;
        } else {
            text = RunText(IDS_RUN_PREPEND_QUESTION, L"Prepend the replace string to file?");
        }
        const int answer = AskRunQuestion(text, kind);
        // The flag also silences the question WriteBackFile would ask before writing the file.
        if (answer == CKsMessageDlg::KS_YES_TO_ALL) {
            m_bReplaceAllRemaining = 1;
        } else if (answer == IDNO) {
            // The pass's output still becomes the file when earlier items replaced
            // something, so it gets the input as it is.
            CopyPassUnchanged(data, n);
            m_bSkipRestOfFile = 1;
            return 1;
        } else if (answer != IDYES) {
            m_bStopped = 1;
            if (m_pProgress) m_pProgress->DestroyWindow();
            m_bEndFileItems = 1;
            return 1;
        }
    }

    // Reached only when the operation goes ahead; a declined or cancelled file has returned above
    // with these flags untouched.
    m_bPassWholeFile = 1;
    m_bWholeFileOperation = 1;
    StartPassOutput();
    if (operation == Reformat || operation == Convert) {
        const int ok = operation == Reformat
                           ? ReformatToColumns(m_strCurrentFile, *m_pOutputFile, L" \t", m_Item.m_nReformatWidth)
                           : m_Script.ConvertCharacters(m_strCurrentFile, *m_pOutputFile);
        if (!ok) {
            CString line = RunText(IDS_RUN_ERROR_READING_FILE, L"Error reading file");
            line += L" ";
            line += m_strCurrentFile;
            m_ResultsList.AddTextLine(report, line);
            m_bFileFailed = 1;
            m_bEndFileItems = 1;
            return 1;
        }
        // The new length cannot be foretold from the replacements; WriteBackFile accepts a size
        // mismatch for these two operations.
        m_nSizeDelta = 0;
        CString line;
        if (operation == Reformat)
            line.Format(RunText(IDS_RUN_REFORMATTED, L"File was reformatted to a maximum of %ld columns"),
                        (long)m_Item.m_nReformatWidth);
        else
            line = RunText(IDS_FILE_CONVERTED, L"File was converted!");
        line += MARK_FILE_INFO;
        m_ResultsList.FlushFile(report, line, nullptr);
        // The conversion used every item of the script at once.
        if (operation == Convert) m_bEndFileItems = 1;
    } else {
        // The prefix written below is the narrowed replace text, so it must first be made for this
        // file's encoding.
        PrepareItemForFile(m_Item, encoding);
        m_nTextMode = encoding;
        int mark = 0;
        if (encoding == TE_UTF16LE)
            mark = 2;
        else if (encoding == TE_UTF8 && n > 2 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
            mark = 3;
        // The mark goes out ahead of the prefix, so that it still opens the file.
        if (mark) m_pOutputFile->Write(data, (unsigned int)mark);
        const CByteString& prefix = m_Item.m_strNarrowReplace;
        if (prefix.GetLength() > 0) m_pOutputFile->Write(prefix.GetData(), (unsigned int)prefix.GetLength());
        // The delta is old size minus new size. A 12-byte prefix on a 100-byte file makes it -12,
        // and WriteBackFile then expects 100 + 12 = 112 bytes.
        m_nSizeDelta -= prefix.GetLength();
        CString line = RunText(IDS_RUN_PREPENDED, L"Replace string prepended to beginning of the file");
        line += MARK_FILE_INFO;
        m_ResultsList.FlushFile(report, line, nullptr);
        *skipped = mark;
    }
    // The whole operation counts as one hit and one replacement, whatever its size.
    ++m_nFileHits;
    ++m_nOccurrencesFound;
    ++m_nFileReplacements;
    m_Item.m_nHitsInFile = 1;
    m_Item.m_nReplacedInFile = 1;
    m_bSkipRestOfFile = 1;
    return operation == Prepend ? 2 : 1;
}

void CLxDlg::CopyPassUnchanged(const unsigned char* data, int n)
{
    // An output that has only followed its input stays unwritten: the text is the input's.
    if (!m_pOutputFile || !m_pInputFile || !m_bPassOutputLive) return;
    // The bytes already read go first, to keep the order and because the loop below refills
    // m_pReadBuffer. The loop then goes on from the input's current position to its end.
    if (n > 0) m_pOutputFile->Write(data, (unsigned int)n);
    for (;;) {
        const unsigned int got = m_pInputFile->Read(m_pReadBuffer, m_nReadBufferSize);
        if (got == 0) break;
        m_pOutputFile->Write(m_pReadBuffer, got);
    }
}

// Tries the patterns of the items before files are touched. It stops at the first one that does
// not parse, reports it and returns false; items without a pattern have nothing to check.
bool CLxDlg::CompileRunItems(bool scriptItems)
{
    const int count = scriptItems ? (int)m_Script.m_Items.GetSize() : 1;
    for (int n = 0; n < count; ++n) {
        const CSearchItem& source = scriptItems ? *m_Script.m_Items[n] : m_Item;
        if (scriptItems && source.m_bDisabled) continue;
        // A copy, prepared as a file would prepare it: a pattern's syntax does not depend
        // on the file, so the 8-bit form stands for every encoding.
        CSearchItem probe(source);
        probe.PrepareForRun(nullptr, 1);
        if (!probe.m_bUsePattern) continue;
        probe.NarrowTexts(TE_ANSI);
        const int savedCase = g_MatchCase;
        g_MatchCase = probe.m_bMatchCase;
        // Emptied first, so that the test below sees the error of this item and not an older one.
        g_PatternError.Empty();
        probe.GetOrCreateSearcher(TE_ANSI);
        g_MatchCase = savedCase;
        if (g_PatternError.IsEmpty()) continue;
        CString text;
        text.Format(RunText(IDS_RUN_PATTERN_ERROR, L"Error parsing: %s"), g_PatternError.GetString());
        m_FileListCache.Clear();
        // A batch run reports through RunCannotStart. Otherwise the text goes to the results list,
        // with a message box unless the run is quiet.
        if (m_bBatch) {
            RunCannotStart(text);
        } else {
            m_bRunRefused = 1;
            m_ResultsList.AddTextLine(nullptr, text);
            if (!m_bQuietMode) LxMessageBox(text);
        }
        return false;
    }
    return true;
}
