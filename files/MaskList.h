// Mask lists: which files a folder walk takes. One parsed item of a mask list
// ("*.txt", "~*.bak", "sub\*\*.cpp", ...) and the program's own wildcard matcher,
// which decides instead of the system's (the system also matches 8.3 aliases).
#pragma once
#include "framework/Framework.h"

// The start folder of the walk in progress (null between walks). Mask entries parsed
// while it is null have no folder part; the archive member filter points it at an
// empty text while it matches member names.
extern const wchar_t* g_WalkStartFolder;

class CMaskEntry {
public:
    // Fills the entry from one item of a mask list; include is 1, or 0 for an exclusion.
    void Set(const CString& item, int include);
    // Whether the full path matches the file mask and, when there is one, the folder mask.
    bool Match(const wchar_t* path) const;

    unsigned char m_bHasFolder = 0;
    unsigned char m_bAnyLevel = 0;        // the folder part began with "*\"
    unsigned char m_bWithSubfolders = 0;  // the folder part ended with "\*\"
    unsigned char m_bInclude = 1;
    CString m_strFileMask;
    // Empty, or a pattern for the folder relative to the start folder: "\sub\" or "\sub\*".
    CString m_strFolderMask;
};

// Splits a mask item into its folder part (left in spec) and its file part.
void SplitMaskSpec(CString& spec, CString& filePart, unsigned char& hasFolder,
                   unsigned char& anyLevel, unsigned char& withSubfolders);

// '*' any run of characters (backslashes included), '?' exactly one; no escape.
// The matcher never backtracks: "*a?c" does not match "aXaYc".
bool WildcardMatch(const CString& pattern, const CString& text, int exactCase);
bool WildcardMatch(const wchar_t* pattern, int patternLength, const wchar_t* text,
                   int textLength, int exactCase);

// Parses a mask list ("item;item;~item") into new entries appended to masks.
void ParseMaskListInto(const CString& maskList, CPtrArray& masks);
// Deletes the entries of a mask array and empties it.
void DeleteMaskEntries(CPtrArray& masks);
// The decision of a mask list over one path: the last entry that matches decides,
// an include entry takes the path, an exclude entry refuses it; no match refuses it.
bool MaskListTakes(const CPtrArray& masks, const wchar_t* path);
