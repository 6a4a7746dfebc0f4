// Parsing and applying the main program's command line.
#include "app/CommandLineArgs.h"
#include "engine/SearchItem.h"
#include "engine/SearchOptions.h"
#include "files/PathMaskSplit.h"

const wchar_t g_szClearMarker[] = L"%$&q34b";

namespace {

// FlagIndex returns a letter's position here as its index into m_Flags, so the order must match
// the Flag enum: x stands at position 3, which is FlagX.
const wchar_t kFlagLetters[] = L"idwxhtrqnsu";
const wchar_t kTouchNow[] = L"Now";

// Folds A to Z only, so the result does not depend on the user's locale.
inline wchar_t AsciiLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? (wchar_t)(c - L'A' + L'a') : c;
}

// Only the quote has an escape: paths keep every other backslash as it stands.
void UnescapeQuotes(std::wstring& value)
{
    size_t at = value.find(L"\\\"");
    if (at == std::wstring::npos) return;
    // Compacts in place: out never passes i, so nothing unread is overwritten. For a\"b the
    // backslash is skipped, the quote is copied on the next pass, and the length drops from 4 to
    // 3.
    size_t out = at;
    for (size_t i = at; i < value.size(); ++i) {
        if (value[i] == L'\\' && i + 1 < value.size() && value[i + 1] == L'"') continue;
        value[out++] = value[i];
    }
    value.resize(out);
}

}  // namespace

int CCommandLineArgs::FlagIndex(wchar_t letter)
{
    wchar_t c = AsciiLower(letter);
    for (int i = 0; i < FlagCount; ++i)
        if (kFlagLetters[i] == c) return i;
    return -1;
}

CCommandLineArgs::CCommandLineArgs(const wchar_t* commandLine)
{
    CString text;
    // A null pointer passes this test too; the text then stays empty and Parse finds no switch.
    if (IS_INTRESOURCE(commandLine)) {
        if (commandLine) text.LoadString((unsigned)(ULONG_PTR)commandLine);
    } else {
        text = commandLine;
    }
    Parse(text);
}

CCommandLineArgs::~CCommandLineArgs() = default;

void CCommandLineArgs::Parse(const CString& commandLine)
{
    // ParseSwitch cuts what it has read, so the loop works on a copy. "/id /sfoo" becomes " /sfoo"
    // after the flag run, loses its blank, and the next pass stores foo as the search value.
    CString work = commandLine;
    int slash = work.Find(L'/');
    if (slash < 0) return;
    // Every switch cuts at least its '/' from the working text, so the loop ends.
    for (;;) {
        ParseSwitch(slash, work);
        if (!work.IsEmpty() && work[0] == L' ') work.Delete(0);
        if (work.IsEmpty()) break;
        // Searched afresh each time, because the cut has moved all later positions.
        slash = work.Find(L'/');
        if (slash < 0) break;
    }
}

void CCommandLineArgs::ParseSwitch(int slash, CString& work)
{
    // A reference into work: each erase or clear below shortens the caller's text.
    std::wstring& s = work.Str();
    size_t letterAt = (size_t)slash + 1;
    if (slash < 0 || letterAt >= s.size()) {
        s.clear();
        return;
    }
    CString* value = nullptr;
    int flag = -1;
    switch (AsciiLower(s[letterAt])) {
    case L's': value = &m_strSearchValue; flag = FlagS; break;
    case L'r': value = &m_strReplaceValue; flag = FlagR; break;
    case L't': value = &m_strTouchValue; flag = FlagT; break;
    case L'p': value = &m_strPathValue; break;
    case L'o': value = &m_strOutputValue; break;
    case L'c': value = &m_strScriptValue; break;
    case L'b': value = &m_strBackupValue; break;
    default: break;
    }
    if (value) {
        // The letter is read before the extraction, which erases it from s.
        wchar_t letter = AsciiLower(s[letterAt]);
        ExtractSwitchValue((int)letterAt + 1, work, *value);
        // An o, b or t without a value gets a stand-by text here, as ApplyCommandLine skips empty
        // o and b values. An empty s or r stays empty, and its flag records that it was given.
        if (value->IsEmpty()) {
            if (letter == L't') *value = kTouchNow;
            else if (letter == L'o' || letter == L'b') *value = g_szClearMarker;
        }
        if (flag >= 0) m_Flags[flag] = 1;
        return;
    }
    // A run of flag letters; the first other character ends it and stays for the loop.
    size_t i = letterAt;
    // If the very first letter is unknown, i does not move and only the '/' is cut.
    for (; i < s.size(); ++i) {
        int index = FlagIndex(s[i]);
        if (index < 0) break;
        m_Flags[index] = 1;
    }
    // A switch needs a '/' and a letter, so a single remaining character cannot hold one.
    if (s.size() - i <= 1) s.clear();
    else s.erase(0, i);
}

