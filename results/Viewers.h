// What the results list takes from outside to open files: the main window's settings
// (through CResultsHost, which the main window registers, so that a list inside another
// dialog reads the same values), and the one place where the list starts programs,
// asks the shell for associations and shows its file dialogs. Tests replace the last
// three to see what would be started without starting anything.
#pragma once
#include "framework/Framework.h"
#include "framework/LxArray.h"

class CKSFileDialog;
class CSearchListBox;
class CHitInfo;

// The main window's settings the results list reads. The main window registers itself
// with SetResultsHost while it exists; with no host the list uses empty values.
class CResultsHost {
public:
    virtual ~CResultsHost() = default;
    // Flags "Binary Editor": the hex-editor command with its placeholders.
    virtual CString GetBinaryEditorCommand() = 0;
    // The search paths of the run: with paths from the script, the paths of the
    // script's path/mask list in their order (fromScript true); otherwise the Path text.
    virtual bool GetSearchPathSource(CString& pathText, CStringArray& scriptPaths) = 0;
    // The toolbar whose images the context menu shows; null for none.
    virtual HWND GetToolBarWindow() = 0;
};
void SetResultsHost(CResultsHost* host);
CResultsHost* GetResultsHost();

// The search paths for the file operations: the script's paths when the host takes them
// from the script, else the Path text split at ';' (two adjacent ';' give an empty
// entry, a trailing one adds none); a text that begins with ';' is one entry.
void BuildSearchPaths(CStringArray& out);
void SplitSearchPathText(const CString& text, CStringArray& out);

// The View Context dialog for a text hit of the list's caret line: the dialog is
// constructed with the path, the hit, the list's parent and the allow-save flag and is
// handed the list and the caret index. Returns 1 when it was shown.
int ShowViewContext(CSearchListBox& list, const CString& path, const CHitInfo& hit, int allowSave);
typedef int (*ViewContextFn)(CSearchListBox& list, const CString& path, const CHitInfo& hit, int allowSave);
// Where the View Context dialog plugs in; null shows nothing.
extern ViewContextFn g_pfnViewContext;

// The shell's execute function: owner, verb (null: the default verb), file,
// parameters, working folder, show command. Its result (above 32 on success).
typedef INT_PTR (*ResultsShellExecuteFn)(HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int);
// The shell's find-executable: file, folder, the program found (out). Its result.
typedef INT_PTR (*ResultsFindExecutableFn)(const wchar_t*, const wchar_t*, CString&);
// The list's file dialogs; IDOK when a file was chosen.
typedef int (*ResultsFileDialogFn)(CKSFileDialog&);
// Null: the system's own.
extern ResultsShellExecuteFn g_pfnResultsShellExecute;
extern ResultsFindExecutableFn g_pfnResultsFindExecutable;
extern ResultsFileDialogFn g_pfnResultsFileDialog;

INT_PTR ResultsShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                            const wchar_t* folder, int show);
INT_PTR ResultsFindExecutable(const wchar_t* file, const wchar_t* folder, CString& program);
int RunResultsFileDialog(CKSFileDialog& dialog);

// The hex editor's program when no command is set, and the addresses string 2162
// offers when it cannot be started.
extern const wchar_t kHexEditorProgram[];
extern const wchar_t kHexEditorMakerAddress[];
extern const wchar_t kHexEditorDownloadPage[];
