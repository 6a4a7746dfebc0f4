// CPropertySheet and CPropertyPage: the system's property sheet (PropertySheetW) run
// modally over pages that are dialogs of this framework, with the hooks a page handles
// when it is shown, left, applied or cancelled. Sheet and pages show the font of the
// shared property-sheet font record (LxGetPropSheetFont), so that every page and the
// frame around them measure their dialog units alike.
#pragma once
#include "LxDialog.h"
#include <prsht.h>
#include <vector>

class CPropertySheet;

class CPropertyPage : public CDialog {
public:
    CPropertyPage() = default;
    // The page's template and the string that names its tab (0: the template's title).
    explicit CPropertyPage(UINT templateId, UINT captionId = 0) : CDialog(templateId), m_nIDCaption(captionId) {}

    // A template in memory in place of the resource; the caller keeps it alive while
    // the sheet runs.
    void SetTemplate(const DLGTEMPLATE* dialogTemplate) { m_lpDialogTemplate = dialogTemplate; }
    // The sheet the page was added to; null before.
    CPropertySheet* GetSheet() const { return m_pSheet; }
    // Tells the sheet that the page holds changes (its Apply button becomes enabled).
    void SetModified(BOOL changed = TRUE);

    // The hooks of the sheet's notifications. OnSetActive: TRUE lets the page be shown.
    // OnKillActive: the page is left; by default its controls go back into the members,
    // and FALSE (a refused value) keeps the page shown. OnApply: OK or Apply was pressed
    // and every page allowed it; by default calls OnOK and returns TRUE, FALSE keeps
    // the sheet open on the page. OnOK and OnCancel do nothing by default: it is the
    // sheet that closes, not the page.
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    void OnOK() override {}
    void OnCancel() override {}

protected:
    // OK and Cancel of a page's own controls (the Escape key of a multi-line edit) go
    // to the sheet.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    UINT m_nIDCaption = 0;

private:
    friend class CPropertySheet;
    // Fills the sheet's record of the page from a copy of the template that carries
    // the sheet's font; false when the template cannot be had.
    bool PrepareRecord(PROPSHEETPAGEW& record, BOOL wizard);
    static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    CPropertySheet* m_pSheet = nullptr;
    CDialogTemplate m_template;
    CString m_strCaption;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CPropertySheet(const wchar_t* caption, CWnd* parent = nullptr, UINT selectPage = 0);

    // The pages in tab order; the sheet does not own them.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return (int)m_pages.size(); }
    CPropertyPage* GetPage(int index) const
    {
        return index >= 0 && index < GetPageCount() ? m_pages[(size_t)index] : nullptr;
    }
    // While the sheet is open: the shown page and its index (-1 when none).
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    BOOL SetActivePage(int index) const;

    // Modal run over the owner (the parent's top-level window, else the program's main
    // window), disabled while it lasts: IDOK when closed with OK, IDCANCEL when
    // cancelled, -1 when the sheet or a page could not be made.
    virtual int DoModal();
    // Modeless run as a child window of the parent (a sheet inside a dialog): the frame
    // gets the given style (WS_CHILD is always added) and extended style, and has no
    // buttons of its own. FALSE when the sheet or a page could not be made. The pages'
    // records must outlive nothing: the system copies them.
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0);
    // Destroys a sheet made by Create.
    void DestroySheet();

    // The system's record of the sheet; the caller may add flags before DoModal.
    PROPSHEETHEADERW m_psh;

protected:
    HWND FindOwnerWindow() const;

    CWnd* m_pParentWnd = nullptr;
    CString m_strCaption;
    std::vector<CPropertyPage*> m_pages;

private:
    // The style a child sheet's frame takes in place of the template's (0: a popup).
    DWORD m_dwChildStyle = 0;
    DWORD m_dwChildExStyle = 0;
    bool PrepareHeader(std::vector<PROPSHEETPAGEW>& records);
    static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam);
    void Init(CWnd* parent, UINT selectPage);
};
