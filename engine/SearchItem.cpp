#include "engine/SearchItem.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "engine/HitItemHeightSink.h"
#include "engine/HtmlMode.h"
#include "engine/Searcher.h"
#include "engine/VariableExpansion.h"
#include "engine/TextHelpers.h"
#include "resource.h"
#include <climits>

const wchar_t g_szAppendBlock[] = L"%%LXAPPEND%%";
const wchar_t g_szPrependBlock[] = L"%%LXPREPEND%%";
const wchar_t g_szReformatBlock[] = L"%%LXFORMAT%%=";

namespace {

// The texts of the marker blocks as the built-in string table has them: a language
// library may translate the strings, and scripts written with the English program
// must still select their mode.
const wchar_t kBinaryMarkerEnglish[] = L"Binary mode -->>";
const wchar_t kAppendTextEnglish[] =
    L"This search string will not be used\r\nThe replace block will be appended to the file.";
const wchar_t kPrependTextEnglish[] =
    L"This search string will not be used\r\nThe replace block will be added at the top of the file.";

CString LoadedText(unsigned int id)
{
    CString text;
    if (!text.LoadString(id)) text.Empty();
    return text;
}

bool IsModeBlock(const CString& block, unsigned int id, const wchar_t* english, const wchar_t* name)
{
    const CString loaded = LoadedText(id);
    return (!loaded.IsEmpty() && block == loaded) || block == english || IsVariableName(block, name);
}

// The number after "%%LXFORMAT%%=" as atoi reads it: blanks, a sign, digits; 0 without
// any. A number beyond an int is held at its limit rather than wrapped.
int ReadWidth(const CString& text, int pos)
{
    const int n = text.GetLength();
    while (pos < n && (text[pos] == L' ' || (text[pos] >= L'\t' && text[pos] <= L'\r'))) ++pos;
    bool negative = false;
    if (pos < n && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    long long value = 0;
    for (; pos < n && text[pos] >= L'0' && text[pos] <= L'9'; ++pos)
        if (value <= INT_MAX) value = value * 10 + (text[pos] - L'0');
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

bool InSet(wchar_t c, const wchar_t* set, int count)
{
    for (int i = 0; i < count; ++i)
        if (set[i] == c) return true;
    return false;
}

// The file and found-text variables a pattern item's replace text keeps for each hit;
// "%%LXFILE%%" cannot match inside "%%LXFILEDATE%%", as every name ends with "%%".
const wchar_t* const kHitVariables[] = {
    L"%%LXFILE%%", L"%%LXPATH%%", L"%%LXFILEDATE%%", L"%%LXFILETIME%%",
    L"%%LXFILESIZE%%", L"%%LXDATE%%", L"%%LXTIME%%", L"%%LXFOUND%%",
};

}  // namespace

CSearchItem::CSearchItem()
    : m_strWhitespaceMask(L" \\t\\r\\n")
{
}

CSearchItem::CSearchItem(const CSearchItem& other)
{
    CopyFields(other);
}

CSearchItem& CSearchItem::operator=(const CSearchItem& other)
{
    if (this == &other) return *this;
    CopyFields(other);
    // Searchers are owned by one item only; the check keeps a searcher that is somehow
    // already ours from being deleted and then taken.
    if (m_pAnsiSearcher != other.m_pAnsiSearcher) delete m_pAnsiSearcher;
    if (m_pUnicodeSearcher != other.m_pUnicodeSearcher) delete m_pUnicodeSearcher;
    if (m_pUtf8Searcher != other.m_pUtf8Searcher) delete m_pUtf8Searcher;
    m_pAnsiSearcher = other.m_pAnsiSearcher;
    m_pUnicodeSearcher = other.m_pUnicodeSearcher;
    m_pUtf8Searcher = other.m_pUtf8Searcher;
    other.m_pAnsiSearcher = nullptr;
    other.m_pUnicodeSearcher = nullptr;
    other.m_pUtf8Searcher = nullptr;
    return *this;
}

CSearchItem::~CSearchItem()
{
    ReleaseSearchers();
}

void CSearchItem::CopyFields(const CSearchItem& other)
{
    m_strReplace = other.m_strReplace;
    m_strSearch = other.m_strSearch;
    m_bMatchCase = other.m_bMatchCase;
    m_bWholeWord = other.m_bWholeWord;
    m_bRegExpr = other.m_bRegExpr;
    m_bAppend = other.m_bAppend;
    m_bPrepend = other.m_bPrepend;
    m_bDisabled = other.m_bDisabled;
    m_nReformatWidth = other.m_nReformatWidth;
    m_nRepeatCount = other.m_nRepeatCount;
    m_strBinarySearch = other.m_strBinarySearch;
    m_strBinaryReplace = other.m_strBinaryReplace;
    m_strSearchComment = other.m_strSearchComment;
    m_strReplaceComment = other.m_strReplaceComment;
    m_nHitsInFile = other.m_nHitsInFile;
    m_nReplacedInFile = other.m_nReplacedInFile;
    m_nTotalHits = other.m_nTotalHits;
    m_nTotalReplaced = other.m_nTotalReplaced;
    m_nFilesWithHits = other.m_nFilesWithHits;
    m_bIgnoreWhitespace = other.m_bIgnoreWhitespace;
    m_strWhitespaceMask = other.m_strWhitespaceMask;
    m_bHtmlMode = other.m_bHtmlMode;
    m_strOrigSearch = other.m_strOrigSearch;
    m_strOrigReplace = other.m_strOrigReplace;
    m_strNarrowSearch = other.m_strNarrowSearch;
    m_strNarrowReplace = other.m_strNarrowReplace;
    m_bUsePattern = other.m_bUsePattern;
    m_strFileNarrowReplace = other.m_strFileNarrowReplace;
    m_bFileReplaceKept = other.m_bFileReplaceKept;
}

void CSearchItem::ReleaseSearchers()
{
    delete m_pAnsiSearcher;
    m_pAnsiSearcher = nullptr;
    delete m_pUnicodeSearcher;
    m_pUnicodeSearcher = nullptr;
    delete m_pUtf8Searcher;
    m_pUtf8Searcher = nullptr;
}

CSearcher* CSearchItem::GetOrCreateSearcher(int encoding)
{
    switch (encoding) {
    case TE_UTF8:
        if (!m_pUtf8Searcher)
            m_pUtf8Searcher = new CAsciiSearcher(m_strNarrowSearch.GetData(), m_strNarrowReplace.GetData(), 1);
        return m_pUtf8Searcher;
    case TE_UTF16LE:
        if (!m_pUnicodeSearcher) m_pUnicodeSearcher = new CUnicodeSearcher(m_strNarrowSearch, m_strNarrowReplace);
        return m_pUnicodeSearcher;
    default:
        if (!m_pAnsiSearcher)
            m_pAnsiSearcher = new CAsciiSearcher(m_strNarrowSearch.GetData(), m_strNarrowReplace.GetData(), 0);
        return m_pAnsiSearcher;
    }
}

CSearcher* CSearchItem::GetSearcher(int encoding)
{
    CSearcher* cached = encoding == TE_UTF8      ? static_cast<CSearcher*>(m_pUtf8Searcher)
                        : encoding == TE_UTF16LE ? static_cast<CSearcher*>(m_pUnicodeSearcher)
                                                 : static_cast<CSearcher*>(m_pAnsiSearcher);
    return cached ? cached : GetOrCreateSearcher(encoding);
}

void CSearchItem::NarrowTexts(int encoding)
{
    WideToNarrow(m_strSearch, m_strNarrowSearch, encoding);
    WideToNarrow(m_strReplace, m_strNarrowReplace, encoding);
    m_strFileNarrowReplace = m_strNarrowReplace;
    m_bFileReplaceKept = 1;
}

void CSearchItem::ClassifyBinarySearch(CHitItemHeightSink* list)
{
    const CString& block = m_strSearch;
    if (IsModeBlock(block, IDS_APPEND_MARKER_TEXT, kAppendTextEnglish, g_szAppendBlock)) {
        m_bAppend = 1;
        m_bRegExpr = 0;
        return;
    }
    if (IsModeBlock(block, IDS_PREPEND_MARKER_TEXT, kPrependTextEnglish, g_szPrependBlock)) {
        m_bPrepend = 1;
        m_bRegExpr = 0;
        return;
    }
    // "%%LXFORMAT%%" without the "=" is a real block of twelve characters.
    const int keyLen = 13;
    if (IsVariableName(block.Left(keyLen), g_szReformatBlock)) {
        m_nReformatWidth = ReadWidth(block, keyLen);
        return;
    }
    if (list) list->SetHitItemHeight(1);
    // A pattern item's block is decoded by the pattern compiler, which knows its escapes.
    if (!m_bRegExpr) DecodeEscapes(m_strSearch);
}

void CSearchItem::PrepareForRun(CHitItemHeightSink* list, int countAcrossFiles)
{
    m_bAppend = 0;
    m_bPrepend = 0;
    m_nReformatWidth = 0;
    m_bFileReplaceKept = 0;

    CString marker = LoadedText(IDS_BINARY_MODE);
    if (marker.IsEmpty()) marker = kBinaryMarkerEnglish;
    if (m_strSearch == marker) {
        m_strSearch = m_strBinarySearch;
        ClassifyBinarySearch(list);
    } else {
        if (list) list->SetHitItemHeight(0);
    }
    if (m_strReplace == marker) {
        m_strReplace = m_strBinaryReplace;
        if (!m_bRegExpr) DecodeEscapes(m_strReplace);
    }

    if (m_bRegExpr) {
        // Pattern mode wins over ignore-whitespace and HTML mode, which the menus never
        // combine with it but a script or the command line may: the texts have been made
        // ready for the pattern compiler, so searching them literally would find nothing.
        m_bUsePattern = 1;
        ExpandEnvVariables(m_strSearch, g_SearchPatternEscapes);
        ExpandEnvVariables(m_strReplace, g_ReplacePatternEscapes);
        // The replace compiler copies an escaped name into each replacement, where the
        // run expands it for that hit.
        for (const wchar_t* name : kHitVariables) {
            CString escaped(name);
            EscapeCharacter(escaped, L'%', 0);
            ReplaceSubstrings(m_strReplace, name, escaped, 0);
        }
    } else {
        m_bUsePattern = 0;
        ExpandEnvVariables(m_strSearch, nullptr);
        ExpandEnvVariables(m_strReplace, nullptr);
        if (m_bIgnoreWhitespace) {
            if (IgnoreWhitespaceToPattern()) {
                EscapeCharacters(m_strReplace, g_ReplacePatternEscapes);
                m_bUsePattern = 1;
            }
        } else if (m_bHtmlMode) {
            const int converted = HtmlSearchToPattern(m_strSearch);
            EncodeHtmlEntities(m_strReplace);
            if (converted > 0) {
                EscapeCharacters(m_strReplace, g_ReplacePatternEscapes);
                m_bUsePattern = 1;
            }
        }
    }

    if (m_bRegExpr && !countAcrossFiles) ReleaseSearchers();
}

bool CSearchItem::IgnoreWhitespaceToPattern()
{
    CString mask = m_strWhitespaceMask;
    DecodeEscapes(mask);
    CString escaped = m_strSearch;
    EscapeCharacters(escaped, g_SearchPatternEscapes);

    const wchar_t* set = mask.GetString();
    const int setLen = mask.GetLength();
    const wchar_t* s = escaped.GetString();
    const int n = escaped.GetLength();
    auto nextInMask = [&](int from) {
        for (int i = from; i < n; ++i)
            if (InSet(s[i], set, setLen)) return i;
        return -1;
    };
    int a = nextInMask(0);
    if (a < 0) return false;

    // One pass over the text, appending to one result: a text of many thousand words
    // costs no more than its length.
    CString result;
    result.Str().reserve((size_t)n + 16);
    int pos = 0;
    while (a >= 0) {
        result.Append(s + pos, a - pos);
        int end = a;
        while (end < n && InSet(s[end], set, setLen)) ++end;
        result += L"+[";
        result += m_strWhitespaceMask;
        result += L']';
        pos = end;
        a = nextInMask(pos);
    }
    result.Append(s + pos, n - pos);
    m_strSearch.Str().swap(result.Str());
    return true;
}
