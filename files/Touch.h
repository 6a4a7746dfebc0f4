// Touching: setting the time stamps and attributes of many files at once. The settings
// say what to set; the user gives them through a prompt the window layers implement
// (the Touch dialog, ui/TouchDlg.h), so that the file layer shows no dialog of its own.
// TouchFiles (a file list builder's list), TouchSelectedFiles (the files of selected
// result lines) apply them file by file through TouchFile. Times are local FILETIMEs
// throughout; the file snapshot turns them into UTC when it writes.
#pragma once
#include "framework/LxArray.h"
#include "framework/LxString.h"

// What a touch sets: the Touch dialog's choices, with the defaults a touch without the
// dialog uses.
class CTouchSettings {
public:
    // 1 when the text gives a moment ("Now", or a date and a time of day in the user's
    // formats separated by the first space), stored in m_ftTime; else 0, after the date
    // and time checks showed what was wrong.
    int ParseTouchTime(const wchar_t* text);
    // Presets the attribute boxes from the OR and the AND of the attributes of the files
    // to touch: clear when no file has the attribute, checked when every file has it,
    // left as it is otherwise; nothing when the AND is still -1 (no file was seen).
    void PresetAttributes(int attrOr, int attrAnd);

    // Attribute states: 0 clear, 1 set, 2 leave as it is.
    int m_nArchive = 2;
    int m_nHidden = 2;
    int m_nSystem = 2;
    int m_nReadOnly = 2;
    // 0 date/time only, 1 attributes only, 2 both.
    int m_nMode = 0;
    int m_bSetCreation = 0;
    int m_bSetAccess = 0;
    // Seconds added to each file's own times instead of setting a time (may be negative).
    int m_nAddSeconds = 0;
    // The chosen moment, local.
    FILETIME m_ftTime = {0, 0};
};

// Asks the user what a touch sets.
class CTouchPrompt {
public:
    // The settings come preset and go back as the user left them; false when the user
    // did not confirm (nothing is then touched).
    virtual bool AskTouch(CTouchSettings& settings) = 0;

protected:
    ~CTouchPrompt() = default;
};

// Asks through the prompt (attribute boxes preset from the files) and touches every
// file of the array in order; the number of files touched, 0 when the prompt was not
// confirmed.
unsigned int TouchSelectedFiles(const CStringArray& files, CTouchPrompt& prompt);

// Changes one file. With a time: the last write time becomes it (and the creation and
// last access time become creation and access where given), or, with addSeconds not 0,
// the file's own times move by that many seconds (the last write time, and the creation
// and access times where given; the value of time is not used). Without a time only the
// attributes change. With applyAttributes, each of archive, hidden, system and readOnly
// is 0 clear, 1 set, any other value leave. Folders get no times. A missing file is
// skipped; failures to write are not reported. Read-only, hidden and system files are
// opened up for the new times and closed again after.
void TouchFile(const wchar_t* path, const FILETIME* time, const FILETIME* creation, const FILETIME* access,
               int addSeconds, int archive, int hidden, int system, int readOnly, int applyAttributes);
