// Character-conversion scripts: an LX script whose comment begins with "Character
// conversion" is a byte map, each item mapping the byte of its search text (or binary
// search block) to its replace text (or binary replace block); a replace run with it
// rewrites every file whole through the map instead of searching it.
// CSearchScript::IsCharConversionScript and CSearchScript::ConvertCharacters are
// defined with the map in CharConversion.cpp.
#pragma once
#include "framework/ByteString.h"
#include "framework/LxArray.h"

class CSearchItem;

// The map a script's items make. Building it decodes the items' escape texts in place,
// as the run does (the run reads the script again from its file afterwards).
struct CCharConversionMap {
    // Every byte value's replacement when no replacement is longer than one character.
    unsigned char m_Table[256];
    // The position in the item list of the item that maps each byte value, -1 for none.
    int m_ItemIndex[256];
    // For the mapped byte values whose replacement is empty: the byte is left out.
    unsigned char m_bDeleted[256];
    // For the mapped byte values whose replacement is an escape text, whose characters up
    // to 0xFF are byte values rather than text of the code page: 1 a pattern-mode item's
    // text, 2 a binary replace block (bytes also where a longer replacement is written
    // in the script's encoding); 0 plain text.
    unsigned char m_nReplaceEscapes[256];
    // The longest replacement, in characters.
    int m_nLongest = 0;

    // items: the script's items, in order; disabled items count too. Characters that are
    // not escape values go through the configured code page (g_CodePage); an entry that
    // the page cannot hold as one byte throws CInvalidArgException naming it.
    void Build(CArray<CSearchItem*, CSearchItem*>& items);
};
