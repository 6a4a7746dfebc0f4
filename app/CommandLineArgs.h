// The main program's command line: switches that fill the fields, set search options and
// ask for a run, parsed at once into one record, which is then applied to an item, the
// options record and the path, mask and script outputs.
//
// Grammar: a switch is '/' and a letter (either case). The value switches s r t p o c b
// take the text that follows the letter directly: up to the next blank, or in double
// quotes, inside which \" is a quote character. Any other letter starts a run of flag
// letters "idwxhtrqnsu" (t, r and s among them only set their flags). Text between
// switches is ignored.
#pragma once
#include "framework/LxString.h"

class CSearchItem;
class CSearchOptions;

// Stored as the o or b value when the switch had no value: applying it empties the
// setting instead of leaving it alone.
extern const wchar_t g_szClearMarker[];   // "%$&q34b"

class CCommandLineArgs {
public:
    // Indexes into m_Flags, one per letter of "idwxhtrqnsu" in that order.
    enum {
        FlagI, FlagD, FlagW, FlagX, FlagH, FlagT, FlagR, FlagQ, FlagN, FlagS, FlagU,
        FlagCount
    };
    // The index of a flag letter (either case), -1 for any other character.
    static int FlagIndex(wchar_t letter);

    // Parses the whole text. A value below 0x10000 in place of the pointer is a
    // string-table id whose text is parsed.
    explicit CCommandLineArgs(const wchar_t* commandLine);
    ~CCommandLineArgs();

    // One switch at the '/' at position slash of work; what it consumed, and the text
    // before it, is cut from work.
    void ParseSwitch(int slash, CString& work);
    // One value from position start (the character after the letter) into value; work
    // becomes the text after the value.
    void ExtractSwitchValue(int start, CString& work, CString& value);

    // Copies the record into its targets (the record itself is unchanged): the search
    // text with s; always the five search options case (not i), subfolders (d), whole
    // words (w), pattern mode (x) and ignore whitespace (h); the p value split into path
    // and mask; the output file (o); the script name (c) and the replace text (r); the
    // backup folder (b).
    void ApplyCommandLine(CSearchItem& item, CString& path, CString& mask, CString& scriptName,
                          CSearchOptions& options) const;

    bool HasFlag(int flag) const { return flag >= 0 && flag < FlagCount && m_Flags[flag] != 0; }

    int m_Flags[FlagCount] = {};
    CString m_strSearchValue;    // s
    CString m_strReplaceValue;   // r
    CString m_strPathValue;      // p
    CString m_strOutputValue;    // o (the clear marker when given empty)
    CString m_strScriptValue;    // c
    CString m_strTouchValue;     // t ("Now" when given empty)
    CString m_strBackupValue;    // b (the clear marker when given empty)

private:
    void Parse(const CString& commandLine);
};
