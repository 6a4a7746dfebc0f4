// Applying a search/replace item to a text held in memory (the binary-block dialog's
// "Apply Script"): the reduced preparation and the one-pass replace-all, literal items
// by a character scan of the wide text, pattern items through the item's searcher over
// the text in the searcher's own encoding.
#include "engine/SearchItem.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "engine/Searcher.h"
#include "engine/VariableExpansion.h"
#include "engine/TextHelpers.h"
#include "framework/LxException.h"
#include "resource.h"
#include <algorithm>
#include <new>
#include <vector>

namespace {

// The built-in text of the binary-block marker, for a language library without it.
const wchar_t kBinaryMarkerEnglish[] = L"Binary mode -->>";

CString BinaryMarker()
{
    CString marker;
    if (!marker.LoadString(IDS_BINARY_MODE) || marker.IsEmpty()) marker = kBinaryMarkerEnglish;
    return marker;
}

// Keeps the process-wide case switch as it was around a compile or a search: the
// item's own case rule holds only for the call.
class MatchCaseScope {
public:
    explicit MatchCaseScope(int matchCase) : m_saved(g_MatchCase) { g_MatchCase = matchCase; }
    ~MatchCaseScope() { g_MatchCase = m_saved; }
    MatchCaseScope(const MatchCaseScope&) = delete;
    MatchCaseScope& operator=(const MatchCaseScope&) = delete;

private:
    int m_saved;
};

// The result of a replace-all as it is built: the text before each match, then its
// replacement. Nothing is given back to the caller's text until the end, so that a
// failure half way leaves a whole text (what was replaced, then the rest unchanged).
class ReplaceBuilder {
public:
    ReplaceBuilder(CString& text, int* counter, int countReplacements)
        : m_text(text), m_counter(counter), m_bCount(countReplacements != 0 && counter != nullptr)
    {
    }

    // [start, end) of the text, in characters, becomes replacement.
    void Add(int start, int end, const CString& replacement)
    {
        m_result.Append(m_text.GetString() + m_uncopied, start - m_uncopied);
        m_result += replacement;
        ++m_matches;
        if (m_bCount) ++*m_counter;
        m_uncopied = end;
    }

    int Uncopied() const { return m_uncopied; }

    // With at least one match, the built result and the uncopied rest replace the text.
    void Finish()
    {
        if (m_matches == 0) return;
        try {
            m_result.Append(m_text.GetString() + m_uncopied, m_text.GetLength() - m_uncopied);
        } catch (const std::bad_alloc&) {
            return;  // not even the rest fits: the text stays as it was
        } catch (const CException&) {
            return;
        }
        m_text.Str().swap(m_result.Str());
    }

private:
    CString& m_text;
    int* m_counter;
    bool m_bCount;
    CString m_result;
    int m_uncopied = 0;
    int m_matches = 0;
};

void ReplaceLiteral(const CSearchItem& item, const CString& text, ReplaceBuilder& out)
{
    const wchar_t* t = text.GetString();
    const int n = text.GetLength();
    const wchar_t* s = item.m_strSearch.GetString();
    const int m = item.m_strSearch.GetLength();
    const bool foldCase = !item.m_bMatchCase;
    const bool wholeWord = item.m_bWholeWord != 0;

    CString upper = item.m_strSearch;
    for (wchar_t& c : upper.Str()) c = FoldWideUnit(c);
    const wchar_t* u = upper.GetString();

    int pos = 0;
    while (pos < n) {
        const int start = pos;
        // A candidate that cannot fit in the rest of the text fails, and so do all later ones.
        if (n - start < m) break;
        if (wholeWord && start > 0 && IsWordChar(t[start - 1])) {
            pos = start + 1;
            continue;
        }
        int i = 0;
        for (; i < m; ++i) {
            const wchar_t c = t[start + i];
            if (c == s[i]) continue;
            if (foldCase && FoldWideUnit(c) == u[i]) continue;
            break;
        }
        if (i < m || (wholeWord && start + m < n && IsWordChar(t[start + m]))) {
            pos = start + 1;
            continue;
        }
        out.Add(start, start + m, item.m_strReplace);
        pos = start + m;
    }
}

// The text as the searcher of an encoding reads it, and where each character starts
// in those bytes, so that the byte positions the searcher returns map back onto the
// wide text. Only the matched parts go through the conversion; everything else is
// copied from the wide text, so a character the code page cannot hold stays intact.
struct SearchedBytes {
    CByteString bytes;
    // For every UTF-16 unit its character's first byte (both units of a surrogate pair
    // name the pair's first byte), and the total at the end: never decreasing.
    std::vector<int> unitStart;

