// The options record of a run: hit delimiters and hit-line prefixes, the report
// output, prompts, display switches, the exclude filter, limits, folders, sorting.
// Stored in the profile sections "Flags" and "Options" and as the key=value lines
// of a script's "[Options]" block.
#pragma once
#include "framework/LxString.h"
#include "framework/LxArray.h"
#include "engine/EngineGlobals.h"
#include <cstdint>

class CFile;

// The exclude filter tested for every file a walk finds. Dates are UTC FILETIMEs
// compared as signed 64-bit numbers, sizes signed 64-bit numbers; 0 = bound not set.
class CFileFilterRecord {
public:
    FILETIME m_ftMinDate = {0, 0};   // files last written before it are excluded
    FILETIME m_ftMaxDate = {0, 0};   // files last written after it are excluded
    int64_t m_nMinSize = 0;          // files smaller than it are excluded
    int64_t m_nMaxSize = 0;          // files larger than it are excluded
    uint32_t m_nAttrValue = 0;       // attribute bits the attribute test compares
    int m_nFilterMode = 0;           // 0 normal; non-zero reverses date and size; 0-3 attribute test
    uint32_t m_nAttrIgnore = 55;     // attribute bits the test ignores (read-only, hidden, system, dir, archive)

    // 1: the file is refused by date, size or attributes; 0: it is kept.
    // (Defined with the mask matching, in files/FileFilter.cpp.)
    int IsFileExcluded(const WIN32_FIND_DATAW& data) const;
};

class CSearchOptions {
public:
    // The defaults (temporary folder and string-table prefixes included), then every
    // field of source when one is given.
    explicit CSearchOptions(const CSearchOptions* source = nullptr);
    CSearchOptions(const CSearchOptions& other);
    CSearchOptions& operator=(const CSearchOptions& other);
    ~CSearchOptions();

    // Reads every profile value, each defaulting to the field's current value; then
    // the clamps. Returns true.
    bool LoadFromProfile();
    // Reads the lines of an "[Options]" block (null: LoadFromProfile). False only when
    // the text is empty or is one unterminated line that starts with no key.
    bool ParseText(const wchar_t* text);
    // No file: writes the values into the profile. With a script file open for
    // writing: its "[Options]" lines (without the header line) in the script's encoding.
    void Save(CFile* scriptFile = nullptr, TextEncoding encoding = TE_ANSI) const;
    // The key=value lines that Save writes into a script, as wide text.
    CString BuildOptionsText() const;

    // Brings every value into its range: Buffer Size at least 32768 (1024 with Num
    // Buffers To Process) and at most kMaxBufferSize; Max Reg Expr at least 50 and,
    // taken as unsigned, at most half the buffer size; Max Display Chars 128..4096; Prompt_flag and Replace
    // Processing 0..2 and Sort File Names 0..5 (else 0); unsafe prefixes replaced by the
    // defaults. Each value corrected adds one text to corrections (when given), which a
    // caller can show or write into a report.
    void ApplyLimits(CStringArray* corrections = nullptr);
    // Largest read buffer: beyond it a larger buffer only costs memory.
    static constexpr uint32_t kMaxBufferSize = 16u * 1024 * 1024;
    static constexpr int kMinMaxRegExpr = 50;
    static constexpr int kMinDisplayChars = 128;
    static constexpr int kMaxDisplayChars = 4096;
    // Max Display Chars brought into 128..4096 (for copies kept outside the record).
    static int ClampMaxDisplayChars(int value);

    // What the clamps corrected in the loads of this record: LoadFromProfile starts the
    // list anew, ParseText adds to it (a script's record starts as a copy of its
    // template, whose corrections it keeps). One text per value, as in ApplyLimits.
    CStringArray m_Corrections;

    // The hit-line prefixes, formatted with a 64-bit line number or file offset. A
    // prefix that is not a safe format (see IsSafePrefixFormat) gives the default's text.
    CString FormatLinePrefix(int64_t lineNumber) const;
    CString FormatBinaryPrefix(int64_t offset) const;
    // True when the printf format holds exactly one integer conversion (flags, a width
    // and a precision of at most two digits, an optional l/ll/I64 size; d i u x X o)
    // and otherwise only literal text and "%%". Anything else could read arguments
    // that are not there or write through %n.
    static bool IsSafePrefixFormat(const wchar_t* format);
    // Formats a safe prefix with a 64-bit value (the size of its conversion widened);
    // false and empty when the format is not safe.
    static bool FormatPrefix(const wchar_t* format, int64_t value, CString& out);
    // The built-in prefixes (strings of the loaded language).
    static CString DefaultLinePrefix();
    static CString DefaultBinaryPrefix();

    CString m_strBeforeHit;              // "Before Hit"
    CString m_strAfterHit;               // "After Hit"
    CString m_strOutputFile;             // "Output_File": file name, "Default Printer", "Clipboard" or empty
    int m_nPromptMode;                   // "Prompt_flag": 0 per hit and file, 1 per file, 2 none
    int m_bDisplayFileStats;             // "Display File Stats"
    int m_bShowFilesWithoutHits;         // "Show Files Without Hits"
    int m_bShowFiles;                    // "Show_Files"
    int m_bDisplayReplaceString;         // "Display Replace String"
    int m_bShowFileDateSize;             // "Show File Date and Size"
    int m_bOneHit;                       // "One hit"
    CFileFilterRecord m_Filter;          // the exclude filter
    int m_bWriteToBackupDir;             // "Write to Backup Dir"
    int m_bKeepFileTime;                 // "Keep file time stamp"
    int m_nMaxRegExpr;                   // "Max Reg Expr"
    int m_nMaxDisplayChars;              // "Max Display Chars"
    CString m_strUnzipDir;               // "Unzip Dir"
    int m_bSearchSubdirs;                // "Search_subdir"
    int m_nScriptLoop;                   // "Script Loop": -1 no limit (written only)
    CString m_strBackupPath;             // "Backup Path"
    int m_bAppendOutput;                 // "Append to output file"
    int m_nSortKind;                     // "Sort File Names": 0 none, 1 name, 2 ext, 3 date, 4 size, 5 path
    int m_bSortAscending;                // "Sort Ascending"
    int m_bShowProgress;                 // "Show Progress Dialog"
    int m_bCountAcrossFiles;             // "Count across files"
    int m_nReplaceProcessing;            // "Replace Processing": 0 none, 1 capitalize words, 2 match case
    CString m_strLinePrefix;             // "Line Prefix": printf format with the line number
    CString m_strBinaryPrefix;           // "Binary Prefix": printf format with the file offset
    int m_bProcessBinaryFiles;           // "Process Binary Files"
    uint32_t m_nBufferSize;              // "Buffer Size"
    uint32_t m_nBuffersToProcess;        // "Num Buffers To Process": 0 = all
    CString m_strZipMask;                // "ZIP Mask"

private:
    void SetDefaults();
};
