// Plain and HTML forms of results lines. Reports are written line by line during a run,
// so each form is one scan of the text into one output buffer sized up front: no
// allocation per character, marker or segment.
#include "results/ResultLineText.h"
#include "results/CachedHit.h"
#include <cwchar>

namespace {

const wchar_t kFoundOpen[] = L"<B><FONT COLOR=\"#dc3403\">";
const wchar_t kFoundClose[] = L"</FONT></B>";
const wchar_t kHeaderOpen[] = L"<BR><NOBR>";
const wchar_t kLinkOpen[] = L"<A HREF=\"file://";
const wchar_t kLinkEnd[] = L"\">";
const wchar_t kPathOpen[] = L"<B><FONT COLOR=\"#0000ff\">";
const wchar_t kPathClose[] = L"</FONT></B>";
const wchar_t kLinkClose[] = L"</A>";
const wchar_t kHeaderClose[] = L"</NOBR><BR>";
const wchar_t kLineOpen[] = L"<NOBR>";
const wchar_t kLineClose[] = L"</NOBR><BR>";

const wchar_t kMarkLead = L'\x01';
const wchar_t kBeginSecond = L'\x02';
const wchar_t kEndSecond = L'\x03';

template <size_t N>
inline void AppendLiteral(std::wstring& out, const wchar_t (&s)[N])
{
    out.append(s, N - 1);
}

inline bool NeedsEntity(unsigned c)
{
    return (c >= 0x23 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7F) || c > 0x9F;
}

void AppendEntity(std::wstring& out, unsigned code)
{
    wchar_t digits[8];
    int n = 0;
    do {
        digits[n++] = (wchar_t)(L'0' + code % 10);
        code /= 10;
    } while (code);
    out += L'&';
    out += L'#';
    while (n) out += digits[--n];
    out += L';';
}

// Escapes s[from, to) onto out. A high surrogate followed by a low one is one character
// and gets one entity of its code point: two entities of the halves would each show as a
// replacement character in a browser. With attribute set, '"' is escaped as well, so the
// text cannot close the attribute it stands in.
void AppendEscaped(std::wstring& out, const wchar_t* s, size_t from, size_t to, bool attribute = false)
{
    for (size_t i = from; i < to; ++i) {
        unsigned c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < to && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            AppendEntity(out, 0x10000 + ((c - 0xD800) << 10) + ((unsigned)s[i + 1] - 0xDC00));
            ++i;
        } else if (NeedsEntity(c) || (attribute && c == L'"')) {
            AppendEntity(out, c);
        } else {
            out += (wchar_t)c;
        }
    }
}

// A path as the target of a file link: '%' and '#' would be read as an escape and as the
// start of a fragment, so they are percent-encoded before the HTML escaping.
void AppendLinkTarget(std::wstring& out, const std::wstring& path)
{
    std::wstring url;
    url.reserve(path.size() + 8);
    for (wchar_t c : path) {
        if (c == L'%') url += L"%25";
        else if (c == L'#') url += L"%23";
        else url += c;
    }
    AppendEscaped(out, url.data(), 0, url.size(), true);
}

// Position of the next marker lead at or after i, or n.
inline size_t NextLead(const std::wstring& s, size_t i)
{
    size_t at = s.find(kMarkLead, i);
    return at == std::wstring::npos ? s.size() : at;
}

void HeaderToHtml(std::wstring& s, size_t h)
{
    std::wstring out;
    size_t pathAt = h + MARK_LENGTH;
    out.reserve(64 + 8 * s.size());
    AppendLiteral(out, kHeaderOpen);
    if (h > 0) {
        AppendEscaped(out, s.data(), 0, h);
        AppendLiteral(out, kLinkOpen);
        AppendLinkTarget(out, s.substr(pathAt));
        AppendLiteral(out, kLinkEnd);
    }
    AppendLiteral(out, kPathOpen);
    AppendEscaped(out, s.data(), pathAt, s.size());
    AppendLiteral(out, kPathClose);
    if (h > 0) AppendLiteral(out, kLinkClose);
    AppendLiteral(out, kHeaderClose);
    s.swap(out);
}

}  // namespace

