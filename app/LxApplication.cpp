#include "app/LxApplication.h"
#include "app/AppGlobals.h"
#include "app/CommandLineArgs.h"
#include "app/CommandLineHandOver.h"
#include "app/LxDlg.h"
#include "framework/LxMessageBox.h"
#include "ui/KSDialog.h"
#include "resource.h"
#include <windows.h>
#include <ole2.h>
#include <cstring>
#include <cwchar>
#include <memory>

CLxApp::CLxApp() : CWinApp(L"Lexarion") {}

CLxApp::~CLxApp()
{
    if (m_hLanguageLibrary) {
        if (LxGetResourceHandle() == m_hLanguageLibrary) LxSetResourceHandle(nullptr);
        ::FreeLibrary(m_hLanguageLibrary);
        m_hLanguageLibrary = nullptr;
    }
}

BOOL GetModuleVersionText(HINSTANCE module, CString& text)
{
    // Read from the module's own version resource, not from its file: a library loaded as
    // data has no file name to ask for, and no install path is too long for this.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (!found) return FALSE;
    const DWORD size = ::SizeofResource(module, found);
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* block = loaded ? ::LockResource(loaded) : nullptr;
    if (!block || size < sizeof(VS_FIXEDFILEINFO)) return FALSE;
    // The query may write into the block it is given: it gets a copy with room to spare.
    std::unique_ptr<BYTE[]> data(new BYTE[size * 2]());
    memcpy(data.get(), block, size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.get(), L"\\", (void**)&info, &length) || !info || length < sizeof(VS_FIXEDFILEINFO) ||
        info->dwSignature != VS_FFI_SIGNATURE)
        return FALSE;
    text.Format(L"%d.%d.%d.%d", (int)HIWORD(info->dwFileVersionMS), (int)LOWORD(info->dwFileVersionMS),
                (int)HIWORD(info->dwFileVersionLS), (int)LOWORD(info->dwFileVersionLS));
    return TRUE;
}

void RestrictLibrarySearch()
{
    // Libraries named without a folder are never taken from the current folder (a
    // document's folder, often) or from PATH: only from the program's and the system's.
    ::SetDllDirectoryW(L"");
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    SetDefaultDllDirectoriesFn setDefault =
        kernel ? (SetDefaultDllDirectoriesFn)(void*)::GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (setDefault) setDefault(0x00001000 /* LOAD_LIBRARY_SEARCH_DEFAULT_DIRS */);
}

bool IsMainProgramWindow(HWND window)
{
    static const int ids[] = {IDC_LX_SEARCH, IDC_LX_REPLACE, IDC_LX_PATH_BROWSE, IDC_LX_MASK_BROWSE,
                              IDC_LX_RESULTS_LIST, IDC_LX_RESULTS_LABEL};
    for (int id : ids)
        if (!::GetDlgItem(window, id)) return false;
    return true;
}

BOOL CALLBACK FindMainWindowProc(HWND window, LPARAM lParam)
{
    // The command line goes only to a window of this program's own file: any program can
    // make a window with those six children.
    if (!IsMainProgramWindow(window) || !IsWindowOfThisProgram(window)) return TRUE;
    *(HWND*)lParam = window;
    return FALSE;
}

void NumberInstanceFromTitle(const CString& title)
{
    int colon = title.Find(L':');
    if (!title.IsEmpty() && colon >= 0) {
        // Leading blanks and a sign are allowed; no digits read as 0.
        unsigned int n = (unsigned int)wcstol((const wchar_t*)title + colon + 1, nullptr, 10);
        if (g_InstanceNumber <= n + 1) g_InstanceNumber = n + 1;
    } else if (g_InstanceNumber < 2) {
        g_InstanceNumber = 2;
    }
}

BOOL CALLBACK NumberInstanceProc(HWND window, LPARAM)
{
    if (!IsMainProgramWindow(window)) return TRUE;
    wchar_t title[1025] = {};
    int n = ::GetWindowTextW(window, title, 1025);
    NumberInstanceFromTitle(CString(title, n > 0 ? n : 0));
    return TRUE;
}

void HandOverCommandLine(HWND window, const wchar_t* commandLine)
{
    ::SetForegroundWindow(window);
    if (!commandLine || !*commandLine) return;
    // The receiver takes a hand-over only from a window of another instance of this
    // program, with the program's tag: a window of this process stands for the sender.
    HWND sender = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    COPYDATASTRUCT data;
    data.dwData = kCommandLineHandOverTag;
    data.cbData = (DWORD)((wcslen(commandLine) + 1) * sizeof(wchar_t));
    data.lpData = (void*)commandLine;
    // The answer is not examined: this process ends either way.
    ::SendMessageW(window, WM_COPYDATA, (WPARAM)sender, (LPARAM)&data);
    if (sender) ::DestroyWindow(sender);
}

CString GetCommandLineArguments()
{
    return CommandLineAfterProgramName(::GetCommandLineW());
}

CString CommandLineAfterProgramName(const wchar_t* commandLine)
{
    const wchar_t* p = commandLine;
    if (!p) return CString();
    // The program name, quoted or up to the first blank.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return CString(p);
}

HINSTANCE LoadLanguageLibrary(const CString& programFolder, const wchar_t* fileName)
{
    CString libraryPath = programFolder + fileName;
    if (::GetFileAttributesW(libraryPath) == INVALID_FILE_ATTRIBUTES) return nullptr;
    // Resources only: the library's code, its entry point included, never runs.
    HINSTANCE library = ::LoadLibraryExW(libraryPath, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!library) return nullptr;
    LxSetResourceHandle(library);
    CString programVersion, libraryVersion;
    if (GetModuleVersionText(::GetModuleHandleW(nullptr), programVersion) &&
        GetModuleVersionText(library, libraryVersion) && programVersion != libraryVersion) {
        // The message comes from the library still: it speaks the user's language.
        LxMessageBox(IDS_LANGUAGE_DLL_MISMATCH);
        LxSetResourceHandle(nullptr);
        ::FreeLibrary(library);
        return nullptr;
    }
    return library;
}