    void Build(const CString& text, int encoding)
    {
        const wchar_t* t = text.GetString();
        const int n = text.GetLength();
        unitStart.assign((size_t)n + 1, 0);
        if (encoding == TE_UTF16LE) {
            WideToNarrow(text, bytes, TE_UTF16LE);
            for (int i = 0; i <= n; ++i) unitStart[(size_t)i] = 2 * i;
            return;
        }
        const UINT cp = encoding == TE_UTF8 ? CP_UTF8 : (UINT)ConfiguredAnsiCodePage();
        std::string& b = bytes.Str();
        b.clear();
        b.reserve((size_t)n + 16);
        for (int i = 0; i < n;) {
            const int at = (int)b.size();
            const wchar_t c = t[i];
            if (c < 0x80) {
                unitStart[(size_t)i] = at;
                b += (char)c;
                ++i;
                continue;
            }
            const int units = (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) ? 2 : 1;
            char one[16];
            int size = WideCharToMultiByte(cp, 0, t + i, units, one, (int)sizeof one, nullptr, nullptr);
            if (size <= 0) {
                one[0] = '?';
                size = 1;
            }
            b.append(one, (size_t)size);
            for (int k = 0; k < units; ++k) unitStart[(size_t)(i + k)] = at;
            i += units;
        }
        unitStart[(size_t)n] = (int)b.size();
    }

    // The character that holds the byte (a match start).
    int UnitAtOrBefore(int byte) const
    {
        auto it = std::upper_bound(unitStart.begin(), unitStart.end(), byte);
        if (it == unitStart.begin()) return 0;
        const int value = *(it - 1);
        return (int)(std::lower_bound(unitStart.begin(), unitStart.end(), value) - unitStart.begin());
    }
    // The first character that starts at or after the byte (a match end).
    int UnitAtOrAfter(int byte) const
    {
        return (int)(std::lower_bound(unitStart.begin(), unitStart.end(), byte) - unitStart.begin());
    }
};

}  // namespace

bool CSearchItem::PrepareForText(int* binaryBlock, int encoding)
{
    m_bAppend = 0;
    m_bPrepend = 0;
    m_nReformatWidth = 0;
    if (binaryBlock) *binaryBlock = 0;
    m_bUsePattern = m_bRegExpr ? 1 : 0;

    const CString marker = BinaryMarker();
    if (m_strSearch == marker) {
        m_strSearch = m_strBinarySearch;
        const bool reformat = IsVariableName(m_strSearch.Left(13), g_szReformatBlock);
        ClassifyBinarySearch(nullptr);
        if (m_bAppend || m_bPrepend)
            m_bUsePattern = 0;
        else if (!reformat && binaryBlock)
            *binaryBlock = 1;
    }
    if (m_strReplace == marker) {
        m_strReplace = m_strBinaryReplace;
        if (!m_bUsePattern) DecodeEscapes(m_strReplace);
    }

    if (m_bUsePattern) {
        ExpandEnvVariables(m_strSearch, g_SearchPatternEscapes);
        ExpandEnvVariables(m_strReplace, g_ReplacePatternEscapes);
    } else {
        ExpandEnvVariables(m_strSearch, nullptr);
        ExpandEnvVariables(m_strReplace, nullptr);
        if (m_bIgnoreWhitespace && IgnoreWhitespaceToPattern()) {
            EscapeCharacters(m_strReplace, g_ReplacePatternEscapes);
            m_bUsePattern = 1;
        }
    }

    if (m_bUsePattern) {
        // The searcher is compiled from the narrowed texts and the case switch: both must
        // be this item's, in this encoding, and a cached searcher may be of other texts.
        ReleaseSearchers();
        NarrowTexts(encoding);
        MatchCaseScope caseScope(m_bMatchCase);
        GetOrCreateSearcher(encoding);
    }
    return true;
}

