// CBinaryDlg: "Binary Mode", the resizable editor of a binary block: the search or
// replace text of an item, written with escape sequences for the bytes that cannot be
// typed. A list of the control codes 0..31 gives each code's escape sequence to append;
// the clipboard's text can be pasted, and the items of a script file can be run over the
// block. A search block can instead be turned into one of the two special operations
// that add the replace block at the top or the bottom of the whole file.
#pragma once
#include "ui/KsListView.h"
#include "ui/ResizingDialog.h"

class CKSFileDialog;

class CBinaryDlg : public CResizingDialog {
public:
    explicit CBinaryDlg(const wchar_t* block, CWnd* parent = nullptr);
    ~CBinaryDlg() override;

    int DoModal() override;

    // The escape sequence the code list offers for a character code: the escape letter
    // of the codes that have one (\t, \n, ...), else "\0x" and two lower-case hexadecimal
    // digits. Decoding it gives the code back.
    static CString CodeEscape(int code);
    // What the code list shows a code as: "NULL - #0", "TAB - #9", "LF - #10", "CR - #13",
    // else the character itself and its decimal code.
    static CString CodeDescription(int code);

    // Whether a block is one of the two notices (the loaded text or the built-in English
    // text, compared exactly).
    static bool IsAppendNotice(const CString& block);
    static bool IsPrependNotice(const CString& block);

    // Controls.
    CWnd m_ApplyScriptButton;
    CWnd m_PasteButton;
    CWnd m_AddCodeButton;
    CWnd m_SpecialGroup;
    CWnd m_BlockEdit;

    // The block: set from the constructor's argument, read back after IDOK.
    CString m_strBlock;
    // Set by the caller for a search block ("Search Bloc&k:"); empty for a replace block.
    CString m_strLabel;
    // 0 the search string, 1 the replace block added at the top of the file, 2 at the bottom.
    int m_nSpecial = 0;
    CKsListView m_CodeList;
    int m_bSearchBlock = 0;
    // The item is a pattern: doubling backslashes then also escapes the pattern operators.
    int m_bRegex = 0;

    // "Appl&y Script...": the items of a chosen script file replaced through the block.
    void OnApplyScript();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Runs the script file dialog; IDOK when a file was chosen. A seam for tests.
    virtual int RunScriptFileDialog(CKSFileDialog& dialog);

    void OnAddCode();
    void OnPasteText();
    void OnUseSearchString();
    // Chooses a special operation: the typed block is kept aside and the notice shown.
    void OnSpecialOperation(int special, UINT noticeId);

private:
    // The three editing buttons and the edit's writability, off while an operation is chosen.
    void EnableEditing(bool enable);
    void FillCodeList();
};