void ResultLineToPlainText(CString& text, const CString& before, const CString& after)
{
    std::wstring scratch;
    ResultLineToPlainText(text, before, after, scratch);
}

void ResultLineToPlainText(CString& text, const CString& before, const CString& after, std::wstring& scratch)
{
    std::wstring& s = text.Str();
    size_t at = s.find(MARK_FILE_HEADER);
    if (at != std::wstring::npos) {
        s.erase(at, MARK_LENGTH);
        return;
    }
    at = s.find(MARK_FILE_INFO);
    if (at != std::wstring::npos) s.erase(at, MARK_FILE_INFO_LENGTH);

    size_t n = s.size(), begins = 0, ends = 0;
    for (size_t i = NextLead(s, 0); i + 1 < n; i = NextLead(s, i)) {
        if (s[i + 1] == kBeginSecond) ++begins, i += 2;
        else if (s[i + 1] == kEndSecond) ++ends, i += 2;
        else ++i;
    }
    if (!begins) return;
    // Each begin marker takes the first end marker still left, wherever it stands: the
    // first min(begins, ends) end markers become after, later ones stay.
    size_t endsLeft = ends < begins ? ends : begins;
    std::wstring& out = scratch;
    out.clear();
    out.reserve(n + begins * (size_t)before.GetLength() + endsLeft * (size_t)after.GetLength());
    size_t i = 0;
    while (i < n) {
        size_t lead = NextLead(s, i);
        out.append(s, i, lead - i);
        if (lead >= n) break;
        wchar_t second = lead + 1 < n ? s[lead + 1] : 0;
        if (second == kBeginSecond) {
            out += before.Str();
            i = lead + 2;
        } else if (second == kEndSecond && endsLeft) {
            out += after.Str();
            --endsLeft;
            i = lead + 2;
        } else {
            out += kMarkLead;
            i = lead + 1;
        }
    }
    s.swap(out);
}

void EscapeHtmlText(CString& text)
{
    std::wstring& s = text.Str();
    size_t first = 0;
    while (first < s.size() && !NeedsEntity(s[first])) ++first;
    if (first == s.size()) return;
    std::wstring out;
    out.reserve(s.size() + 7 * (s.size() - first));
    out.append(s, 0, first);
    AppendEscaped(out, s.data(), first, s.size());
    s.swap(out);
}

void ResultLineToHtml(CString& text)
{
    std::wstring& s = text.Str();
    size_t h = s.find(MARK_FILE_HEADER);
    if (h != std::wstring::npos) {
        HeaderToHtml(s, h);
        return;
    }
    // Escaping leaves the marker characters alone and puts no U+0001 into the text, so
    // the markers can be read from the original text while it is escaped.
    size_t n = s.size();
    std::wstring out;
    out.reserve(32 + 8 * n);
    AppendLiteral(out, kLineOpen);
    int open = 0;
    size_t i = 0;
    while (i < n) {
        size_t lead = NextLead(s, i);
        AppendEscaped(out, s.data(), i, lead);
        if (lead >= n) break;
        wchar_t second = lead + 1 < n ? s[lead + 1] : 0;
        if (second == kBeginSecond) {
            AppendLiteral(out, kFoundOpen);
            ++open;
            i = lead + 2;
        } else if (second == kEndSecond && open) {
            AppendLiteral(out, kFoundClose);
            --open;
            i = lead + 2;
        } else {
            // An end marker with no open segment, or a lone lead: kept as characters, as
            // an unmatched marker stays in the plain form.
            out += kMarkLead;
            i = lead + 1;
        }
    }
    // A segment cut off before its end marker must not make the rest of the report bold.
    while (open--) AppendLiteral(out, kFoundClose);
    AppendLiteral(out, kLineClose);
    s.swap(out);
}
