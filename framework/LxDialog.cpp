#include "LxDialog.h"
#include "LxApp.h"
#include "LxException.h"
#include "LxMessageBox.h"
#include "resource.h"
#include <cstring>
#include <new>

namespace {

// The common controls the dialog templates name (date-time pickers, up-down arrows,
// list views) are registered once, before the first dialog is made.
void RegisterCommonControls()
{
    static bool done = false;
    if (done) return;
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    ::InitCommonControlsEx(&icc);
    done = true;
}

// Messages whose reply a dialog procedure returns itself instead of through DWLP_MSGRESULT.
bool RepliesDirectly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

// Messages that do not end an idle moment of the modal loop.
bool IsIdleMessage(const MSG& msg)
{
    static POINT lastMouse = {-1, -1};
    static UINT lastMouseMessage = 0;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        const bool same = msg.message == lastMouseMessage && msg.pt.x == lastMouse.x && msg.pt.y == lastMouse.y;
        lastMouse = msg.pt;
        lastMouseMessage = msg.message;
        return !same;
    }
    return msg.message != WM_PAINT && msg.message != 0x0118 /* the system's caret timer */;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CDialog

CDialog::~CDialog()
{
    // The control members are gone already: the window must not reach them any more.
    m_controls.clear();
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        m_hWnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

int CDialog::DoModal()
{
    return RunModal(&CDialog::CreateDialogWindow);
}

int CDialog::RunModal(CreateStep create)
{
    // A run without a window never waits on a dialog: it is answered as if cancelled.
    if (LxIsQuietMessages()) {
        m_nModalResult = IDCANCEL;
        return IDCANCEL;
    }
    const DLGTEMPLATE* dialogTemplate = LoadTemplate();
    if (!dialogTemplate) return -1;

    HWND owner = FindOwnerWindow();
    bool ownerDisabled = false;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled = true;
    }

    try {
        if ((this->*create)(dialogTemplate, owner)) {
            if (m_bContinueModal) RunModalLoop(owner);
            if (m_hWnd)
                ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        }
    } catch (...) {
        m_bInModalLoop = false;
        m_nModalResult = -1;
    }

    if (ownerDisabled) ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        ::DestroyWindow(hwnd);
        if (m_hWnd) ForgetWindow();
    }
    return m_nModalResult;
}

BOOL CDialog::CreateDialogWindow(const DLGTEMPLATE* dialogTemplate, HWND owner)
{
    RegisterCommonControls();
    m_nModalResult = -1;
    m_bContinueModal = true;
    HWND hwnd = ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), dialogTemplate, owner, DialogProc,
                                             (LPARAM)this);
    if (!hwnd) {
        m_bContinueModal = false;
        return FALSE;
    }
    if (!m_bContinueModal) {
        // The dialog ended itself while it was being set up.
        ::DestroyWindow(hwnd);
        if (m_hWnd) ForgetWindow();
        return FALSE;
    }
    m_hWnd = hwnd;
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_lpDialogTemplate = nullptr;
    if (parent) m_pParentWnd = parent;
    const DLGTEMPLATE* dialogTemplate = LoadTemplate();
    return dialogTemplate ? CreateIndirect(dialogTemplate, parent) : FALSE;
}

BOOL CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent)
{
    if (!dialogTemplate || m_hWnd) return FALSE;
    if (parent) m_pParentWnd = parent;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner && LxGetApp()) owner = LxGetApp()->m_hMainWnd;
    try {
        if (!CreateDialogWindow(dialogTemplate, owner)) return FALSE;
    } catch (...) {
        return FALSE;
    }
    // No modal loop runs for this window: the program's loops give it its dialog keys.
    if (m_hWnd) ::SetPropW(m_hWnd, LX_MODELESS_DIALOG_PROP, (HANDLE)1);
    return TRUE;
}