void CCommandLineArgs::ExtractSwitchValue(int start, CString& work, CString& value)
{
    std::wstring& s = work.Str();
    std::wstring& v = value.Str();
    size_t from = start > 0 ? (size_t)start : 0;
    if (from >= s.size()) {
        // Nothing after the letter: a value given before stays ("/sfoo /s" searches foo).
        s.clear();
        return;
    }
    if (s[from] == L'"') {
        size_t close = from + 1;
        // Without a closing quote the loop stops at the end of the text, and the value takes all
        // the rest.
        for (; close < s.size(); ++close)
            if (s[close] == L'"' && s[close - 1] != L'\\') break;
        v.assign(s, from + 1, close - from - 1);
        if (close < s.size()) s.erase(0, close + 1);
        else s.clear();
    } else {
        size_t blank = s.find(L' ', from);
        // A blank straight after the letter gives an empty value: "/s /d" empties the search value
        // and leaves "/d" in work.
        if (blank == std::wstring::npos) {
            v.assign(s, from, std::wstring::npos);
            s.clear();
        } else {
            v.assign(s, from, blank - from);
            s.erase(0, blank + 1);
        }
    }
    UnescapeQuotes(v);
}

void CCommandLineArgs::ApplyCommandLine(CSearchItem& item, CString& path, CString& mask,
                                        CString& scriptName, CSearchOptions& options) const
{
    // The flag decides, not the text, so an empty s value clears the item's search text.
    if (m_Flags[FlagS]) item.m_strSearch = m_strSearchValue;

    // Every applied command line sets these five from its switches, whatever the
    // profile held.
    item.m_bMatchCase = m_Flags[FlagI] ? 0 : 1;
    options.m_bSearchSubdirs = m_Flags[FlagD] ? 1 : 0;
    item.m_bWholeWord = m_Flags[FlagW] ? 1 : 0;
    item.m_bRegExpr = m_Flags[FlagX] ? 1 : 0;
    item.m_bIgnoreWhitespace = m_Flags[FlagH] ? 1 : 0;

    if (!m_strPathValue.IsEmpty()) {
        CString pathPart = m_strPathValue;
        CString maskPart;
        SplitPathMask(pathPart, maskPart);
        // The mask is replaced even by an empty one, while an empty path part leaves the caller's
        // path alone.
        mask = maskPart;
        if (!pathPart.IsEmpty()) path = pathPart;
    }

    if (!m_strOutputValue.IsEmpty())
        options.m_strOutputFile = m_strOutputValue == g_szClearMarker ? CString() : m_strOutputValue;

    if (!m_strScriptValue.IsEmpty()) {
        scriptName = m_strScriptValue;
        // The script brings its own replace text; only a given one overrides it.
        if (m_Flags[FlagR] && !m_strReplaceValue.IsEmpty()) item.m_strReplace = m_strReplaceValue;
    } else if (m_Flags[FlagR]) {
        // With no script, an empty r value counts and empties the replace text.
        item.m_strReplace = m_strReplaceValue;
    }

    if (!m_strBackupValue.IsEmpty())
        options.m_strBackupPath = m_strBackupValue == g_szClearMarker ? CString() : m_strBackupValue;
}
