// The LX script file reader. The file is read in windows of 32000 bytes, each followed by
// a zero byte, so that memory stays bounded for any file; an item that a window cuts off is
// read again from its "[Search" header in the next window. Every scan is bounded by the
// window's end: a malformed file ends in a defined result (text passed over, a block
// dropped, or the load failed with its message), never in a read past the window.
//
// The first window's header line, comment, "[Expression]" and "[Options]" are read by
// ParseScriptPreamble; then items ("[Search" and "[Replace" blocks), pairs ("[Path") and,
// after "[End of Lexarion Script]", the names of scripts to run next.
#include "files/SearchScript.h"
#include "files/PathMaskSplit.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "engine/ExprNode.h"
#include "engine/TextHelpers.h"
#include "framework/Framework.h"
#include "resources/resource.h"
#include <windows.h>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const int kWindowSize = 32000;
const char kEndMarker[] = "[End of Lexarion Script]";
// No keyword is longer than the end marker: a "[" closer than this to a full window's end
// may be a header that the window cuts.
const int kLongestKeyword = (int)sizeof(kEndMarker) - 1;

const wchar_t kAppendTextEnglish[] =
    L"This search string will not be used\r\nThe replace block will be appended to the file.";
const wchar_t kPrependTextEnglish[] =
    L"This search string will not be used\r\nThe replace block will be added at the top of the file.";

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Whether the bytes at p (avail of them) begin with the keyword, ASCII letters folded.
bool StartsWithKeyword(const char* p, ptrdiff_t avail, const char* keyword)
{
    size_t n = strlen(keyword);
    if (avail < (ptrdiff_t)n) return false;
    for (size_t i = 0; i < n; ++i)
        if (LowerAscii(p[i]) != LowerAscii(keyword[i])) return false;
    return true;
}

// The headers that end a block. "[Search" needs a blank, "/" or "]" after it, so that a
// line beginning "[Searching" stays text; "/" because "[Search/wi]" is a header as well.
bool IsSectionHeader(const char* p, ptrdiff_t avail)
{
    if (StartsWithKeyword(p, avail, "[Search"))
        return avail > 7 && (p[7] == ' ' || p[7] == ']' || p[7] == '/');
    return StartsWithKeyword(p, avail, "[Replace") || StartsWithKeyword(p, avail, "[Path") ||
           StartsWithKeyword(p, avail, "[Options]") || StartsWithKeyword(p, avail, "[Expression]") ||
           StartsWithKeyword(p, avail, kEndMarker);
}

const char* FindByte(const char* from, const char* end, char c)
{
    if (from >= end) return nullptr;
    return (const char*)memchr(from, c, (size_t)(end - from));
}

// Past one line break at p: CR LF, LF or CR; p itself when none is there.
const char* SkipLineBreak(const char* p, const char* end)
{
    if (p < end && *p == '\r') ++p;
    else if (p < end && *p == '\n') return p + 1;
    else return p;
    if (p < end && *p == '\n') ++p;
    return p;
}

// The first CR or LF from the position on, or null.
const char* FindLineBreak(const char* from, const char* end)
{
    for (const char* p = from; p < end; ++p)
        if (*p == '\r' || *p == '\n') return p;
    return nullptr;
}

// A decimal number as strtol reads it in base 10 (blanks, a sign, digits), without leaving
// the header line; *p moves past it only when there were digits.
int ReadRepeatCount(const char*& p, const char* end)
{
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q >= end || *q < '0' || *q > '9') return 0;
    long long value = 0;
    while (q < end && *q >= '0' && *q <= '9') {
        if (value <= INT_MAX) value = value * 10 + (*q - '0');
        ++q;
    }
    p = q;
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

CString LoadedText(unsigned int id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

bool IsModeBlock(const CString& block, unsigned int id, const wchar_t* english, const wchar_t* shortBlock)
{
    CString loaded;
    if (loaded.LoadString(id) && block == loaded) return true;
    return block == english || block.CompareNoCase(shortBlock) == 0;
}

}  // namespace

