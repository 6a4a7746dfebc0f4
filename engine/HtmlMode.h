// HTML mode: the table of character entities and the conversions between
// characters and entities that let an item search HTML text for what it shows.
#pragma once
#include "framework/LxString.h"

// One character and its entity name, '&' and ';' included ("&amp;").
struct CHtmlEntity {
    wchar_t m_cChar;
    wchar_t m_szName[9];
};

// 104 rows searched in order, then a row of zeros. A character with two names has
// its usual name first, so encoding writes that one and decoding reads both.
const int HTML_ENTITY_ROWS = 104;
extern const CHtmlEntity g_HtmlEntities[HTML_ENTITY_ROWS + 1];

// Matches every name of the table and numeric entities of up to six digits.
extern const wchar_t g_szHtmlEntityPattern[];
// Matches the numeric entity of a character beyond U+FFFF (65536 to 1114111).
extern const wchar_t g_szHtmlWideEntityPattern[];

// Turns a literal search text into a search pattern that finds it in HTML text:
// every character of the table (and every character beyond U+FFFF) becomes a
// pattern that matches any entity, the rest is escaped so that it matches as text.
// Returns the number of characters converted; with none the text stays unchanged.
int HtmlSearchToPattern(CString& text);

// Writes the characters of the table as their first names and characters beyond
// U+FFFF as one numeric entity each; returns the number of characters encoded.
int EncodeHtmlEntities(CString& text);

// Turns named entities and numeric entities written without a number sign
// ("&233;") back into characters, one level only; anything else stays as it is.
void DecodeHtmlEntities(CString& text);

// True when the found text, decoded, is the search text; without case sensitivity
// ASCII letters are folded (entity names themselves are always exact).
bool HtmlFoundTextMatches(const CString& found, const CString& search, bool caseSensitive);
