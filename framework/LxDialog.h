// CDialog: a dialog window made from a template, run modally (with its owner disabled)
// or modeless, with virtual hooks for what a dialog handles and one window procedure
// that finds the object, dispatches and keeps every exception out of Win32. Also the
// data exchange routines the dialogs use, the small control wrappers, the dialog
// template in memory (to read and replace its font) and the process-wide font record
// that dialogs and property pages share.
#pragma once
#include "LxWnd.h"
#include <commctrl.h>
#include <vector>

// The framework's Help command (the Help button of a dialog).
#define ID_HELP 0xE146
// Help topics of dialogs are numbered from here plus the template id.
#define LX_HELP_TOPIC_BASE 0x20000

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
    // Destroys a window that is still open.
    ~CDialog() override;

    // Modal run from the template (the resource of the dialog's id in the current
    // resource module, or the template given to InitModalIndirect), with the template's
    // own font. The value given to EndDialog (IDOK, IDCANCEL, ...), or -1 when the
    // template cannot be loaded or the window cannot be made; an exception while the
    // window is made or runs is dropped and also gives -1.
    virtual int DoModal();
    // A template in memory for the modal run in place of the resource; the caller keeps
    // it alive for the run.
    void InitModalIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr)
    {
        m_lpDialogTemplate = dialogTemplate;
        if (parent) m_pParentWnd = parent;
    }

    // Modeless window from the template (keeping the template's font); FALSE when the
    // template is missing or the window could not be made.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, CWnd* parent = nullptr);

    // Ends a modal run with the result; hides a modeless window.
    void EndDialog(int result);

    UINT GetTemplateId() const { return m_nIDTemplate; }
    int GetModalResult() const { return m_nModalResult; }

protected:
    // The hooks. OnInitDialog shows the members in the controls (UpdateData(FALSE)) and
    // returns TRUE to let the system set the focus. OnOK takes them back and ends the
    // dialog with IDOK unless a value was refused; OnCancel ends it with IDCANCEL; OnHelp
    // opens the dialog's help topic.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp();
    // WM_COMMAND: IDOK, IDCANCEL and ID_HELP go to the hooks above. TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // WM_NOTIFY: TRUE when handled, *result then holds the reply.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Every other message: TRUE when handled, result then holds the reply.
    virtual BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // After the window is gone (m_hWnd is null): a modeless window may delete itself here.
    virtual void PostNcDestroy() {}
    // Asked on every pass of the modal loop whether it goes on; a dialog may do its idle
    // work here (refresh its toolbar). The default answers whether EndDialog was called.
    virtual BOOL ContinueModal() { return m_bContinueModal ? TRUE : FALSE; }

    // The modal sequence with the creation step of the caller's choice: the step makes
    // the window from the template with the owner as parent and returns FALSE when no
    // window was made.
    typedef BOOL (CDialog::*CreateStep)(const DLGTEMPLATE* dialogTemplate, HWND owner);
    int RunModal(CreateStep create);
    // The framework's creation step: the window from the template as it is. The modal
    // result is set to -1 and the continue-modal flag to true first; a dialog that asked
    // to end during its initialisation is destroyed again, and FALSE is returned.
    BOOL CreateDialogWindow(const DLGTEMPLATE* dialogTemplate, HWND owner);

    // The template of the dialog's id in the current resource module (or the one given
    // to InitModalIndirect); null when there is none.
    const DLGTEMPLATE* LoadTemplate() const;
    // The window that owns a modal run: the parent's top-level window, else the
    // application's main window; null when neither exists.
    HWND FindOwnerWindow() const;

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;
    const DLGTEMPLATE* m_lpDialogTemplate = nullptr;
    int m_nModalResult = -1;
    bool m_bContinueModal = false;

private:
    friend void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
    // Pages of a property sheet are dialogs made by the sheet: they enter through the
    // same window procedure once their record has named the page object.
    friend class CPropertyPage;
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs messages until the dialog ends; shows the window at the first idle moment and
    // tells the owner about idle moments (WM_ENTERIDLE) unless the style has DS_NOIDLEMSG.
    void RunModalLoop(HWND owner);
    void ForgetWindow();

    std::vector<CWnd*> m_controls;   // control members bound by DDX_Control
    bool m_bInModalLoop = false;
    bool m_bInInitDialog = false;
};

