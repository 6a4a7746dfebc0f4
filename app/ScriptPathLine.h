// The path lines of the scripts written from names the program did not choose: the
// "EXPLORER.LXS" of a drop on the main window and of the file manager's extension. The
// script reader takes a '[' with a section word after it for a new section anywhere in a
// line, and splits path lines at ';', so a crafted file name could add search items or
// chained scripts; a character the ANSI code page lacks would turn into '?', a wildcard.
// A name is written only in a form that the reader can read back as exactly that path
// line: as it is, else by its short name, else not at all.
//
// Header only, in plain Win32: the extension shares it without linking the program.
#pragma once
#include <windows.h>
#include <string>

namespace ScriptPathLine {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// Whether the bytes hold a '[' followed by a word that starts a section (ASCII letters
// folded, as the reader folds them). Wider than the reader on purpose: any word that
// could start a header, whatever follows it and whatever stands before the '['.
inline bool HoldsSectionWord(const std::string& bytes)
{
    static const char* const words[] = {"search", "replace", "path", "options", "expression",
                                        "end of lexarion script"};
    for (size_t at = bytes.find('['); at != std::string::npos; at = bytes.find('[', at + 1)) {
        for (const char* word : words) {
            size_t k = 0;
            while (word[k] && at + 1 + k < bytes.size() && LowerAscii(bytes[at + 1 + k]) == word[k]) ++k;
            if (!word[k]) return true;
        }
    }
    return false;
}

// The text in the code page, only when every character has its own bytes there: the
// bytes read back as the same text.
inline bool ToCodePage(const std::wstring& text, UINT codePage, std::string& out)
{
    out.clear();
    if (text.empty()) return true;
    if (codePage == CP_ACP) codePage = GetACP();
    // UTF-8 takes no best-fit flag; the read-back below catches what it cannot hold.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(codePage, flags, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize((size_t)n);
    WideCharToMultiByte(codePage, flags, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    std::wstring back((size_t)n, L'\0');
    int m = MultiByteToWideChar(codePage, 0, out.data(), n, &back[0], n);
    back.resize(m > 0 ? (size_t)m : 0);
    if (back == text) return true;
    out.clear();
    return false;
}

// The bytes of one form of a name, when the reader can only read them back as it.
inline bool SafeForm(const std::wstring& name, UINT codePage, std::string& out)
{
    if (name.empty() || name.find(L';') != std::wstring::npos) return false;
    return ToCodePage(name, codePage, out) && !HoldsSectionWord(out);
}

inline std::wstring ShortName(const std::wstring& path)
{
    DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0) return std::wstring();
    std::wstring out(n, L'\0');
    DWORD got = GetShortPathNameW(path.c_str(), &out[0], n);
    if (got == 0 || got >= n) return std::wstring();
    out.resize(got);
    return out;
}

// The path line's bytes for an existing file's full name, or a folder's name with its
// trailing backslash (the caller adds "*.*" after it): the name itself when safe, else its
// short name when that is; false when neither is, and the name must be left out.
inline bool MakeLine(const std::wstring& name, UINT codePage, std::string& out)
{
    if (SafeForm(name, codePage, out)) return true;
    return SafeForm(ShortName(name), codePage, out);
}

}  // namespace ScriptPathLine
