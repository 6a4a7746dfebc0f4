/*
 * Builds the text that describes one search: the current date and time, the search and replace
 * strings, the path and file mask, then the options switched on. Labels and option names are
 * string resources, so they follow the loaded language. BuildSearchHeader leaves the item
 * unchanged and overwrites the caller's string.
 */
#include "engine/SearchHeader.h"
#include "resource.h"
#include <windows.h>

namespace {

CString LoadText(unsigned int id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// A date or time text of the user's default locale; empty when the locale gives none.
template <typename FormatFunction>
CString LocalText(FormatFunction format, DWORD flags)
{
    wchar_t buf[80];
    // Null time and format pointers mean now, in the locale's own style; a result of 0 means
    // failure.
    int n = format(LOCALE_USER_DEFAULT, flags, nullptr, nullptr, buf, 80);
    return n > 0 ? CString(buf) : CString();
}

}  // namespace

CString LoadOptionName(unsigned int commandId)
{
    CString text = LoadText(commandId);
    // For "Status\nTip" the line feed is at 6, so Left(6) gives "Status".
    int lineFeed = text.Find(L'\n');
    return lineFeed < 0 ? text : text.Left(lineFeed);
}

void CSearchItem::BuildSearchHeader(CString& out, const CString& path, const CString& mask, int subFolders,
                                    int archives) const
{
    const CString binaryMarker = LoadText(IDS_BINARY_MODE);
    // Without the empty check, an empty search string would equal a marker that did not load and
    // count as binary.
    const bool binarySearch = !binaryMarker.IsEmpty() && m_strSearch == binaryMarker;
    const bool binaryReplace = !binaryMarker.IsEmpty() && m_strReplace == binaryMarker;

    out = LocalText(GetDateFormatW, DATE_SHORTDATE) + L" " + LocalText(GetTimeFormatW, 0) + L"\r\n";
    out += LoadText(IDS_HEADER_SEARCH_STRING) + L": " + (binarySearch ? m_strBinarySearch : m_strSearch) + L"\r\n";
    out += LoadText(IDS_HEADER_REPLACE_STRING) + L": " + (binaryReplace ? m_strBinaryReplace : m_strReplace) + L"\r\n";
    out += LoadText(IDS_HEADER_PATH) + L": " + path + L"\r\n";
    out += LoadText(IDS_HEADER_FILE_MASK) + L": " + mask + L"\r\n";

    const struct {
        bool on;
        unsigned int id;
    } options[] = {
        {subFolders != 0, ID_OPT_SUBDIRS},
        {archives != 0, ID_OPT_SEARCH_ZIPS},
        {m_bMatchCase != 0, ID_OPT_MATCH_CASE},
        {m_bWholeWord != 0, ID_OPT_WHOLE_WORD},
        {m_bRegExpr != 0, ID_OPT_REGEXPR},
        {m_bIgnoreWhitespace != 0, ID_OPT_IGNORE_WHITESPACE},
    };
    CString names;
    for (const auto& option : options) {
        if (!option.on)
            continue;
        if (!names.IsEmpty())
            names += L", ";
        names += LoadOptionName(option.id);
    }
    // With no option on, this still adds an empty line.
    out += names + L"\r\n";
}
