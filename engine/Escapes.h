// Backslash escapes of search texts, replace texts, binary blocks and pattern
// operands: the two decoders (wide and narrow) and the operations that add
// backslashes before characters a pattern language must take literally.
#pragma once
#include "framework/LxString.h"
#include "framework/ByteString.h"

// \a \b \f \n \r \t \v \? \' \" \\, a number of up to four characters after the
// backslash (0x.. hexadecimal, 0.. octal, else decimal) as a character code, any other
// character for itself; a trailing backslash is dropped. Decoded characters are never
// decoded again. The wide decoder keeps the code 0 as a NUL character (binary blocks
// are written as "\0x00"); the narrow one keeps it as a zero byte.
void DecodeEscapes(CString& text);
void DecodeEscapesNarrow(CByteString& text);

// The number of characters at the start of s[0..len) that decode to its first
// character: 1, or the whole escape sequence (at least 1 when len > 0).
int EscapedCharLength(const char* s, int len);
int EscapedCharLength(const wchar_t* s, int len);

// countOnly 0: a backslash before every occurrence of c; returns their number.
// countOnly 1: text unchanged; counts the occurrences of c not followed by one of the
// characters that make a backslash a known escape (\ 0 a b t n v f r " ' ?), a
// doubled c counting as one escaped pair, an occurrence at the very end not counted.
int EscapeCharacter(CString& text, wchar_t c, int countOnly);
// EscapeCharacter for each character of set in order; the set starts with the
// backslash so that the added backslashes are not doubled again.
int EscapeCharacters(CString& text, const wchar_t* set);

// Characters put behind a backslash when a text goes into a search pattern / replace pattern.
extern const wchar_t* const g_SearchPatternEscapes;   // "\+*?[]()!|-$^"
extern const wchar_t* const g_ReplacePatternEscapes;  // "\%<>"
