// Conversions between wide texts and the byte strings of a file's encoding, case
// mapping of byte strings, replace/remove helpers, and the small escape-aware scans
// the pattern compilers use.
//
// Case rules: the standard library stays in its classic locale, so only ASCII
// letters are folded by it; everything outside ASCII goes to the platform one
// character at a time (CharUpperA/CharLowerA for ANSI bytes, whatever g_CodePage
// says; CharUpperW/CharLowerW for UTF-16 units).
#pragma once
#include "framework/LxString.h"
#include "framework/ByteString.h"
#include "framework/LxArray.h"

// The "ASCII Code Page" setting (g_CodePage): 0 stands for the system's ANSI page.
// EffectiveCodePage gives the page itself when this system converts byte text with it,
// else 0. CheckCodePage does the same for a value just read from the profile and adds a
// text that says so to corrections (when given) when the page was replaced.
int EffectiveCodePage(int codePage);
// EffectiveCodePage of g_CodePage, worked out again only when g_CodePage changed.
int ConfiguredAnsiCodePage();
int CheckCodePage(int codePage, CStringArray* corrections);

// --- Conversions (never fail: unmappable characters become the code page's default
// character, invalid bytes are replaced by the platform) ---

// Encoding 3: raw UTF-16LE bytes; 2: UTF-8; anything else: g_CodePage. Replaces out.
// count -1 (any negative count): up to the text's terminating zero.
int WideToNarrow(const wchar_t* text, int count, CByteString& out, int encoding);
inline int WideToNarrow(const CString& text, CByteString& out, int encoding)
{
    return WideToNarrow(text.GetString(), text.GetLength(), out, encoding);
}
// Encoding 3: count / 2 little-endian units (an odd last byte is dropped, zero units kept).
int NarrowToWide(const char* bytes, int count, CString& out, int encoding);
inline int NarrowToWide(const CByteString& bytes, CString& out, int encoding)
{
    return NarrowToWide(bytes.GetData(), bytes.GetLength(), out, encoding);
}
// WideToNarrow of the whole text with the ANSI encoding.
CByteString CStringToAnsi(const CString& text);
// In place: UTF-8 bytes become their UTF-16LE bytes; returns the number of UTF-16 units.
int Utf8ToUtf16Bytes(CByteString& bytes);
// In place: UTF-16LE bytes become UTF-8; returns the byte count (0 below two bytes).
int Utf16BytesToUtf8(CByteString& bytes);

// --- Case mapping in place (zero units stay as they are) ---
void UpperCaseAnsi(CByteString& bytes);
void LowerCaseAnsi(CByteString& bytes);
// Through UTF-16; returns the new byte count. Invalid bytes come back as U+FFFD.
int UpperCaseUtf8(CByteString& bytes);
int LowerCaseUtf8(CByteString& bytes);
// Maps the first (length / 2) units; returns their number.
int UpperCaseUtf16(CByteString& bytes);

// Single units by the same rules, for callers that fold one character at a time.
unsigned char UpperAnsiByte(unsigned char c);
unsigned char LowerAnsiByte(unsigned char c);
wchar_t UpperWideUnit(wchar_t c);
wchar_t LowerWideUnit(wchar_t c);

// --- Replace and remove ---
// find must not be empty. caseSensitive 0 folds ASCII letters only, so positions stay
// those of the text. A replacement is never searched again.
int ReplaceSubstrings(CString& text, const CString& find, const CString& replacement, int caseSensitive);
// Always searches again from the start, so a replacement can join the bytes before it
// into a new occurrence; replacement must not contain find.
void ReplaceByteSequences(CByteString& bytes, const CByteString& find, const CByteString& replacement);
// The first count characters of text with every character of set removed.
CString RemoveCharacters(const CString& text, int count, const CString& set);

// --- Scans used by the pattern compilers and searchers (both widths) ---
// A character is unescaped when an even number of backslashes (none included)
// stands right before it.

// Smallest index of any character of set; -1 when none (or the set is empty).
int FindFirstOf(const CByteString& text, const char* set);
int FindFirstOf(const CString& text, const wchar_t* set);
// Smallest index of an unescaped character of set; -1 when none.
int FindFirstUnescapedOf(const CByteString& text, const char* set);
int FindFirstUnescapedOf(const CString& text, const wchar_t* set);
// Index of the first unescaped open and one past its matching close; -1 when absent.
void FindBracketPair(const CByteString& text, char open, char close, int& openIndex, int& endIndex);
void FindBracketPair(const CString& text, wchar_t open, wchar_t close, int& openIndex, int& endIndex);
// One past the end of the bracket group that opens at index 0 or 1 (an operator may
// stand before it); 0 when no group opens there, -1 when it is unterminated or the
// text is a single character. The kind of bracket actually opened decides, so
// "[(]" is a complete class.
int FindGroupEnd(const CByteString& text);
int FindGroupEnd(const CString& text);
// As the standard library's case-insensitive compare: ASCII letters folded.
int CompareIgnoreCase(const CByteString& text, const char* other);
// The first n bytes, all of them when shorter.
CByteString TakeLeft(const CByteString& text, int n);