const DLGTEMPLATE* CDialog::LoadTemplate() const
{
    if (m_lpDialogTemplate) return m_lpDialogTemplate;
    if (!m_nIDTemplate) return nullptr;
    HINSTANCE module = LxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(m_nIDTemplate), (LPCWSTR)RT_DIALOG);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    return loaded ? (const DLGTEMPLATE*)::LockResource(loaded) : nullptr;
}

HWND CDialog::FindOwnerWindow() const
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner && LxGetApp()) owner = LxGetApp()->m_hMainWnd;
    if (owner && !::IsWindow(owner)) owner = nullptr;
    while (owner && (::GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD))
        owner = ::GetParent(owner);
    return owner;
}

void CDialog::RunModalLoop(HWND owner)
{
    m_bInModalLoop = true;
    bool showOnIdle = !(GetStyle() & WS_VISIBLE);
    const bool tellOwner = !(GetStyle() & DS_NOIDLEMSG);
    bool idle = true;
    MSG msg;
    while (m_hWnd && ContinueModal()) {
        if (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showOnIdle) {
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
                ::UpdateWindow(m_hWnd);
                showOnIdle = false;
            }
            if (tellOwner && owner) ::SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            idle = false;
            continue;
        }
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the quit message goes back for the outer loop.
            if (got == 0) ::PostQuitMessage((int)msg.wParam);
            m_nModalResult = -1;
            break;
        }
        // The modeless dialogs open beside this one (the find dialogs, the progress
        // window) get their dialog keys here too: every window of the program lives
        // inside some modal loop.
        if (!LxTranslateDialogKeys(&msg) && (!m_hWnd || !::IsDialogMessageW(m_hWnd, &msg))) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (IsIdleMessage(msg)) idle = true;
    }
    m_bInModalLoop = false;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bContinueModal = false;
    if (!m_bInModalLoop && !m_bInInitDialog && m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

void CDialog::ForgetWindow()
{
    if (m_hWnd) {
        ::SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
        ::RemovePropW(m_hWnd, LX_MODELESS_DIALOG_PROP);
    }
    for (CWnd* control : m_controls) control->m_hWnd = nullptr;
    m_controls.clear();
    m_hWnd = nullptr;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnHelp()
{
    if (LxGetApp()) LxGetApp()->ShowHelpTopic(LX_HELP_TOPIC_BASE + m_nIDTemplate);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT code = HIWORD(wParam);
    if (code != BN_CLICKED && code != 1 /* accelerator */) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return TRUE;
    case IDCANCEL: OnCancel(); return TRUE;
    case ID_HELP: OnHelp(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDialog::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CDialog::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return FALSE;
}

INT_PTR CDialog::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        struct Flag {
            bool& f;
            explicit Flag(bool& b) : f(b) { f = true; }
            ~Flag() { f = false; }
        } inInit(m_bInInitDialog);
        return OnInitDialog();
    }
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result)) return FALSE;
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    case WM_NCDESTROY:
        ForgetWindow();
        PostNcDestroy();   // may delete this
        return FALSE;
    default: {
        LRESULT result = 0;
        if (!OnMessage(msg, wParam, lParam, result)) {
            // F1 in the dialog or any of its controls: the dialog's own help topic.
            if (msg != WM_HELP) return FALSE;
            OnHelp();
            ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        if (RepliesDirectly(msg)) return (INT_PTR)result;
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
    }
}

// The one place where Win32 calls into a dialog object. No exception may cross back into
// the system: a framework exception is shown to the user, anything else is dropped; a
// dialog whose initialisation failed ends at once with -1.
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* dialog;
    if (msg == WM_INITDIALOG) {
        dialog = (CDialog*)lParam;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, (LONG_PTR)dialog);
        if (dialog) dialog->m_hWnd = hwnd;
    } else {
        dialog = (CDialog*)::GetWindowLongPtrW(hwnd, DWLP_USER);
    }
    if (!dialog) return FALSE;
    try {
        return dialog->Dispatch(hwnd, msg, wParam, lParam);
    } catch (const CDataExchangeFailure&) {
        // The user has been told already.
    } catch (const CException& e) {
        e.ReportError();
    } catch (const std::bad_alloc&) {
        CMemoryException().ReportError();
    } catch (...) {
    }
    if (msg == WM_INITDIALOG) dialog->EndDialog(-1);
    return FALSE;
}

