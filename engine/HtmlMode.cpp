// HTML mode: entity table and conversions.
#include "engine/HtmlMode.h"
#include "engine/Escapes.h"
#include <cwchar>
#include <string>

const CHtmlEntity g_HtmlEntities[HTML_ENTITY_ROWS + 1] = {
    {0x0026, L"&amp;"}, {0x0022, L"&quot;"}, {0x003C, L"&lt;"}, {0x003E, L"&gt;"},
    {0x00A0, L"&nbsp;"}, {0x00A1, L"&iexcl;"}, {0x00A2, L"&cent;"}, {0x00A3, L"&pound;"},
    {0x00A4, L"&curren;"}, {0x00A5, L"&yen;"}, {0x00A6, L"&brvbar;"}, {0x00A6, L"&brkbar;"},
    {0x00A7, L"&sect;"}, {0x00A8, L"&uml;"}, {0x00A8, L"&die;"}, {0x00A9, L"&copy;"},
    {0x00AA, L"&ordf;"}, {0x00AB, L"&laquo;"}, {0x00AC, L"&not;"}, {0x00AD, L"&shy;"},
    {0x00AE, L"&reg;"}, {0x00AF, L"&macr;"}, {0x00AF, L"&hibar;"}, {0x00B0, L"&deg;"},
    {0x00B1, L"&plusmn;"}, {0x00B2, L"&sup2;"}, {0x00B3, L"&sup3;"}, {0x00B4, L"&acute;"},
    {0x00B5, L"&micro;"}, {0x00B6, L"&para;"}, {0x00B7, L"&middot;"}, {0x00B8, L"&cedil;"},
    {0x00B9, L"&sup1;"}, {0x00BA, L"&ordm;"}, {0x00BB, L"&raquo;"}, {0x00BC, L"&frac14;"},
    {0x00BD, L"&frac12;"}, {0x00BE, L"&frac34;"}, {0x00BF, L"&iquest;"}, {0x00C0, L"&Agrave;"},
    {0x00C1, L"&Aacute;"}, {0x00C2, L"&Acirc;"}, {0x00C3, L"&Atilde;"}, {0x00C4, L"&Auml;"},
    {0x00C5, L"&Aring;"}, {0x00C6, L"&AElig;"}, {0x00C7, L"&Ccedil;"}, {0x00C8, L"&Egrave;"},
    {0x00C9, L"&Eacute;"}, {0x00CA, L"&Ecirc;"}, {0x00CB, L"&Euml;"}, {0x00CC, L"&Igrave;"},
    {0x00CD, L"&Iacute;"}, {0x00CE, L"&Icirc;"}, {0x00CF, L"&Iuml;"}, {0x00D0, L"&ETH;"},
    {0x00D0, L"&Dstrok;"}, {0x00D1, L"&Ntilde;"}, {0x00D2, L"&Ograve;"}, {0x00D3, L"&Oacute;"},
    {0x00D4, L"&Ocirc;"}, {0x00D5, L"&Otilde;"}, {0x00D6, L"&Ouml;"}, {0x00D7, L"&215;"},
    {0x00D8, L"&Oslash;"}, {0x00D9, L"&Ugrave;"}, {0x00DA, L"&Uacute;"}, {0x00DB, L"&Ucirc;"},
    {0x00DC, L"&Uuml;"}, {0x00DD, L"&Ygrave;"}, {0x00DE, L"&THORN;"}, {0x00DF, L"&szlig;"},
    {0x00E0, L"&agrave;"}, {0x00E1, L"&aacute;"}, {0x00E2, L"&acirc;"}, {0x00E3, L"&atilde;"},
    {0x00E4, L"&auml;"}, {0x00E5, L"&aring;"}, {0x00E6, L"&aelig;"}, {0x00E7, L"&ccedil;"},
    {0x00E8, L"&egrave;"}, {0x00E9, L"&eacute;"}, {0x00EA, L"&ecirc;"}, {0x00EB, L"&euml;"},
    {0x00EC, L"&igrave;"}, {0x00ED, L"&iacute;"}, {0x00EE, L"&icirc;"}, {0x00EF, L"&iuml;"},
    {0x00F0, L"&eth;"}, {0x00F1, L"&ntilde;"}, {0x00F2, L"&ograve;"}, {0x00F3, L"&oacute;"},
    {0x00F4, L"&ocirc;"}, {0x00F5, L"&otilde;"}, {0x00F6, L"&ouml;"}, {0x00F7, L"&divide;"},
    {0x00F8, L"&oslash;"}, {0x00F9, L"&ugrave;"}, {0x00FA, L"&uacute;"}, {0x00FB, L"&ucirc;"},
    {0x00FC, L"&uuml;"}, {0x00FD, L"&ygrave;"}, {0x00FE, L"&thorn;"}, {0x00FF, L"&yuml;"},
    {0, L""},
};