void CSearchItem::ReplaceAllInText(int encoding, CString& text, int* counter, int countReplacements)
{
    if (m_strSearch.IsEmpty()) return;

    ReplaceBuilder out(text, counter, countReplacements);
    try {
        if (!m_bUsePattern) {
            ReplaceLiteral(*this, text, out);
        } else {
            MatchCaseScope caseScope(m_bMatchCase);
            const CSearcher* cached = encoding == TE_UTF8      ? static_cast<CSearcher*>(m_pUtf8Searcher)
                                      : encoding == TE_UTF16LE ? static_cast<CSearcher*>(m_pUnicodeSearcher)
                                                               : static_cast<CSearcher*>(m_pAnsiSearcher);
            // Without a searcher of this encoding the narrowed texts are of another one.
            if (!cached) NarrowTexts(encoding);
            CSearcher* searcher = GetOrCreateSearcher(encoding);
            searcher->ResetCounters(true);

            SearchedBytes searched;
            searched.Build(text, encoding);
            const int total = searched.bytes.GetLength();
            // Room after the data: a final '$' writes a line feed there.
            searched.bytes.Str().append(4, '\0');
            char* data = searched.bytes.GetData();
            const int step = encoding == TE_UTF16LE ? 2 : 1;

            CByteString replaceBytes;
            CString replacement;
            int64_t lastBreak = 0, lines = 0;
            int pos = 0;
            int emptyAt = -1;
            while (pos < total) {
                const int end = searcher->Search(data + pos, total - pos, total, 0, pos, &lastBreak, &lines, true);
                if (end < 0) break;
                int matchStart = encoding == TE_UTF16LE ? static_cast<CUnicodeSearcher*>(searcher)->m_nMatchStart
                                                        : static_cast<CAsciiSearcher*>(searcher)->m_nMatchStart;
                matchStart = std::max(0, std::min(matchStart, end));
                const int byteStart = pos + matchStart;
                const int byteEnd = pos + end;
                if (byteStart == byteEnd && byteEnd == emptyAt) {
                    // The same empty match again: step over one character.
                    pos = searched.unitStart[(size_t)std::min(searched.UnitAtOrAfter(pos + step), text.GetLength())];
                    if (pos <= byteEnd) pos = byteEnd + step;
                    continue;
                }
                if (encoding == TE_UTF16LE) {
                    searcher->GetReplaceText(replacement);
                } else {
                    searcher->GetReplaceText(replaceBytes);
                    NarrowToWide(replaceBytes, replacement, encoding);
                }
                const int unitStart = std::max(searched.UnitAtOrBefore(byteStart), out.Uncopied());
                const int unitEnd = std::max(searched.UnitAtOrAfter(byteEnd), unitStart);
                out.Add(unitStart, unitEnd, replacement);
                const int next = std::max(byteEnd, searched.unitStart[(size_t)unitEnd]);
                if (byteStart == byteEnd) emptyAt = byteEnd;
                pos = next;
            }
        }
    } catch (const std::bad_alloc&) {
        // The scan ends; what was replaced so far is kept below.
    } catch (const CException&) {
    }
    out.Finish();
}
