// CLxApp: the program's one application object. Its start-up finds the program folder,
// puts the language library in front of the program's own resources, initialises the
// rich-edit control and OLE, selects the registry profile, and then either hands the
// command line to a main window that is already running, or carries out an unattended
// run without a window, or runs the main dialog modally.
#pragma once
#include "framework/LxApp.h"

class CLxDlg;

class CLxApp : public CWinApp {
public:
    CLxApp();
    // Frees the language library when one is loaded.
    ~CLxApp() override;

    // TRUE only after a hand-over to a running main window; FALSE after the windowless
    // run or after the main dialog has closed. Either way the process then ends.
    bool InitInstance() override;

    // Everything after the registry profile is chosen: the hand-over, the instance
    // number, help, the dialog font, and the main dialog. commandLine is the text after
    // the program name.
    bool StartMainWindow(const wchar_t* commandLine);

    // Whether the command line asks for a run that goes without a window (an action with
    // the u switch or the Quiet Mode setting); chooses the profile key on the way.
    bool MayRunWithoutWindow(const wchar_t* commandLine);

    CString m_strProgramFolder;
    HINSTANCE m_hLanguageLibrary = nullptr;
    // The exit code of a run without a window (0 after a window).
    int m_nExitCode = 0;
};

// The language library's rule: loads the library (LXLANG.DLL) from the program folder
// when the file is there, as resources only (its code never runs), and makes it the
// resource source; drops it again after the
// message 3018 (from the library) when the file versions of library and program can both
// be read and differ. The library kept, or null.
HINSTANCE LoadLanguageLibrary(const CString& programFolder, const wchar_t* fileName = L"LXLANG.DLL");

// The file version of a loaded module (also one loaded as resources only) as
// "%d.%d.%d.%d", from its own version resource; FALSE (text unchanged) when it has none
// or it cannot be read.
BOOL GetModuleVersionText(HINSTANCE module, CString& text);
// Takes the current folder and PATH out of the library search for the whole process
// (only the program's folder and the system's are searched for a bare library name).
void RestrictLibrarySearch();
// Whether a top-level window is a main window of this program: it has the controls of
// the main dialog's six ids as children.
bool IsMainProgramWindow(HWND window);
// Window-enumeration callbacks: the first main window of a process running this
// program's own file into *(HWND*)lParam (ends the enumeration), and the instance number raised past every running main window's.
BOOL CALLBACK FindMainWindowProc(HWND window, LPARAM lParam);
BOOL CALLBACK NumberInstanceProc(HWND window, LPARAM lParam);
// The rule of NumberInstanceProc for one main window's title.
void NumberInstanceFromTitle(const CString& title);
// Brings a running main window to the front and, when the command line is not empty,
// sends it there as WM_COPYDATA (dwData the program's tag, wParam a window of this
// process, the UTF-16 text with its zero), waiting for the receiver.
void HandOverCommandLine(HWND window, const wchar_t* commandLine);
// The command line after the program name, as the process was given it.
CString GetCommandLineArguments();
// The text after the program name (quoted, or up to the first blank) and the blanks
// after it.
CString CommandLineAfterProgramName(const wchar_t* commandLine);