// Small wrappers of the controls that dialogs keep as members.
class CButton : public CWnd {
public:
    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
    void SetCheck(int state) const { SendMessage(BM_SETCHECK, (WPARAM)state); }
};

class CDateTimeCtrl : public CWnd {
public:
    // GDT_VALID when the control holds a time, GDT_NONE when it is empty, GDT_ERROR.
    DWORD GetTime(SYSTEMTIME& time) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)&time); }
    bool SetTime(const SYSTEMTIME& time) const { return SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, (LPARAM)&time) != 0; }
};

// Data exchange between a dialog's controls and its members. A refused value shows the
// framework's message and ends the exchange with the focus on the control.
// Binds a control member to the dialog's control (once; it stays bound until the window goes).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// A signed decimal integer, spaces around it allowed; "Enter an integer." otherwise.
void DDX_Text(CDataExchange* pDX, int id, int& value);
// A check box's state: 0 clear, 1 checked, 2 indeterminate (three-state boxes).
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The index of the checked button of the radio group that starts at id (the group runs
// to the next control with WS_GROUP); -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int id, int& value);

// A dialog template copied into memory, whose font can be read and replaced before the
// window is made from it.
class CDialogTemplate {
public:
    // False when the module has no such template or it is malformed.
    bool Load(HINSTANCE module, UINT templateId);
    bool SetTemplate(const DLGTEMPLATE* dialogTemplate);
    // The template's font; false when it has none (no DS_SETFONT).
    bool GetFont(CString& face, WORD& pointSize) const { return !m_data.empty() && GetFont(Get(), face, pointSize); }
    // Puts the font into the template (adding it when there was none).
    bool SetFont(const wchar_t* face, WORD pointSize);
    const DLGTEMPLATE* Get() const { return m_data.empty() ? nullptr : (const DLGTEMPLATE*)m_data.data(); }
    size_t GetSize() const { return m_nSize; }

    static bool IsExtended(const DLGTEMPLATE* dialogTemplate);
    static bool GetFont(const DLGTEMPLATE* dialogTemplate, CString& face, WORD& pointSize);
    // The template's length in bytes up to the end of its last control; 0 when malformed
    // (limit: the bytes known to be readable, 0 = unknown).
    static size_t Measure(const DLGTEMPLATE* dialogTemplate, size_t limit = 0);

private:
    std::vector<DWORD> m_data;   // DWORD-aligned, as a template must be
    size_t m_nSize = 0;
};

// The font record that dialogs and property sheets and pages share: one per process,
// made on first use, its face string freed when it is emptied or replaced and at exit.
struct _AFX_PROPPAGEFONTINFO {
    _AFX_PROPPAGEFONTINFO() = default;
    ~_AFX_PROPPAGEFONTINFO() { Empty(); }
    _AFX_PROPPAGEFONTINFO(const _AFX_PROPPAGEFONTINFO&) = delete;
    _AFX_PROPPAGEFONTINFO& operator=(const _AFX_PROPPAGEFONTINFO&) = delete;

    // Frees the face; the size becomes 0 (not loaded).
    void Empty();
    // Replaces the face by a copy; raises CMemoryException when the copy cannot be made.
    void SetFace(const wchar_t* face);

    // In global memory owned by the record; null when none.
    LPWSTR m_pszFaceName = nullptr;
    // 0: not loaded; 0xFFFF: no font available.
    WORD m_wSize = 0;
};
_AFX_PROPPAGEFONTINFO& LxGetPropPageFontInfo();
// The font of property sheets and pages: the record's, after filling an empty record
// (size 0) with the font of the common-controls library's property-sheet template (the
// wizard template when asked). FALSE when no font is available.
BOOL LxGetPropSheetFont(CString& face, WORD& pointSize, BOOL wizard);
// Fills the record with the common-controls library's property-sheet (or wizard) font;
// 0xFFFF when that cannot be read.
void LxLoadDefaultPropSheetFont(BOOL wizard);