CString CSearchScript::Decode(const char* bytes, const char* end) const
{
    CString out;
    if (end > bytes) NarrowToWide(bytes, (int)(end - bytes), out, m_nEncoding == TE_UTF8 ? TE_UTF8 : TE_ANSI);
    return out;
}

const char* CSearchScript::FindSectionHeader(const char* text, int length, const char** blockEnd) const
{
    if (!text || length <= 0) return nullptr;
    const char* end = text + length;
    for (const char* q = FindByte(text, end, '['); q; q = FindByte(q + 1, end, '[')) {
        // "\[" is text: in a pattern it is the escaped bracket, and it stays as written.
        if (q > text && q[-1] == '\\') continue;
        if (!IsSectionHeader(q, end - q)) continue;
        if (blockEnd) {
            const char* e = q;
            if (q - text >= 2 && q[-2] == '\r' && q[-1] == '\n') e = q - 2;
            else if (q > text && (q[-1] == '\n' || q[-1] == '\r')) e = q - 1;
            *blockEnd = e;
        }
        return q;
    }
    return nullptr;
}

const char* CSearchScript::FindNextSection(const char* text, int length)
{
    const char* blockEnd = nullptr;
    return FindSectionHeader(text, length, &blockEnd) ? blockEnd : nullptr;
}

const char* CSearchScript::ParseSectionSwitches(const char* header, int length, CSearchItem* item,
                                                int* binary, CString& comment)
{
    if (binary) *binary = 0;
    comment.Empty();
    const char* end = header + (length > 0 ? length : 0);
    const char* p = header;
    // The switches and comment belong to the header line: a header without "]" does not
    // take switches from the block's text below it.
    while (p < end && *p != '/' && *p != ']' && *p != '\r' && *p != '\n') ++p;
    if (p < end && *p == '/') {
        while (p < end && *p != ']' && *p != '\r' && *p != '\n') {
            char c = LowerAscii(*p++);
            if (c == 'b') {
                if (binary) *binary = 1;
                continue;
            }
            if (c == 'r') {
                int count = ReadRepeatCount(p, end);
                if (item) item->m_nRepeatCount = count;
                continue;
            }
            if (!item) continue;
            switch (c) {
            case 'g': item->m_bDisabled = 1; break;
            case 'h': item->m_bIgnoreWhitespace = 1; break;
            case 'i': item->m_bMatchCase = 0; break;
            case 't': item->m_bHtmlMode = 1; break;
            case 'w': item->m_bWholeWord = 1; break;
            case 'x': item->m_bRegExpr = 1; break;
            default: break;
            }
        }
    }
    if (p < end && *p == ']') ++p;
    const char* commentStart = p;
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
    comment = Decode(commentStart, p);
    // The comment may have stopped at a zero byte: the line goes on to its line break.
    while (p < end && *p != '\r' && *p != '\n') ++p;
    return SkipLineBreak(p, end);
}

