// The View Context dialog: a window of lines of a file around a text hit in a rich-edit
// control, the hit selected and marked beside its line. The lines can be edited, paged
// through a window at a time, and the dialog steps to the next or previous hit line of
// the results list; before every move edits are written back into the file when the
// user agrees (through a temporary file, so the file is never left half-written).
#pragma once
#include "results/ContextRichEdit.h"
#include "results/CachedHit.h"
#include "framework/ByteString.h"
#include "framework/LxGdi.h"
#include "ui/KSDialog.h"
#include <cstdint>
#include <vector>

class CFile;
class CSearchListBox;

// The text control: PgUp and PgDn page (with Ctrl: the previous and next hit), Tab
// inserts a tab, Ctrl+F finds and F3 finds again; the hit marker follows the text.
class CEditContext : public CCompCtrl {
public:
    // The text as bytes of the file's encoding.
    void GetTextBytes(CByteString& out) const;
    // Shows the marker beside the character's line (hidden for a negative position).
    void PlaceMarker(int position);

    int m_nTextEncoding = 1;
    // Applied again when the control gets the focus, then forgotten.
    CHARRANGE m_Selection = {0, 0};
    int m_nMarkerPos = -1;
    // The static that marks the hit's line.
    HWND m_hMarker = nullptr;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // TRUE when the key was the control's own command.
    BOOL OnKey(UINT key);
};

// A button of the dialog that pages with PgUp and PgDn while it has the focus.
class CPageKeyButton : public CCtrlWnd {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CFileEdDlg : public CKSDialog {
public:
    CFileEdDlg(const CString& path, const CHitInfo& hit, CWnd* parent, int allowSave);
    ~CFileEdDlg() override;

    // Loads the rich-edit library before the template needs its class.
    int DoModal() override;
    // The results list and the line of the hit shown: the next and previous hit lines
    // are found from it.
    void AttachList(int index, CSearchListBox* list);

    // Moves; each first offers to save the edits of the window shown. The hit steps
    // return 1 when they moved.
    void PageUp();
    void PageDown();
    int NextHit();
    int PrevHit();
    // With ask, writes the window back only when it was changed and the user agrees;
    // without, writes it at once. FALSE when the window was not written (declined or
    // failed; a failure has been shown).
    BOOL SaveIfChanged(BOOL ask);

    CString m_strPath;
    int64_t m_nHitLine = 0;
    int64_t m_nHitColumn = 0;
    int m_nFoundBytes = 0;
    int m_nTextEncoding = 1;
    int m_nCharSize = 1;
    int64_t m_nFirstLine = 1;
    int64_t m_nLastLine = 1;
    // Byte offsets after the byte-order mark: the window's first line and the character
    // that ends its last line (or the file's last character); 0 = not yet known.
    int64_t m_nStart = 0;
    int64_t m_nEnd = 0;
    int m_bAtEnd = 0;
    int64_t m_nHitPos = -1;
    int m_nBomSize = -1;
    CByteString m_LineBreak;
    int m_chBreak = '\n';
    int m_nColumnChars = 0;
    int m_nFoundChars = 0;
    uint32_t m_nCrc = 0;
    // The file bytes the control's text stands for, from m_nStart: a window cut at the
    // block size, or one whose last CR was left out, is written back without losing
    // what the control does not show.
    int64_t m_nShownBytes = 0;
    // CRC-32 of those file bytes as they were read: a save first checks that the file
    // still holds them there, so that edits are never written over a file another
    // program changed meanwhile.
    uint32_t m_nFileCrc = 0;
    CSearchListBox* m_pList = nullptr;
    int m_nCurHit = -1;
    int m_nNextHit = -1;
    int m_nPrevHit = -1;
    int m_bBusy = 0;
    int m_bAllowSave = 1;
    RECT m_rcPosition = {0, 0, 0, 0};
    CFont m_Font;

    CEditContext m_Text;
    CWnd m_Label;
    CPageKeyButton m_PrevHitButton, m_NextHitButton, m_SaveButton, m_CancelButton, m_PageUpButton,
        m_PageDownButton, m_HelpButton;
    CWnd m_Marker;

    // Blocks of this size are read, and a window shows at most this many bytes.
    static const unsigned int kBlockSize = 102400;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // The window's lines by a forward scan from m_nStart (from the file's start when 0).
    // FALSE when the file could not be read (the error has been shown).
    BOOL LoadWindow();
    // The window's first line searched backwards from m_nStart up to m_nEnd; FALSE as
    // LoadWindow.
    BOOL FindWindowStartBackward();
    // Puts the window's bytes into the control and selects the hit.
    void ShowPage(CFile& file);
    void LayoutControls();
    void SavePosition();
    // Lines around the hit line.
    void ComputeLineWindow();
    void EnableHitButtons();
    // The hit record's values.
    void TakeHit(const CString& path, const CHitInfo& hit);
    int LinesPerWindow() const;

private:
    // What the control's text stands for: a move whose file cannot be read puts it all
    // back, so that the edits of the text shown are never written at another file's or
    // another window's place.
    struct CWindowState;
    void SaveWindowState(CWindowState& state) const;
    void RestoreWindowState(const CWindowState& state);
    // One step to the next (forward 1) or previous hit of the results list.
    int StepHit(int forward);
    // Scrolls a hit far right into view with some characters before it.
    void ScrollToHitColumn(int lineIndex);
    // TRUE when the file still holds the bytes the window was read from; otherwise the
    // user has been told and nothing may be written.
    BOOL WindowUnchangedOnDisk();
    void DecideLineBreak(const unsigned char* data, unsigned int length);
    unsigned int UnitAt(const unsigned char* data, unsigned int index) const;
    int ReadBom(CFile& file);
    BOOL WriteWindowBack(const CByteString& text);
    std::vector<unsigned char> m_Buffer;
    PARAFORMAT m_TabStops = {};
};

// The View Context dialog for a text hit of the list's caret line: the dialog with the
// path, the hit, the list's parent and the allow-save flag, handed the list and the
// caret index. 1 when it was shown. The results list's viewers plug this in.
int ShowViewContextDialog(CSearchListBox& list, const CString& path, const CHitInfo& hit, int allowSave);