// ---------------------------------------------------------------------------------------
// Data exchange

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (control.m_hWnd) return;
    control.m_hWnd = pDX->PrepareCtrl(id);
    if (CDialog* dialog = dynamic_cast<CDialog*>(pDX->m_pDlgWnd))
        dialog->m_controls.push_back(&control);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = CWnd::TextOf(control);
    else
        ::SetWindowTextW(control, value);
}

// A signed decimal integer with optional spaces around it, within the range of int.
static bool ParseInt(const CString& text, int& value)
{
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    if (*p < L'0' || *p > L'9') return false;
    long long n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = n * 10 + (*p++ - L'0');
        if (n > 2147483648LL) return false;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p) return false;
    if (negative) n = -n;
    if (n > 2147483647LL) return false;
    value = (int)n;
    return true;
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    HWND control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        int parsed = 0;
        if (!ParseInt(CWnd::TextOf(control), parsed)) {
            CString message;
            if (!message.LoadString(IDS_PARSE_INT)) message = L"Enter an integer.";
            LxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        value = parsed;
    } else {
        CString text;
        text.Format(L"%d", value);
        ::SetWindowTextW(control, text);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = (int)::SendMessageW(control, BM_GETCHECK, 0, 0);
    } else {
        if (value < 0 || value > 2) value = 0;
        ::SendMessageW(control, BM_SETCHECK, (WPARAM)value, 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    HWND first = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (HWND button = first; button; button = ::GetWindow(button, GW_HWNDNEXT)) {
        if (button != first && (::GetWindowLongPtrW(button, GWL_STYLE) & WS_GROUP)) break;
        if (!(::SendMessageW(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
        } else {
            ::SendMessageW(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// ---------------------------------------------------------------------------------------
// Dialog templates
//
// A template is a header (DLGTEMPLATE, or DLGTEMPLATEEX when its first words are 1 and
// 0xFFFF), three variable fields (menu, window class: 0, 0xFFFF and an ordinal, or a
// string; title: a string), the font when the style has DS_SETFONT (point size; weight,
// italic and character set in the extended form; face), and then one item per control,
// each starting on a DWORD boundary: its fixed part, class, title, and a count of
// creation bytes followed by those bytes.

namespace {

class TemplateReader {
public:
    TemplateReader(const void* data, size_t limit) : m_base((const BYTE*)data), m_limit(limit ? limit : kMaxSize) {}

    bool Ok() const { return m_ok; }
    size_t Pos() const { return m_pos; }
    void Seek(size_t pos) { m_pos = pos; }
    WORD Word()
    {
        if (!Need(2)) return 0;
        WORD w;
        std::memcpy(&w, m_base + m_pos, 2);
        m_pos += 2;
        return w;
    }
    DWORD Dword()
    {
        if (!Need(4)) return 0;
        DWORD d;
        std::memcpy(&d, m_base + m_pos, 4);
        m_pos += 4;
        return d;
    }
    void Skip(size_t n)
    {
        if (Need(n)) m_pos += n;
    }
    void SkipString()
    {
        while (m_ok && Word() != 0) {}
    }
    CString ReadString()
    {
        CString s;
        for (WORD w; m_ok && (w = Word()) != 0;) s += (wchar_t)w;
        return s;
    }
    void SkipNameOrOrdinal()
    {
        WORD w = Word();
        if (w == 0xFFFF) Word();
        else if (w != 0) SkipString();
    }
    void AlignDword() { m_pos = (m_pos + 3) & ~(size_t)3; }

private:
    // A template in memory whose size nobody told us is still not believed beyond this.
    static const size_t kMaxSize = 0x100000;
    bool Need(size_t n)
    {
        if (m_pos + n > m_limit) m_ok = false;
        return m_ok;
    }
    const BYTE* m_base;
    size_t m_pos = 0;
    size_t m_limit;
    bool m_ok = true;
};

struct TemplateLayout {
    bool extended = false;
    DWORD style = 0;
    WORD items = 0;
    size_t styleOffset = 0;
    size_t fontOffset = 0;
    size_t fontEnd = 0;
    WORD pointSize = 0;
    WORD weight = FW_NORMAL;
    BYTE italic = 0;
    BYTE charset = DEFAULT_CHARSET;
    CString face;
};

bool ReadLayout(TemplateReader& r, TemplateLayout& layout)
{
    const WORD first = r.Word();
    const WORD second = r.Word();
    layout.extended = first == 1 && second == 0xFFFF;
    if (layout.extended) {
        r.Dword();   // help id
        r.Dword();   // extended style
        layout.styleOffset = r.Pos();
        layout.style = r.Dword();
    } else {
        r.Seek(0);
        layout.styleOffset = 0;
        layout.style = r.Dword();
        r.Dword();   // extended style
    }
    layout.items = r.Word();
    r.Skip(8);       // x, y, cx, cy
    r.SkipNameOrOrdinal();   // menu
    r.SkipNameOrOrdinal();   // window class
    r.SkipString();          // title
    layout.fontOffset = r.Pos();
    if (layout.style & DS_SETFONT) {
        layout.pointSize = r.Word();
        if (layout.extended) {
            layout.weight = r.Word();
            const WORD italicAndCharset = r.Word();
            layout.italic = LOBYTE(italicAndCharset);
            layout.charset = HIBYTE(italicAndCharset);
        }
        layout.face = r.ReadString();
    }
    layout.fontEnd = r.Pos();
    return r.Ok();
}

}  // namespace

bool CDialogTemplate::IsExtended(const DLGTEMPLATE* dialogTemplate)
{
    const WORD* w = (const WORD*)dialogTemplate;
    return w && w[0] == 1 && w[1] == 0xFFFF;
}

bool CDialogTemplate::GetFont(const DLGTEMPLATE* dialogTemplate, CString& face, WORD& pointSize)
{
    if (!dialogTemplate) return false;
    TemplateReader r(dialogTemplate, 0);
    TemplateLayout layout;
    if (!ReadLayout(r, layout) || !(layout.style & DS_SETFONT)) return false;
    face = layout.face;
    pointSize = layout.pointSize;
    return true;
}

size_t CDialogTemplate::Measure(const DLGTEMPLATE* dialogTemplate, size_t limit)
{
    if (!dialogTemplate) return 0;
    TemplateReader r(dialogTemplate, limit);
    TemplateLayout layout;
    if (!ReadLayout(r, layout)) return 0;
    for (WORD i = 0; i < layout.items && r.Ok(); ++i) {
        r.AlignDword();
        r.Skip(layout.extended ? 24 : 18);   // the fixed part of an item
        r.SkipNameOrOrdinal();                // class
        r.SkipNameOrOrdinal();                // title
        r.Skip(r.Word());                     // creation data
    }
    return r.Ok() ? r.Pos() : 0;
}

bool CDialogTemplate::Load(HINSTANCE module, UINT templateId)
{
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), (LPCWSTR)RT_DIALOG);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const DLGTEMPLATE* data = loaded ? (const DLGTEMPLATE*)::LockResource(loaded) : nullptr;
    if (!data) return false;
    const size_t size = Measure(data, ::SizeofResource(module, resource));
    if (!size) return false;
    m_data.assign((size + 3) / 4, 0);
    std::memcpy(m_data.data(), data, size);
    m_nSize = size;
    return true;
}

bool CDialogTemplate::SetTemplate(const DLGTEMPLATE* dialogTemplate)
{
    const size_t size = Measure(dialogTemplate);
    if (!size) return false;
    m_data.assign((size + 3) / 4, 0);
    std::memcpy(m_data.data(), dialogTemplate, size);
    m_nSize = size;
    return true;
}

bool CDialogTemplate::SetFont(const wchar_t* face, WORD pointSize)
{
    if (m_data.empty() || !face) return false;
    TemplateReader r(m_data.data(), m_nSize);
    TemplateLayout layout;
    if (!ReadLayout(r, layout)) return false;
    r.AlignDword();
    const size_t itemsOffset = r.Pos() < m_nSize ? r.Pos() : m_nSize;

    const BYTE* old = (const BYTE*)m_data.data();
    std::vector<BYTE> out(old, old + layout.fontOffset);
    // The face given must be the one used: DS_FIXEDSYS would put the system's fixed font
    // (or with DS_SETFONT the shell font) in its place.
    DWORD style = (layout.style | DS_SETFONT) & ~(DWORD)DS_FIXEDSYS;
    std::memcpy(out.data() + layout.styleOffset, &style, 4);
    auto putWord = [&out](WORD w) {
        out.push_back(LOBYTE(w));
        out.push_back(HIBYTE(w));
    };
    putWord(pointSize);
    if (layout.extended) {
        putWord(layout.weight);
        out.push_back(layout.italic);
        out.push_back(layout.charset);
    }
    for (const wchar_t* p = face; *p; ++p) putWord((WORD)*p);
    putWord(0);
    while (out.size() % 4) out.push_back(0);
    out.insert(out.end(), old + itemsOffset, old + m_nSize);

    m_nSize = out.size();
    m_data.assign((m_nSize + 3) / 4, 0);
    std::memcpy(m_data.data(), out.data(), m_nSize);
    return true;
}

// ---------------------------------------------------------------------------------------
// The shared font record

_AFX_PROPPAGEFONTINFO& LxGetPropPageFontInfo()
{
    static _AFX_PROPPAGEFONTINFO record;
    return record;
}

void _AFX_PROPPAGEFONTINFO::Empty()
{
    if (m_pszFaceName) ::GlobalFree(m_pszFaceName);
    m_pszFaceName = nullptr;
    m_wSize = 0;
}

void _AFX_PROPPAGEFONTINFO::SetFace(const wchar_t* face)
{
    const size_t length = face ? wcslen(face) : 0;
    LPWSTR copy = (LPWSTR)::GlobalAlloc(GMEM_FIXED, (length + 1) * sizeof(wchar_t));
    if (!copy) LxThrowMemoryException();
    if (length) std::memcpy(copy, face, length * sizeof(wchar_t));
    copy[length] = 0;
    if (m_pszFaceName) ::GlobalFree(m_pszFaceName);
    m_pszFaceName = copy;
}

void LxLoadDefaultPropSheetFont(BOOL wizard)
{
    // The templates of the common-controls library's property sheet and wizard frames.
    const UINT templateId = wizard ? 1020 : 1006;
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    HMODULE library = ::GetModuleHandleW(L"comctl32.dll");
    if (!library) library = ::LoadLibraryW(L"comctl32.dll");
    CDialogTemplate frame;
    CString face;
    WORD size = 0;
    if (library && frame.Load(library, templateId) && frame.GetFont(face, size) && size && !face.IsEmpty()) {
        record.SetFace(face);
        record.m_wSize = size;
    } else {
        record.Empty();
        record.m_wSize = 0xFFFF;
    }
}

BOOL LxGetPropSheetFont(CString& face, WORD& pointSize, BOOL wizard)
{
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    if (record.m_wSize == 0) LxLoadDefaultPropSheetFont(wizard);
    if (record.m_wSize == 0xFFFF || !record.m_pszFaceName || !*record.m_pszFaceName) return FALSE;
    face = record.m_pszFaceName;
    pointSize = record.m_wSize;
    return TRUE;
}
