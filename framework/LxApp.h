// CWinApp: the application object's services that every subsystem reads: the
// registry profile (HKEY_CURRENT_USER\Software\<registry key>\<profile name>,
// one subkey per section), the application name, the help file path, one step
// of the message pump, the wait cursor and the module that holds the resources.
#pragma once
#include "LxString.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct HINSTANCE__* HINSTANCE;
typedef struct HWND__* HWND;
typedef struct HKEY__* HKEY;

class CWinApp {
public:
    explicit CWinApp(const wchar_t* appName = L"Lexarion");
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up and end of the program; the entry point calls them in order.
    virtual bool InitInstance() { return true; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();

    // Profile: "Software\<key>\<profile name>" under HKEY_CURRENT_USER.
    void SetRegistryKey(const wchar_t* key);
    void SetProfileName(const wchar_t* name);
    CString GetRegistryBase() const;   // "Software\<key>\<profile name>"
    // The section's key, opened for reading only, or created for writing; nullptr when absent.
    HKEY GetSectionKey(const wchar_t* section, bool forWriting) const;

    unsigned int GetProfileInt(const wchar_t* section, const wchar_t* entry, int defaultValue) const;
    bool WriteProfileInt(const wchar_t* section, const wchar_t* entry, int value);
    CString GetProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* defaultValue = L"") const;
    bool WriteProfileString(const wchar_t* section, const wchar_t* entry, const wchar_t* value);
    // false when the value is absent or not binary; data then stays empty.
    bool GetProfileBinary(const wchar_t* section, const wchar_t* entry, std::vector<unsigned char>& data) const;
    bool WriteProfileBinary(const wchar_t* section, const wchar_t* entry, const void* data, unsigned int size);
    // Removes one value (entry given) or the whole section (entry null).
    bool DeleteProfileValue(const wchar_t* section, const wchar_t* entry);
    // While a CProfileReadScope lives, section keys opened for reading stay open and are
    // used again (a missing section is remembered as missing).
    void BeginProfileReads() const { ++m_nReadScopes; }
    void EndProfileReads() const;

    // One message taken and dispatched; false when the quit message arrived.
    virtual bool PumpMessage();
    void BeginWaitCursor();
    void EndWaitCursor();
    // Opens the help file at a context (a no-op when the file is absent).
    virtual void ShowHelpTopic(unsigned int topicId);
    // Whether the help file is there, so that a Help button has something to open.
    bool HasHelpFile() const;

    CString m_pszAppName;
    CString m_pszRegistryKey;
    CString m_pszProfileName;
    CString m_pszHelpFilePath;
    CString m_pszExeName;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hMainWnd = nullptr;
    int m_nExitCode = 0;

private:
    // A section key for reading: the scope's own when reads are scoped (cached is then
    // true and the key must not be closed).
    HKEY OpenReadKey(const wchar_t* section, bool& cached) const;
    // The scope forgets what it knows of a section that was written or removed.
    void DropReadKey(const wchar_t* section) const;
    mutable int m_nReadScopes = 0;
    mutable std::vector<std::pair<std::wstring, HKEY>> m_ReadKeys;
    int m_nWaitCursorCount = 0;
    void* m_hPrevCursor = nullptr;
};

// A bulk read of the profile: each value is one question to the registry, not an open,
// a question and a close (each a round trip to the Wine server). Writes and removals
// through the application drop what the scope knows of their section.
class CProfileReadScope {
public:
    CProfileReadScope();
    ~CProfileReadScope();
    CProfileReadScope(const CProfileReadScope&) = delete;
    CProfileReadScope& operator=(const CProfileReadScope&) = delete;

private:
    const CWinApp* m_pApp;
};


// A modeless dialog of the program carries this window property: the program's message
// loops give it the dialog keys (Tab, Enter, Esc, mnemonics) a modal run gives its dialog.
#define LX_MODELESS_DIALOG_PROP L"LxModelessDialog"
// A keyboard message of a marked modeless dialog (or one of its controls), handled as a
// dialog key; false when the message is for someone else and still has to be dispatched.
bool LxTranslateDialogKeys(MSG* msg);

// The one application object (set by CWinApp's constructor).
CWinApp* LxGetApp();
// The module string tables and templates come from: the program, or its language library.
HINSTANCE LxGetResourceHandle();
void LxSetResourceHandle(HINSTANCE module);
// The program's own folder, with a trailing backslash.
CString LxGetProgramFolder();
// Opens the help file at a context through HTML Help (hhctrl.ocx from the system
// folder, loaded on first use): the help window, or null when the file or the viewer
// is missing or the context is not in the file.
HWND LxHtmlHelp(HWND owner, const CString& helpFile, unsigned int contextId);

// Shows the wait cursor for its lifetime.
class CWaitCursor {
public:
    CWaitCursor() { if (LxGetApp()) LxGetApp()->BeginWaitCursor(); }
    ~CWaitCursor() { if (LxGetApp()) LxGetApp()->EndWaitCursor(); }
    void Restore() {}
};
