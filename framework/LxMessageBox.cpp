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

// The box's help request: the system hands the box's help context to this callback.
static void CALLBACK OpenMessageHelp(LPHELPINFO info)
{
    const unsigned int contextId = (unsigned int)info->dwContextId;
    if (CWinApp* app = LxGetApp()) app->ShowHelpTopic(contextId);
}

namespace {

const wchar_t kBoxProcProp[] = L"LxMessageBoxProc";

// The Help button asks for help as F1 does, by the box's own help request, which hands
// the box's context to its callback. (Some systems' boxes leave the button's click
// unanswered; answering it here makes the button the same everywhere.)
LRESULT CALLBACK HelpButtonBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = (WNDPROC)::GetPropW(box, kBoxProcProp);
    if (!original) return ::DefWindowProcW(box, msg, wParam, lParam);
    if (msg == WM_COMMAND && LOWORD(wParam) == IDHELP) {
        HELPINFO info = {};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = IDHELP;
        info.hItemHandle = ::GetDlgItem(box, IDHELP);
        info.dwContextId = ::GetWindowContextHelpId(box);
        ::GetCursorPos(&info.MousePos);
        return ::CallWindowProcW(original, box, WM_HELP, 0, (LPARAM)&info);
    }
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(box, GWLP_WNDPROC, (LONG_PTR)original);
        ::RemovePropW(box, kBoxProcProp);
    }
    return ::CallWindowProcW(original, box, msg, wParam, lParam);
}

// While a box with a Help button is shown: takes over the box's window procedure when
// the box comes up (the first dialog window with a Help button).
LRESULT CALLBACK CatchHelpBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND box = (HWND)wParam;
        wchar_t name[16] = {};
        ::GetClassNameW(box, name, 16);
        if (lstrcmpW(name, L"#32770") == 0 && ::GetDlgItem(box, IDHELP) && !::GetPropW(box, kBoxProcProp)) {
            LONG_PTR original = ::GetWindowLongPtrW(box, GWLP_WNDPROC);
            if (original && ::SetPropW(box, kBoxProcProp, (HANDLE)original))
                ::SetWindowLongPtrW(box, GWLP_WNDPROC, (LONG_PTR)HelpButtonBoxProc);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int LxMessageBox(const CString& text, unsigned int type, unsigned int helpId)
{
    // Quiet comes first: a run without a window must not reach a box, not even a test's.
    if (s_quiet) {
        if (s_sink)
            s_sink(text, type, s_sinkContext);
        else
            KeptQuietMessages().Add(text);
        return LxQuietMessageBoxAnswer(type);
    }
    CWinApp* app = LxGetApp();
    // A Help button only where there is a topic to open: a context and the help file.
    const bool help = (type & MB_HELP) && helpId != 0 && app && app->HasHelpFile();
    if (!help) type &= ~(unsigned int)MB_HELP;
    if (s_hook)
        return s_hook(text, type);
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
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, CatchHelpBox, nullptr, ::GetCurrentThreadId());
    const int answer = MessageBoxIndirectW(&box);
    if (hook) ::UnhookWindowsHookEx(hook);
    return answer;
}

int LxMessageBox(unsigned int stringId, unsigned int type, unsigned int helpId)
{
    CString s;
    s.LoadString(stringId);
    return LxMessageBox(s, type, helpId);
}
