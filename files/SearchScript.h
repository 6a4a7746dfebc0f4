// CSearchScript: a complete run in one object (search/replace items, path/mask pairs, an
// options record of its own, an expression over E1..En, a comment, the scripts to run
// after it), and its LX script file (".lxs"): a line-oriented text with bracketed section
// headers, in UTF-8 with a byte-order mark or in the ANSI code page.
//
//   [Script for Lexarion]
//   comment lines
//   [Expression]
//   E1 AND NOT E2
//   [Options]
//   key=value lines of the options record
//   [Search /ix /r2]comment          switches b i x w h t g, r<count>
//   search text (a binary block with b)
//   [Replace /b]comment
//   replace text
//   [Path]
//   D:\Notes;*.txt
//   [End of Lexarion Script]
//   further script files, one per line
//
// A block's text is everything between its header line and the line break before the
// next section header; a header is found anywhere in a line unless a backslash stands
// before its "[".
#pragma once
#include "framework/LxString.h"
#include "framework/LxArray.h"
#include "engine/EngineGlobals.h"

class CFile;
class CSearchItem;
class CSearchOptions;

class CSearchScript {
public:
    CSearchScript();
    ~CSearchScript();
    // A script owns its items and options: copies are made with CopyFrom.
    CSearchScript(const CSearchScript&) = delete;
    CSearchScript& operator=(const CSearchScript&) = delete;

    // A deep copy of the other script: items copied, own options copied, the template
    // pointers taken as they are.
    void CopyFrom(const CSearchScript& other);
    // Deletes every item and forgets the file name; the pairs stay.
    void RemoveAllItems();
    // Whether some item has a search text or a binary search block.
    bool HasSearchText() const;
    // The options record a run uses for this script, or null. A script made in the program
    // gets a copy of the template options on demand; a loaded one has a record only when
    // its file carried an "[Options]" block.
    CSearchOptions* GetOptions();
    // "E1 OR E2 OR ..." over the items; out is left alone when there are none.
    void BuildDefaultExpression(CString& out) const;
    // Forgets an expression that says no more than the default one.
    void DropDefaultExpression();

    // Writes the script file and makes the name the script's file. A script with neither
    // search text nor pairs is refused with a message. The file is written beside the old
    // one and put in its place only when it is complete, so a failed save leaves the old
    // file as it was (the failure is shown). True when the file was written.
    bool SaveScript(const wchar_t* fileName);
    // Whether a text the file holds as a block (a search or replace text or block, the
    // script's comment) holds a section header ("[Replace]", "[Path", ...). The format has
    // no escape for it, so such a script reads back as another one: the editor warns
    // before saving it. message names the first such text, its item and the header.
    bool FindHeaderLikeText(CString& message) const;
    // Writes the text in the script's encoding, up to its first zero byte.
    void WriteScriptText(CFile& file, const CString& text);

    // Character-conversion scripts (CharConversion.cpp): whether the comment makes this
    // script a byte map, and the conversion of a whole file through it into output.
    bool IsCharConversionScript() const;
    int ConvertCharacters(const wchar_t* inputName, CFile& output);

    // Loads a script file (name null or empty: only the options are dropped). A file that
    // holds neither search text nor pairs is read as a plain list of alternating search
    // and replace lines. A file that cannot be read is reported, and leaves the script
    // without file name, items, pairs, expression and options.
    void LoadScript(CSearchItem* templateItem, const wchar_t* fileName);
    // Parses the open file window by window; raises CFileException when it cannot be read
    // or when one item or block does not fit in a window. Returns whether the file starts
    // with the script header line.
    bool ReadScriptFile(CFile& file);
    // Appends the items of a plain line list; errors end the list quietly.
    void ImportLineList(const wchar_t* fileName);
    // The comment, "[Expression]" and "[Options]" of the first window (zero byte after it).
    // Null when the window has no header line; else where the items and pairs begin (the
    // next "[", or the window's end).
    const char* ParseScriptPreamble(const char* window, int length);
    // Applies the switches of the header line at header (length: bytes to the window's
    // end) to the item (may be null) and reads the comment after its "]". Returns the start
    // of the block's text: the line after the header line.
    const char* ParseSectionSwitches(const char* header, int length, CSearchItem* item,
                                     int* binary, CString& comment);
    // Where the block's text that starts at text ends: before the line break in front of
    // the next section header. Null when no header follows within length bytes.
    const char* FindNextSection(const char* text, int length);

    CString m_strFile;                      // file last loaded from or saved to
    CArray<CSearchItem*, CSearchItem*> m_Items;   // owned, in file order; En is item n
    CStringArray m_PathMasks;               // path 0, mask 0, path 1, mask 1, ...
    CSearchOptions* m_pOptions;             // own options, or null
    int m_bNoOwnOptions;                    // 1: no own options, and GetOptions makes none
    CSearchOptions* m_pTemplateOptions;     // not owned: what new own options start as
    int m_nSubdirOverride;                  // put into the own options' Search_subdir; 2 none
    CString m_strExpression;                // over E1..En; empty when none
    CString m_strComment;
    CSearchItem* m_pTemplateItem;           // not owned: the flags of imported line lists
    CStringArray m_ChainedScripts;          // script files run after this one
    int m_bSubdirOptionOnly;                // "[Options]" holds only Search_subdir
    int m_nLoopCount;                       // the script's Script Loop value
    TextEncoding m_nEncoding;               // TE_UTF8 (with byte-order mark) or TE_ANSI

private:
    void ReleaseOptions();
    void ClearAfterFailedLoad();
    void CheckExpression();
    // The header at or after text (null when none within length) and the end of the text
    // before it.
    const char* FindSectionHeader(const char* text, int length, const char** blockEnd) const;
    CString Decode(const char* bytes, const char* end) const;
    void TakeSearchBlock(CSearchItem& item, const CString& text, int binary) const;
    void TakeReplaceBlock(CSearchItem& item, const CString& text, int binary) const;
    void WriteItem(CFile& file, CSearchItem& item, const CString& marker);
    void WritePair(CFile& file, const CString& path, const CString& mask);
    void WriteScriptFile(CFile& file);
    bool TextsFitEncoding(TextEncoding encoding);
};