const char* CSearchScript::ParseScriptPreamble(const char* window, int length)
{
    if (!window || length <= 0) return nullptr;
    const char* end = window + length;
    // The header line is not examined: it ends at the first "]", followed by one line
    // break of any form (CR LF, LF or CR), so that a script saved with other line ends
    // keeps its comment and first section.
    const char* bracket = FindByte(window, end, ']');
    if (!bracket) return nullptr;
    const char* p = SkipLineBreak(bracket + 1, end);

    const char* next = p;          // where the next section begins
    const char* textEnd = nullptr;
    const char* header = FindSectionHeader(p, (int)(end - p), &textEnd);
    if (header) {
        CString comment = Decode(p, textEnd);
        if (!comment.IsEmpty()) m_strComment = comment;
        next = header;
    }

    // A block that no further header follows within the window runs to the window's end
    // (a hand-made file may end there).
    auto readBlock = [&](const char* sectionHeader, CString& text) {
        CString ignored;
        const char* start = ParseSectionSwitches(sectionHeader, (int)(end - sectionHeader), nullptr, nullptr, ignored);
        const char* blockEnd = nullptr;
        const char* following = FindSectionHeader(start, (int)(end - start), &blockEnd);
        if (!following) {
            blockEnd = end;
            following = end;
        }
        text = Decode(start, blockEnd);
        return following;
    };

    if (header && StartsWithKeyword(next, end - next, "[Expression]")) next = readBlock(next, m_strExpression);
    if (header && StartsWithKeyword(next, end - next, "[Options]")) {
        CString text;
        next = readBlock(next, text);
        ReleaseOptions();
        m_pOptions = new CSearchOptions(m_pTemplateOptions);
        m_bNoOwnOptions = 0;
        if (m_pOptions->ParseText(text)) {
            m_nSubdirOverride = m_pOptions->m_bSearchSubdirs;
            m_nLoopCount = m_pOptions->m_nScriptLoop;
        } else {
            ReleaseOptions();
        }
    }
    const char* bracketAfter = FindByte(next, end, '[');
    return bracketAfter ? bracketAfter : end;
}

void CSearchScript::TakeSearchBlock(CSearchItem& item, const CString& text, int binary) const
{
    if (!binary) {
        item.m_strSearch += text;
        return;
    }
    item.m_strSearch = LoadedText(IDS_BINARY_MODE, L"Binary mode -->>");
    item.m_strBinarySearch += text;
    if (IsModeBlock(item.m_strBinarySearch, IDS_APPEND_MARKER_TEXT, kAppendTextEnglish, g_szAppendBlock)) {
        item.m_bAppend = 1;
        item.m_bRegExpr = 0;
    } else if (IsModeBlock(item.m_strBinarySearch, IDS_PREPEND_MARKER_TEXT, kPrependTextEnglish, g_szPrependBlock)) {
        item.m_bPrepend = 1;
        item.m_bRegExpr = 0;
    }
}

void CSearchScript::TakeReplaceBlock(CSearchItem& item, const CString& text, int binary) const
{
    if (!binary) {
        item.m_strReplace = text;
        return;
    }
    item.m_strReplace = LoadedText(IDS_BINARY_MODE, L"Binary mode -->>");
    item.m_strBinaryReplace = text;
}

