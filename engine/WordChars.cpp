#include "engine/WordChars.h"
#include "engine/TextHelpers.h"
#include "engine/CaseMatch.h"
#include "engine/EngineGlobals.h"
#include <windows.h>

void CWordChars::Prepare(int encoding)
{
    m_nEncoding = encoding;
    if (encoding == TE_UTF8 || encoding == TE_UTF16LE) return;
    // 0 is the system's ANSI page itself (CP_ACP), as is a page this system cannot convert
    // with.
    const UINT page = (UINT)ConfiguredAnsiCodePage();
    if (m_nAnsiPage == (int)page) return;
    m_nAnsiPage = (int)page;
    for (int c = 0; c < 256; ++c) {
        const char byte = (char)c;
        wchar_t wide = 0;
        // A byte the page does not map (or a lead byte of a double-byte page alone) is
        // no letter.
        const int n =
            c < 0x80 ? (wide = (wchar_t)c, 1) : MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1);
        m_Ansi[c] = n == 1 && IsWordChar(wide);
    }
}

// One UTF-8 character of length bytes (as Utf8SequenceLength measured it): sequences of
// two and three bytes are decoded; a byte from 0x80 up standing alone is no character,
// and a four-byte one lies outside the units the word test knows.
bool CWordChars::Decoded(const unsigned char* lead, int length) const
{
    switch (length) {
    case 1: return lead[0] < 0x80 && IsWordChar((wchar_t)lead[0]);
    case 2: return IsWordChar((wchar_t)(((lead[0] & 0x1F) << 6) | (lead[1] & 0x3F)));
    case 3: return IsWordChar((wchar_t)(((lead[0] & 0x0F) << 12) | ((lead[1] & 0x3F) << 6) | (lead[2] & 0x3F)));
    default: return false;
    }
}

bool CWordChars::Before(const unsigned char* at, int before) const
{
    if (before <= 0) return false;
    if (m_nEncoding == TE_UTF16LE) {
        if (before < 2) return false;
        const wchar_t unit = (wchar_t)(at[-2] | (at[-1] << 8));
        return (unit < 0xD800 || unit > 0xDFFF) && IsWordChar(unit);
    }
    if (m_nEncoding != TE_UTF8) return m_Ansi[at[-1]];
    const int length = Utf8PrevSequenceLength(at - 1, before - 1);
    return Decoded(at - length, length);
}

bool CWordChars::At(const unsigned char* at, int after) const
{
    if (after <= 0) return false;
    if (m_nEncoding == TE_UTF16LE) {
        if (after < 2) return false;
        const wchar_t unit = (wchar_t)(at[0] | (at[1] << 8));
        return (unit < 0xD800 || unit > 0xDFFF) && IsWordChar(unit);
    }
    if (m_nEncoding != TE_UTF8) return m_Ansi[at[0]];
    return Decoded(at, Utf8SequenceLength(at, after));
}
