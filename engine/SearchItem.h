// CSearchItem: one search/replace pair with everything that belongs to it: the texts
// as entered and as prepared for the file being processed, their byte forms in that
// file's encoding, the switches, binary blocks, comments, counters, and the searchers
// it compiles and caches, one per text form.
#pragma once
#include "framework/LxString.h"
#include "framework/ByteString.h"

class CSearcher;
class CAsciiSearcher;
class CUnicodeSearcher;
class CHitItemHeightSink;

// The search block that makes an item append its replace block to the file, put it
// before the file's content, or reformat the file to a column width.
extern const wchar_t g_szAppendBlock[];     // "%%LXAPPEND%%"
extern const wchar_t g_szPrependBlock[];    // "%%LXPREPEND%%"
extern const wchar_t g_szReformatBlock[];   // "%%LXFORMAT%%="

class CSearchItem {
public:
    CSearchItem();
    // Every field but the searchers: the copy builds its own when it needs them.
    CSearchItem(const CSearchItem& other);
    // Every field, and the source's searchers move into this item (the source is left
    // without any). They are a cache, not part of the item's value, hence the const
    // source. Assigning an item to itself changes nothing.
    CSearchItem& operator=(const CSearchItem& other);
    ~CSearchItem();

    // Deletes the cached searchers; the next request builds them again.
    void ReleaseSearchers();
    // The searcher for a text form (2 UTF-8, 3 UTF-16LE, anything else 8-bit), built
    // from the narrowed texts as they stand when it is missing. Always a searcher: a
    // pattern that does not compile leaves its message in g_PatternError.
    CSearcher* GetOrCreateSearcher(int encoding);
    CSearcher* GetSearcher(int encoding);

    // Prepares the working texts and flags for one file: binary blocks and the append,
    // prepend and reformat blocks, environment values, the pattern escaping, the
    // ignore-whitespace and HTML rewrites. The results list (may be null) is told
    // whether a real binary block is searched. Without "Count across files" a pattern
    // item drops its searchers so that each file compiles fresh ones.
    void PrepareForRun(CHitItemHeightSink* list, int countAcrossFiles);

    // Applying the item to a text held in memory: prepares the working texts as they
    // stand (nothing is restored from the entered texts) and, for a pattern item, its
    // searcher for the encoding; *binaryBlock (may be null) tells whether a real binary
    // search block is used. Always true.
    bool PrepareForText(int* binaryBlock, int encoding);
    // Replaces every occurrence in text in one pass, with the encoding given to
    // PrepareForText; adds 1 to *counter per replacement when countReplacements is set.
    void ReplaceAllInText(int encoding, CString& text, int* counter, int countReplacements);

    // Rewrites the search text into a pattern in which every run of whitespace (the
    // characters of m_strWhitespaceMask) matches any run of it, everything else
    // literally; false, text unchanged, when it holds no whitespace.
    bool IgnoreWhitespaceToPattern();

    // Replaces "%%LXFOUND%%" and the forms "%%LXFOUNDchars%%" (the found text without
    // those characters) in m_strReplace by the hit's text; returns how many it replaced.
    int ExpandFoundText(const char* bytes, int count, int encoding);

    // The description of a search that goes in front of copied, printed and saved results:
    // date and time, search and replace texts, path, mask and the options that are on, each
    // line ended by CR LF; replaces out. Defined in SearchHeader.cpp.
    void BuildSearchHeader(CString& out, const CString& path, const CString& mask, int subFolders,
                           int archives) const;

    // The working texts in the file's encoding: m_strNarrowSearch and m_strNarrowReplace,
    // and a copy of the replace bytes that the hits of the file start from.
    void NarrowTexts(int encoding);
    // A literal item's replacement of one hit is built in m_strNarrowReplace, and its
    // found-text and case changes overwrite the variables they expand: each hit must
    // start again from the replace bytes as narrowed for the file, or every later hit
    // would repeat the first one's found text.
    // Without NarrowTexts since the preparation there is nothing to go back to, and the
    // replace bytes stay as they are.
    void RestoreHitReplace()
    {
        if (m_bFileReplaceKept) m_strNarrowReplace = m_strFileNarrowReplace;
    }

    CString m_strReplace;
    // The marker "Binary mode -->>" when the binary block is searched; during a run
    // the found text of each pattern hit.
    CString m_strSearch;
    int m_bMatchCase = 1;
    int m_bWholeWord = 0;
    int m_bRegExpr = 0;
    int m_bAppend = 0;
    int m_bPrepend = 0;
    int m_bDisabled = 0;
    int m_nReformatWidth = 0;
    int m_nRepeatCount = 1;
    // Escape-sequence texts.
    CString m_strBinarySearch;
    CString m_strBinaryReplace;
    CString m_strSearchComment;
    CString m_strReplaceComment;
    // Kept by the run.
    int m_nHitsInFile = 0;
    int m_nReplacedInFile = 0;
    int m_nTotalHits = 0;
    int m_nTotalReplaced = 0;
    int m_nFilesWithHits = 0;
    int m_bIgnoreWhitespace = 0;
    // Escape text: space, TAB, CR and LF by default.
    CString m_strWhitespaceMask;
    int m_bHtmlMode = 0;
    // As entered; the run restores the working texts from them before each file.
    CString m_strOrigSearch;
    CString m_strOrigReplace;
    // The working texts in the file's encoding; the run overwrites them with the
    // matched bytes and the replacement of each hit.
    CByteString m_strNarrowSearch;
    CByteString m_strNarrowReplace;
    // Set by preparation: searched through a searcher (1) or by the run's literal scan.
    unsigned char m_bUsePattern = 0;
    // Owned, one per text form; a cache that may be dropped at any time.
    mutable CAsciiSearcher* m_pAnsiSearcher = nullptr;
    mutable CUnicodeSearcher* m_pUnicodeSearcher = nullptr;
    mutable CAsciiSearcher* m_pUtf8Searcher = nullptr;
    // The replace bytes as narrowed for the current file (NarrowTexts), and whether they
    // were made since the last preparation.
    CByteString m_strFileNarrowReplace;
    unsigned char m_bFileReplaceKept = 0;

private:
    void CopyFields(const CSearchItem& other);
    void ClassifyBinarySearch(CHitItemHeightSink* list);
};
