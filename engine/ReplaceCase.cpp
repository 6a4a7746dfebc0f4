/*
 * Both entry points scan left to right with an in-word flag that a letter sets and a separator
 * clears. CapitalizeWords rewrites letters straight from its two settings. MatchFoundCase first
 * reduces the found text to flag bits, then cuts the replacement into words and passes each to
 * CapitalizeWords with the matching pair of bits. Text is changed in place, character for
 * character, so lengths and offsets stay valid.
 */
#include "engine/ReplaceCase.h"
#include "engine/TextHelpers.h"
#include <cwctype>

namespace {

enum FoundCaseFlags {
    FirstCapital = 1,
    FirstAllCaps = 2,
    OtherCapital = 4,
    OtherAllCaps = 8,
    Mixed = 16
};

bool IsSeparator(wchar_t c)
{
    // Codes above 191 are not separators, so É (201) stays inside its word.
    return c < 38 || (c >= 40 && c <= 44) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 ||
           (c >= 123 && c <= 191);
}

bool IsLetter(wchar_t c) { return iswalpha(c) != 0; }
bool IsUpper(wchar_t c) { return iswupper(c) != 0; }

// The platform's mapping, the one the searchers fold with: "ÉTÉ" found makes "été" "ÉTÉ",
// not a word with only its ASCII letters changed.
wchar_t ToUpper(wchar_t c) { return UpperWideUnit(c); }
wchar_t ToLower(wchar_t c) { return LowerWideUnit(c); }

}  // namespace

int CapitalizeWords(wchar_t* text, int count, int upperFirst, int upperRest)
{
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < count; ++i) {
        wchar_t c = text[i];
        if (IsSeparator(c)) {
            inWord = false;
        } else if (IsLetter(c)) {
            // Chosen before inWord is set below, otherwise a word's first letter would take the
            // setting for later ones.
            bool upper = inWord ? upperRest != 0 : upperFirst != 0;
            if (!inWord) {
                ++words;
                inWord = true;
            }
            text[i] = upper ? ToUpper(c) : ToLower(c);
        }
    }
    return words;
}

// Found "Hello WORLD" gives 1 + 4 + 8 = 13, turning "one two three" into "One TWO THREE". With one
// found word the Other bits stay clear, so later replace words become lower case.
int MatchFoundCase(const CString& found, CString& replace)
{
    int flags = 0;
    int words = 0;     // words begun so far
    int letters = 0;   // letters seen in the current word
    bool inWord = false;
    for (int i = 0; i < found.GetLength() && !(flags & Mixed); ++i) {
        wchar_t c = found[i];
        if (IsSeparator(c)) {
            inWord = false;
            continue;
        }
        if (!IsLetter(c))
            continue;
        bool upper = IsUpper(c);
        if (!inWord) {
            if (upper) {
                if (words == 0)
                    flags |= FirstCapital;
                else if (words == 1)
                    flags |= OtherCapital;
                else if (!(flags & OtherCapital))
                    flags |= Mixed;
            } else if (words >= 2 && (flags & OtherCapital)) {
                flags |= Mixed;
            }
            ++words;
            letters = 1;
            inWord = true;
            continue;
        }
        // Here words already counts the current word, unlike in the first-letter branch. The
        // second letter alone sets the all-caps bits, so "McDonald" is just FirstCapital.
        if (upper && letters == 1) {
            if (words == 1)
                flags |= FirstAllCaps;
            else if (words == 2)
                flags |= OtherAllCaps;
            else if (!(flags & OtherAllCaps))
                flags |= Mixed;
        } else if (!upper && letters >= 2) {
            if ((words == 1 && (flags & FirstAllCaps)) || (words >= 3 && (flags & OtherAllCaps)))
                flags |= Mixed;
        }
        ++letters;
    }
    if (flags == Mixed)
        return 0;

    // Each replace word runs from its first letter to the next separator.
    std::wstring& text = replace.Str();
    const int length = (int)text.size();
    int replaceWords = 0;
    for (int i = 0; i < length;) {
        if (IsSeparator(text[i]) || !IsLetter(text[i])) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < length && !IsSeparator(text[end]))
            ++end;
        bool first = replaceWords == 0;
        // The span starts at a letter and holds no separator, so CapitalizeWords sees exactly one
        // word.
        CapitalizeWords(&text[(size_t)i], end - i, first ? (flags & FirstCapital) : (flags & OtherCapital),
                        first ? (flags & FirstAllCaps) : (flags & OtherAllCaps));
        ++replaceWords;
        i = end;
    }
    return replaceWords;
}
