// CScriptDlg: the script editor, a resizable dialog that holds a child property sheet
// over three pages (Search/Replace, Path/Mask, Advanced) which edit one CSearchScript in
// place. The caller fills m_Script (and the pages' main-window texts and template item),
// runs it and reads m_Script back after IDOK. The editor has no modified flag of its own:
// the pages' flags are the script's state. It loads and saves ".lxs" files and asks
// "Save changes?" before Use Script, Cancel and Load throw changes away.
#pragma once
#include "files/SearchScript.h"
#include "ui/ResizingDialog.h"
#include "ui/ScrAdvancedPage.h"
#include "ui/ScrPathMaskPage.h"
#include "ui/ScrSearchPage.h"

class CFileDialog;
class CKSFileDialog;
class CPropertySheet;

// The framework's command-help message: opens the help topic of the dialog it is sent to.
#ifndef WM_COMMANDHELP
#define WM_COMMANDHELP 0x0365
#endif

class CScriptDlg : public CResizingDialog {
public:
    explicit CScriptDlg(CWnd* parent = nullptr);
    ~CScriptDlg() override;

    // The modal run; the sheet is gone afterwards. IDOK when the script was accepted.
    int DoModal() override;

    // Whether the pages changed the script since it was last loaded, saved or shown.
    // The active page's fields are taken first, silently (no validation message).
    BOOL IsModified();
    // "Save As...": takes the active page, refuses an empty script, asks for a name and
    // writes the script there.
    void SaveScriptAs();
    // Shows the script's file name in the caption and refills the pages that exist.
    void RefreshFromScript();
    // The F1 key anywhere in the editor opens its help topic. TRUE when handled.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // The nested modal dialogs the editor and its pages open all run through these, so
    // that a test can stand in for the user.
    virtual int RunDialog(CDialog& dialog);
    virtual int RunDialog(CFileDialog& dialog);
    virtual int RunDialog(CPropertySheet& sheet);
    // A page fills the display area of the sheet's tab control (pages made after the
    // editor was resized are shown at that size too).
    void SizePage(CPropertyPage* page);

    CPropertySheet* m_pSheet = nullptr;
    CSearchScript m_Script;
    // After the modal run: Use Script kept edits that were not saved (the question was
    // answered No), so no file holds m_Script as it is.
    int m_bUnsavedEdits = 0;
    CScrPathMaskPage m_PathMaskPage;
    CScrSearchPage m_SearchPage;
    CScrAdvancedPage m_AdvancedPage;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void OnLoad();
    // The sheet over the area above the buttons (buttonGap pixels above them).
    void LayoutSheet(int buttonGap);
    void DeleteSheet();
    // The active page's controls into the script; FALSE when a value was refused.
    BOOL UpdateActivePage();
    void ClearModifiedFlags();
    // The script's file name split for a file dialog: its folder and the name in it.
    void GetStartPath(CString& folder, CString& name) const;
    bool IsEmptyScript() const;

private:
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK m_hHook = nullptr;
    CScriptDlg* m_pPreviousEditor = nullptr;
};

// OK and Cancel from a page's own controls (Escape in a multi-line edit) belong to the
// editor, not to the sheet, which would end its pages: TRUE when the command was one.
BOOL ForwardOkCancelToEditor(CWnd* page, WPARAM wParam);
// A page of the editor hands the F1 key to the editor's help: TRUE when it was F1.
BOOL ForwardHelpKeyToEditor(CWnd* page, const MSG* msg);
// The editor that holds a page (null while the page is on no editor's sheet).
CScriptDlg* EditorOfPage(CPropertyPage* page);
// The two columns of a page's list share its width beside the vertical scroll bar.
void FitTwoColumns(CWnd& list);
