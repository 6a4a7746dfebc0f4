// Character-at-a-time comparisons of buffer bytes with search texts, in the file's
// own encoding and without converting the buffer: UTF-8 sequence lengths, equality
// ignoring case, set membership and the word-character test of the whole-word rule.
//
// Case rules: ASCII letters by plain arithmetic (the classic locale), ANSI bytes from
// 0x80 up through the system's ANSI upper-casing (CharUpperA), UTF-16 units from
// 0x80 up through CharUpperW. In UTF-8 text a byte from 0x80 up is never case-mapped
// on its own: a multi-byte character is decoded, upper-cased as a whole and compared
// as a whole, so "Á" (C3 81) can never equal the first bytes of "あ" (E3 81 82).
// A broken or truncated sequence is one character of one byte, compared exactly.
//
// Nothing here allocates or reads outside the byte counts it is given.
#pragma once
#include "engine/EngineGlobals.h"
#include "framework/ByteString.h"
#include "engine/TextHelpers.h"

// The ANSI upper-casing of every byte value (the case rules, taken once), for scans that
// fold a byte per character.
const unsigned char* AnsiFoldTable();

// The upper-casing of one UTF-16 unit by the case rules; the units below U+0800 (every
// character of one or two UTF-8 bytes) come from a table taken once.
wchar_t FoldWideUnit(wchar_t c);

// Byte length (1 to 4) of the UTF-8 character that starts at p, given the number of
// bytes that may be read from p. A continuation byte, a zero byte, a lead byte
// without all its continuation bytes (also when they lie beyond the available
// bytes) give 1.
int Utf8SequenceLength(const unsigned char* p, int available);

// Byte length of the UTF-8 character whose last byte is at p, given the number of
// bytes that may be read in front of p: a whole sequence that ends exactly at p, with
// its lead byte up to three bytes back, else 1 (the byte stands alone).
int Utf8PrevSequenceLength(const unsigned char* p, int before);

// The two n-byte characters at a and b are equal; with exact false also when they
// differ only in case. Two- and three-byte characters are decoded and compared as
// upper-cased UTF-16 units; four-byte characters (outside the BMP, whose surrogate
// halves the platform does not map) and invalid or overlong forms compare byte for byte.
bool Utf8CharsEqual(const unsigned char* a, const unsigned char* b, int n, bool exact);

// The count bytes of text equal the upper-cased pattern, ignoring the case of the
// text. With utf8 every multi-byte character of the text is compared whole with the
// pattern's character at the same offset.
bool EqualsIgnoreCase(const CByteString& pattern, const unsigned char* text, int count, bool utf8);

// Byte length of the character that starts at p when the set holds it, else 0.
// available: bytes that may be read from p (0 or less: nothing is there, 0).
// exact false: the set holds upper-cased members and the character is upper-cased
// before it is looked up.
int SetContainsChar(const CByteString& set, const unsigned char* p, int available, bool exact, bool utf8);

// As SetContainsChar, for the character whose last byte is at p. before: bytes that
// may be read in front of p (so p - before is the first readable byte). In UTF-8 the
// character's lead byte is looked for up to three bytes back; when no whole sequence
// ends at p, the byte at p is a character of its own.
int SetContainsPrevChar(const CByteString& set, const unsigned char* p, int before, bool exact, bool utf8);

// The literal scan's comparison, called when the case is ignored: does the character
// at the cursor match the pattern at position? upper is the upper-cased pattern,
// plain the pattern as entered; following is the number of bytes that may be read
// after the cursor's byte. The position must lie inside both patterns (the byte
// string's range error otherwise).
//  - TE_BINARY, TE_ANSI: one byte, upper-cased by the ANSI rules.
//  - TE_UTF8: an ASCII byte by the ASCII rules; a multi-byte character whole, against
//    the character at position of either pattern; a broken byte exactly. On a match of
//    an n-byte character, cursor and position advance by n - 1 (onto its last byte),
//    so the caller's step to the next character stays one byte.
//  - TE_UTF16LE: whole 16-bit units at even pattern positions, upper-cased through
//    CharUpperW; on a match cursor and position advance by one (onto the unit's high
//    byte). At an odd position (the caller took the low byte as equal and only the high
//    byte differs) the unit made of the byte before the cursor and the cursor's byte is
//    compared with the pattern's unit. Without a whole unit in the data or the pattern
//    the bytes must be equal.
bool MatchCharNoCase(const unsigned char*& cursor, const CByteString& upper, const CByteString& plain,
                     int& position, TextEncoding encoding, int following);

// Word character of the whole-word rule: a letter or digit of any script, or '_'.
bool IsWordChar(wchar_t c);