bool CSearchScript::ReadScriptFile(CFile& file)
{
    std::vector<char> buffer((size_t)kWindowSize + 1);
    char* window = buffer.data();
    uint64_t windowStart = file.GetPosition();
    int length = (int)file.Read(window, kWindowSize);
    window[length] = '\0';

    m_nEncoding = (length > 3 && (unsigned char)window[0] == 0xEF && (unsigned char)window[1] == 0xBB &&
                   (unsigned char)window[2] == 0xBF) ? TE_UTF8 : TE_ANSI;
    const char* afterMark = m_nEncoding == TE_UTF8 ? window + 3 : window;
    bool scriptHeader = StartsWithKeyword(afterMark, window + length - afterMark, "[Script for Lexarion]");

    m_strExpression.Empty();
    m_PathMasks.RemoveAll();
    ReleaseOptions();
    const char* p = ParseScriptPreamble(window, length);
    m_ChainedScripts.RemoveAll();
    if (!p) return scriptHeader;

    std::unique_ptr<CSearchItem> open;      // read, not yet added
    const char* openHeader = nullptr;       // its "[Search" header in the window
    auto addOpen = [&]() {
        if (open) m_Items.Add(open.release());
    };

    for (;;) {
        const char* end = window + length;
        const bool full = length == kWindowSize;
        const char* taken = p;              // end of the last block taken in
        const char* restart = nullptr;      // where the next window begins
        bool finished = false;
        // A block that the window cuts: the next window starts at the open item's header, or
        // at the header of the block itself.
        auto cut = [&](const char* blockHeader) {
            if (full) restart = open ? openHeader : blockHeader;
            else finished = true;
        };

        while (!finished && !restart) {
            const char* q = FindByte(p, end, '[');
            if (!q) {
                // Nothing left but text outside any block, or the start of a header that the
                // window cut. Text already passed over is not read again.
                if (full) {
                    const char* tail = end - kLongestKeyword;
                    cut(taken > tail ? taken : tail);
                } else {
                    finished = true;
                }
                break;
            }
            ptrdiff_t avail = end - q;
            CString comment;
            int binary = 0;
            if (StartsWithKeyword(q, avail, "[Search")) {
                addOpen();
                open.reset(new CSearchItem);
                openHeader = q;
                const char* text = ParseSectionSwitches(q, (int)avail, open.get(), &binary, comment);
                open->m_strSearchComment = comment;
                const char* blockEnd = FindNextSection(text, (int)(end - text));
                if (!blockEnd) {
                    cut(q);
                    break;
                }
                TakeSearchBlock(*open, Decode(text, blockEnd), binary);
                p = taken = blockEnd;
            } else if (StartsWithKeyword(q, avail, "[Replace")) {
                const char* text = ParseSectionSwitches(q, (int)avail, open.get(), &binary, comment);
                const char* blockEnd = FindNextSection(text, (int)(end - text));
                if (!blockEnd) {
                    cut(q);
                    break;
                }
                if (open) {
                    open->m_strReplaceComment = comment;
                    TakeReplaceBlock(*open, Decode(text, blockEnd), binary);
                    addOpen();
                }
                p = taken = blockEnd;
            } else if (StartsWithKeyword(q, avail, "[Path")) {
                addOpen();
                const char* text = ParseSectionSwitches(q, (int)avail, nullptr, nullptr, comment);
                const char* blockEnd = FindNextSection(text, (int)(end - text));
                if (!blockEnd) {
                    cut(q);
                    break;
                }
                CString path = Decode(text, blockEnd), mask;
                SplitPathMask(path, mask);
                m_PathMasks.Add(path);
                m_PathMasks.Add(mask);
                p = taken = blockEnd;
            } else if (StartsWithKeyword(q, avail, kEndMarker)) {
                addOpen();
                // The names after the marker are read from its window only: a marker late in
                // a full window starts a window of its own, so that no name is cut.
                if (full && q > window) {
                    restart = q;
                    break;
                }
                const char* lineEnd = FindLineBreak(q, end);
                const char* line = lineEnd ? SkipLineBreak(lineEnd, end) : end;
                while (line < end) {
                    const char* stop = FindLineBreak(line, end);
                    // The last line of a full window may be cut: it is no name.
                    if (!stop && full) break;
                    if (!stop) stop = end;
                    CString name = Decode(line, stop);
                    if (!name.IsEmpty() && name.Find(L'\0') < 0 &&
                        GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES)
                        m_ChainedScripts.Add(name);
                    line = SkipLineBreak(stop, end);
                }
                finished = true;
            } else {
                p = q + 1;
            }
        }
        if (finished) break;

        // The next window. One that would start where this one started could never end:
        // an item or block longer than a window fails the load.
        if (restart <= window)
            CFileException::Throw(CFileException::invalidFile, -1, file.GetFilePath());
        // An open item always restarts from its own header: it is read again whole.
        open.reset();
        windowStart += (uint64_t)(restart - window);
        file.Seek((int64_t)windowStart, CFile::begin);
        length = (int)file.Read(window, kWindowSize);
        window[length] = '\0';
        p = window;
    }
    // An item still open is one whose blocks the file does not finish.
    open.reset();
    CheckExpression();
    return scriptHeader;
}