bool CLxApp::InitInstance()
{
    RestrictLibrarySearch();
    wchar_t module[1025] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, module, 1024);
    CString path(module, n <= 1024 ? (int)n : 0);
    int slash = path.ReverseFind(L'\\');
    m_strProgramFolder = slash >= 0 ? path.Left(slash + 1) : CString();

    const CString commandLine = GetCommandLineArguments();
    // A run without a window must not wait on a message of the start-up (the language
    // library's version): it is kept, and said by the road the start-up takes.
    if (MayRunWithoutWindow(commandLine)) LxSetQuietMessages(true);
    m_hLanguageLibrary = LoadLanguageLibrary(m_strProgramFolder);

    ::LoadLibraryW(L"RICHED32.DLL");
    ::OleInitialize(nullptr);

    CString company;
    if (!company.LoadString(IDS_REGISTRY_COMPANY) || company.IsEmpty()) company = L"Kestrand Software Inc.";
    SetRegistryKey(company);
    SetProfileName(L"LX32");

    return StartMainWindow(commandLine);
}

// Whether the command line asks for a run and, with the u switch or the Quiet Mode setting
// (read through the profile the application has chosen), for one without a window.
static bool AsksForRunWithoutWindow(CWinApp& app, const wchar_t* commandLine)
{
    if (!commandLine || !*commandLine) return false;
    CCommandLineArgs record(commandLine);
    const int* flags = record.m_Flags;
    if (!flags[CCommandLineArgs::FlagT] && !flags[CCommandLineArgs::FlagR] && !flags[CCommandLineArgs::FlagS])
        return false;
    return flags[CCommandLineArgs::FlagU] || app.GetProfileInt(L"Flags", L"Quiet Mode", 0) != 0;
}

bool CLxApp::MayRunWithoutWindow(const wchar_t* commandLine)
{
    // The Quiet Mode setting, read under the program's own maker key: a language library
    // that gets dropped for its version cannot have chosen another.
    CString company;
    if (!company.LoadString(IDS_REGISTRY_COMPANY) || company.IsEmpty()) company = L"Kestrand Software Inc.";
    SetRegistryKey(company);
    SetProfileName(L"LX32");
    return AsksForRunWithoutWindow(*this, commandLine);
}

bool CLxApp::StartMainWindow(const wchar_t* commandLine)
{
    if (GetProfileInt(L"Flags", L"One Instance", 0) != 0) {
        HWND running = nullptr;
        ::EnumWindows(FindMainWindowProc, (LPARAM)&running);
        if (running) {
            HandOverCommandLine(running, commandLine);
            return true;
        }
    }
    ::EnumWindows(NumberInstanceProc, 0);

    int slash = m_pszHelpFilePath.ReverseFind(L'\\');
    m_pszHelpFilePath = (slash >= 0 ? m_pszHelpFilePath.Left(slash + 1) : CString()) + L"lx.chm";

    LoadDialogFont();

    // Under the profile chosen now (a language library may name another maker key): the
    // script's loader speaks before the road is known, and must not wait either.
    if (AsksForRunWithoutWindow(*this, commandLine)) LxSetQuietMessages(true);
    CLxDlg dialog;
    dialog.m_pCommandLine = dialog.ProcessCommandLine(CString(), commandLine);
    if (CCommandLineArgs* record = dialog.m_pCommandLine) {
        const int* flags = record->m_Flags;
        const bool unattended = flags[CCommandLineArgs::FlagU] != 0;
        const bool touch = flags[CCommandLineArgs::FlagT] != 0;
        const bool replace = !touch && flags[CCommandLineArgs::FlagR];
        const bool search = !touch && !replace && flags[CCommandLineArgs::FlagS];
        if (dialog.m_bQuietMode || unattended) {
            if (unattended) dialog.m_bQuietMode = 1;
            dialog.m_strTouchTime = record->m_strTouchValue;
            // A replace that would ask questions opens the window in Quiet Mode; with the
            // u switch nobody is there to answer, so it is refused instead.
            const bool asks = replace && dialog.m_Options.m_nPromptMode != 2;
            if ((touch || replace || search) && (!asks || unattended)) {
                dialog.BeginWindowlessRun();
                if (dialog.m_bCommandLineFailed) {
                    // The script's loader has said why.
                    dialog.RunCannotStart(CString());
                } else if (asks) {
                    CString reason;
                    if (!reason.LoadString(IDS_RUN_UNATTENDED_NEEDS_NO_PROMPTS) || reason.IsEmpty())
                        reason = L"A replace without a window cannot ask its questions: add the n switch.";
                    dialog.RunCannotStart(reason);
                } else if (touch) {
                    dialog.OnTouch();
                } else if (replace) {
                    dialog.OnReplace();
                } else {
                    dialog.OnSearch();
                }
                dialog.EndWindowlessRun();
                m_nExitCode = dialog.m_nExitCode;
                // A windowless run ends the process: no window, no setting written.
                return false;
            }
        }
        // The window applies this record as it is: applying the command line a second
        // time would let a script's options win over o and b.
    }
    // Messages kept while a run without a window was still possible are shown now.
    LxSetQuietMessages(false);
    const CStringArray kept = LxTakeQuietMessages();
    for (int i = 0; i < kept.GetSize(); ++i) LxMessageBox(kept[i]);

    dialog.DoModal();
    ::PostQuitMessage(0);
    m_hMainWnd = nullptr;
    return false;
}