const wchar_t g_szHtmlEntityPattern[] = L"&+1-6[0-9a-zA-Z];";
const wchar_t g_szHtmlWideEntityPattern[] = L"&+5-7[0-9];";

namespace {

const int kNoRow = -1;

// Row of a character's first name, or kNoRow. Every character of the table lies
// below U+0100, so one small index answers per character without a table walk.
// Name lengths are kept too, so that decoding compares only names that can fit.
class CEntityIndex {
public:
    CEntityIndex()
    {
        for (int& row : m_row)
            row = kNoRow;
        for (int i = HTML_ENTITY_ROWS - 1; i >= 0; --i) {
            m_row[g_HtmlEntities[i].m_cChar] = i;
            m_length[i] = wcslen(g_HtmlEntities[i].m_szName);
        }
    }
    int operator()(wchar_t c) const { return c < 0x100 ? m_row[c] : kNoRow; }

    // First row, in table order, whose whole name is the length characters at s[at].
    int FindName(const std::wstring& s, size_t at, size_t length) const
    {
        for (int i = 0; i < HTML_ENTITY_ROWS; ++i) {
            const wchar_t* name = g_HtmlEntities[i].m_szName;
            if (m_length[i] == length && name[1] == s[at + 1] && s.compare(at, length, name) == 0)
                return i;
        }
        return kNoRow;
    }

private:
    int m_row[0x100];
    size_t m_length[HTML_ENTITY_ROWS];
};

const CEntityIndex& FirstRow()
{
    static const CEntityIndex index;
    return index;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point of the surrogate pair at i, or 0 when there is none: a lone half
// is left alone by every conversion, since no entity could stand for it.
unsigned PairAt(const std::wstring& s, size_t i)
{
    if (i + 1 < s.size() && IsHighSurrogate(s[i]) && IsLowSurrogate(s[i + 1]))
        return 0x10000u + ((unsigned)(s[i] - 0xD800) << 10) + (unsigned)(s[i + 1] - 0xDC00);
    return 0;
}

int CountConvertible(const std::wstring& s)
{
    const CEntityIndex& rows = FirstRow();
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (rows(s[i]) != kNoRow) {
            ++count;
        } else if (PairAt(s, i)) {
            ++count;
            ++i;
        }
    }
    return count;
}

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// Reads a decimal number the way the standard conversion does (leading white space,
// an optional sign, digits). Returns false when no digit was read; end is where the
// reading stopped.
bool ReadDecimal(const std::wstring& s, size_t from, size_t limit, long long& value, size_t& end)
{
    size_t i = from;
    while (i < limit && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < limit && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    size_t digits = i;
    long long v = 0;
    while (i < limit && s[i] >= L'0' && s[i] <= L'9')
        v = v * 10 + (s[i++] - L'0');
    if (i == digits)
        return false;
    value = negative ? -v : v;
    end = i;
    return true;
}

// Most characters between '&' and ';' that an entity may have.
const size_t kMaxEntityBody = 8;

} // namespace

int HtmlSearchToPattern(CString& text)
{
    if (CountConvertible(text.Str()) == 0)
        return 0;
    // The rest of a literal text must match as text: without this, "f(x) < 1" would
    // turn into a group and never be found. No character of the table is in the
    // escape set, so escaping first leaves every one of them for the loop below.
    EscapeCharacters(text, g_SearchPatternEscapes);
    const std::wstring& s = text.Str();
    const CEntityIndex& rows = FirstRow();
    std::wstring out;
    out.reserve(s.size() + 32);
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (rows(s[i]) != kNoRow) {
            out += g_szHtmlEntityPattern;
            ++count;
        } else if (PairAt(s, i)) {
            out += g_szHtmlWideEntityPattern;
            ++count;
            ++i;
        } else {
            out += s[i];
        }
    }
    text.Str().swap(out);
    return count;
}

