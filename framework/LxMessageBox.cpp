#include "LxMessageBox.h"
#include "LxApp.h"
#include <windows.h>

static bool s_quiet = false;
static LxMessageBoxHook s_hook = nullptr;
static LxQuietMessageSink s_sink = nullptr;
static void* s_sinkContext = nullptr;

static CStringArray& KeptQuietMessages()
{
    static CStringArray kept;
    return kept;
}

void LxSetQuietMessageSink(LxQuietMessageSink sink, void* context)
{
    s_sink = sink;
    s_sinkContext = context;
}

CStringArray LxTakeQuietMessages()
{
    CStringArray taken;
    CStringArray& kept = KeptQuietMessages();
    for (int i = 0; i < kept.GetSize(); ++i) taken.Add(kept[i]);
    kept.RemoveAll();
    return taken;
}

int LxQuietMessageBoxAnswer(unsigned int type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    default: return IDOK;
    }
}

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

int LxMessageBox(const CString& text, unsigned int type, unsigned int /*helpId*/)
{
    // Quiet comes first: a run without a window must not reach a box, not even a test's.
    if (s_quiet) {
        if (s_sink)
            s_sink(text, type, s_sinkContext);
        else
            KeptQuietMessages().Add(text);
        return LxQuietMessageBoxAnswer(type);
    }
    if (s_hook)
        return s_hook(text, type);
    CWinApp* app = LxGetApp();
    HWND owner = app ? app->m_hMainWnd : nullptr;
    CString title = app ? CString(app->m_pszAppName) : CString(L"Lexarion");
    return MessageBoxW(owner, text, title, type);
}

int LxMessageBox(unsigned int stringId, unsigned int type, unsigned int helpId)
{
    CString s;
    s.LoadString(stringId);
    return LxMessageBox(s, type, helpId);
}
