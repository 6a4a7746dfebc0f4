#include "LxMessageBox.h"
#include "LxApp.h"
#include <windows.h>

static bool s_quiet = false;
static LxMessageBoxHook s_hook = nullptr;

void LxSetQuietMessages(bool quiet) { s_quiet = quiet; }
bool LxIsQuietMessages() { return s_quiet; }

LxMessageBoxHook LxSetMessageBoxHook(LxMessageBoxHook hook)
{
    LxMessageBoxHook old = s_hook;
    s_hook = hook;
    return old;
}

int LxDefaultMessageBoxAnswer(unsigned int type)
{
    unsigned int buttons = type & MB_TYPEMASK;
    unsigned int def = (type & MB_DEFMASK) >> 8;   // 0 first button, 1 second, ...
    static const int answers[][3] = {
        {IDOK, IDOK, IDOK},               // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},       // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},     // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},          // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},              // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},    // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
    };
    if (buttons > 6) buttons = 0;
    if (def > 2) def = 0;
    return answers[buttons][def];
}

// The box's Help button: the system hands the box's help context to this callback.
static void CALLBACK OpenMessageHelp(LPHELPINFO info)
{
    const unsigned int contextId = (unsigned int)info->dwContextId;
    if (CWinApp* app = LxGetApp()) app->ShowHelpTopic(contextId);
}

int LxMessageBox(const CString& text, unsigned int type, unsigned int helpId)
{
    CWinApp* app = LxGetApp();
    // A Help button only where there is a topic to open: a context and the help file.
    const bool help = (type & MB_HELP) && helpId != 0 && app && app->HasHelpFile();
    if (!help) type &= ~(unsigned int)MB_HELP;
    if (s_hook)
        return s_hook(text, type);
    if (s_quiet)
        return LxDefaultMessageBoxAnswer(type);
    HWND owner = app ? app->m_hMainWnd : nullptr;
    CString title = app ? CString(app->m_pszAppName) : CString(L"Lexarion");
    if (!help)
        return MessageBoxW(owner, text, title, type);
    MSGBOXPARAMSW box = {};
    box.cbSize = sizeof(box);
    box.hwndOwner = owner;
    box.hInstance = nullptr;
    box.lpszText = text;
    box.lpszCaption = title;
    box.dwStyle = type;
    box.dwContextHelpId = helpId;
    box.lpfnMsgBoxCallback = OpenMessageHelp;
    return MessageBoxIndirectW(&box);
}

int LxMessageBox(unsigned int stringId, unsigned int type, unsigned int helpId)
{
    CString s;
    s.LoadString(stringId);
    return LxMessageBox(s, type, helpId);
}