void CSearchScript::CheckExpression()
{
    DropDefaultExpression();
    if (m_strExpression.IsEmpty()) return;
    CExprNode node;
    int highest = node.Compile(m_strExpression);
    if (!g_ExprError.IsEmpty()) {
        LxMessageBox(g_ExprError, MB_OK | MB_ICONEXCLAMATION);
        m_strExpression.Empty();
        return;
    }
    if (highest > m_Items.GetSize()) {
        g_ExprError.Format(IDS_EXPR_CANNOT_USE_VAR, (long)highest);
        LxMessageBox(g_ExprError, MB_OK | MB_ICONEXCLAMATION);
        m_strExpression.Empty();
    }
}

void CSearchScript::ClearAfterFailedLoad()
{
    RemoveAllItems();
    m_PathMasks.RemoveAll();
    m_strExpression.Empty();
    m_strComment.Empty();
    m_ChainedScripts.RemoveAll();
    ReleaseOptions();
}

void CSearchScript::LoadScript(CSearchItem* templateItem, const wchar_t* fileName)
{
    m_pTemplateItem = templateItem;
    ReleaseOptions();
    m_strComment.Empty();
    if (!fileName || !*fileName) return;
    // The name is often the script's own m_strFile, which the load empties first.
    CString name(fileName);
    CFile file;
    try {
        CFileException error;
        if (!file.Open(name, CFile::modeRead | CFile::typeBinary, &error)) throw error;
        RemoveAllItems();
        m_PathMasks.RemoveAll();
        m_strFile = name;
        bool scriptHeader = ReadScriptFile(file);
        file.Close();
        // A file that starts with the script header line is a script, however empty; only
        // another file is taken as a list of search and replace lines, so that a script's own
        // section lines never become texts to replace.
        if (!HasSearchText() && m_PathMasks.IsEmpty() && !scriptHeader) ImportLineList(name);
    } catch (const CException&) {
        file.Abort();
        CString text;
        if (!text.LoadString(IDS_CANNOT_READ_SCRIPT)) text = L"Cannot read script file\n";
        text += name;
        LxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        ClearAfterFailedLoad();
    }
}

void CSearchScript::ImportLineList(const wchar_t* fileName)
{
    std::unique_ptr<CSearchItem> pending;
    try {
        CStdioFile file(fileName, CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
        std::string line;
        bool first = true;
        std::vector<std::string> lines;
        while (file.ReadLineBytes(line)) {
            // Lines are decoded as the script reader took the file: UTF-8 after a byte-order
            // mark, else the ANSI code page.
            if (first && m_nEncoding == TE_UTF8 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
            first = false;
            // What the file reader took as one line may hold lines ended by CR alone.
            lines.clear();
            size_t from = 0;
            for (size_t cr; (cr = line.find('\r', from)) != std::string::npos; from = cr + 1)
                lines.push_back(line.substr(from, cr - from));
            lines.push_back(line.substr(from));
            for (const std::string& one : lines) {
                CString text = Decode(one.data(), one.data() + one.size());
                if (!pending) {
                    if (text.IsEmpty()) continue;
                    pending.reset(new CSearchItem);
                    pending->m_strSearch = text;
                    if (m_pTemplateItem) {
                        pending->m_bRegExpr = m_pTemplateItem->m_bRegExpr;
                        pending->m_bMatchCase = m_pTemplateItem->m_bMatchCase;
                        pending->m_bWholeWord = m_pTemplateItem->m_bWholeWord;
                        pending->m_bIgnoreWhitespace = m_pTemplateItem->m_bIgnoreWhitespace;
                        pending->m_bHtmlMode = m_pTemplateItem->m_bHtmlMode;
                    }
                } else {
                    pending->m_strReplace = text;
                    m_Items.Add(pending.release());
                }
            }
        }
        file.Close();
        // The file's last search line: its replace text is empty.
        if (pending) m_Items.Add(pending.release());
    } catch (const CException&) {
        // A search line whose replace line could not be read is not taken: replacing with
        // an empty text would delete what it finds.
    }
}