int EncodeHtmlEntities(CString& text)
{
    const std::wstring& s = text.Str();
    if (CountConvertible(s) == 0)
        return 0;
    const CEntityIndex& rows = FirstRow();
    std::wstring out;
    out.reserve(s.size() + 32);
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        int row = rows(s[i]);
        unsigned cp;
        if (row != kNoRow) {
            out += g_HtmlEntities[row].m_szName;
            ++count;
        } else if ((cp = PairAt(s, i)) != 0) {
            // One entity for the whole character: two entities for its halves would
            // decode to nothing a browser or this program could show.
            out += L'&';
            out += std::to_wstring(cp);
            out += L';';
            ++count;
            ++i;
        } else {
            out += s[i];
        }
    }
    text.Str().swap(out);
    return count;
}

namespace {

// Decodes s, which holds an '&' at amp, into out.
void DecodeFrom(const std::wstring& s, size_t amp, std::wstring& out)
{
    out.clear();
    out.reserve(s.size());
    size_t pos = 0;
    while (amp != std::wstring::npos) {
        out.append(s, pos, amp - pos);
        pos = amp + 1;   // past the '&' unless an entity is read below
        bool decoded = false;
        size_t semi = s.find(L';', amp + 1);
        if (semi != std::wstring::npos && semi - amp - 1 <= kMaxEntityBody) {
            long long value = 0;
            size_t end = 0;
            if (ReadDecimal(s, amp + 1, semi, value, end) && value != 0 && end == semi) {
                if (value >= 0x10000 && value <= 0x10FFFF) {
                    unsigned v = (unsigned)value - 0x10000u;
                    out += (wchar_t)(0xD800 + (v >> 10));
                    out += (wchar_t)(0xDC00 + (v & 0x3FF));
                    pos = semi + 1;
                    decoded = true;
                } else if ((value & 0xFF) != 0) {
                    // Within the 16-bit range a number keeps only its low 8 bits
                    // (&321; reads as A, &256; as no entity), as the entity table
                    // itself stops at U+00FF.
                    out += (wchar_t)(value & 0xFF);
                    pos = semi + 1;
                    decoded = true;
                }
            } else {
                int row = FirstRow().FindName(s, amp, semi - amp + 1);
                if (row != kNoRow) {
                    out += g_HtmlEntities[row].m_cChar;
                    pos = semi + 1;
                    decoded = true;
                }
            }
        }
        if (!decoded)
            out += L'&';
        amp = s.find(L'&', pos);
    }
    out.append(s, pos, std::wstring::npos);
}

} // namespace

void DecodeHtmlEntities(CString& text)
{
    size_t amp = text.Str().find(L'&');
    if (amp == std::wstring::npos)
        return;
    std::wstring out;
    DecodeFrom(text.Str(), amp, out);
    text.Str().swap(out);
}

bool HtmlFoundTextMatches(const CString& found, const CString& search, bool caseSensitive)
{
    // Called for every hit of an HTML-mode item: a found text without entities is
    // compared as it is, without a copy.
    std::wstring decoded;
    size_t amp = found.Str().find(L'&');
    if (amp != std::wstring::npos)
        DecodeFrom(found.Str(), amp, decoded);
    const std::wstring& a = amp != std::wstring::npos ? decoded : found.Str();
    const std::wstring& b = search.Str();
    if (a == b)
        return true;
    if (caseSensitive || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = (wchar_t)(x + (L'a' - L'A'));
        if (y >= L'A' && y <= L'Z')
            y = (wchar_t)(y + (L'a' - L'A'));
        if (x != y)
            return false;
    }
    return true;
}
