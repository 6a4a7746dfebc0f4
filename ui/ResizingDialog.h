// CResizingDialog: a dialog of the program that the user can resize. Its registered
// controls move or grow with the window by their anchor flags, the window cannot be
// made smaller than its template, a size grip can be drawn in the bottom-right corner,
// and the window's rectangle is kept in the profile (a section named by the template id
// in hexadecimal) and restored at the next opening. Also the anchor records that the
// resizing property page (ResizingPage.h) shares.
#pragma once
#include "framework/LxArray.h"
#include "ui/KSDialog.h"

// How a control follows the window's size change. Grow takes precedence over move in
// the same direction; 0 means no anchoring at all.
typedef WORD CtlAnchorFlags;
enum : CtlAnchorFlags {
    CTL_ANCHOR_MOVE_X = 1,   // moves right by the width change
    CTL_ANCHOR_MOVE_Y = 2,   // moves down by the height change
    CTL_ANCHOR_GROW_X = 4,   // its width grows by the width change
    CTL_ANCHOR_GROW_Y = 8,   // its height grows by the height change
};

// One registered control: by its id in the parent (handle null), or by its handle (id 0).
struct CCtlInfo {
    HWND m_hWnd = nullptr;
    WORD m_nID = 0;
    CtlAnchorFlags m_nFlags = 0;
};

class CCtlInfoArray : public CArray<CCtlInfo> {
public:
    // Moves and sizes the parent's registered controls by the change of the parent's
    // size, in registration order. With clamping no control is pushed off the client
    // area: its edges stay a border's width inside it.
    void MoveControls(CWnd* parent, int dx, int dy, BOOL clamp) const;
};

class CResizingDialog : public CKSDialog {
public:
    CResizingDialog(UINT templateId, CWnd* parent = nullptr);
    ~CResizingDialog() override = default;

    // Registers a control by id (window null) or by window; flags 0 are ignored. The
    // first control registered while the window is open makes it take its size anew.
    void AddControl(UINT id, CtlAnchorFlags flags, HWND window = nullptr);

    // The profile section of the window's rectangle: the template id, "%x".
    virtual CString GetProfileSection() const;

protected:
    // Makes a modal frame resizable (the client area keeps its size), takes the smallest
    // size, runs the dialog's initialisation and puts the window where it was last.
    BOOL OnInitDialog() override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Saves the rectangle unless the window is minimised, and forgets the sizes so that
    // the next opening starts from the template again. Derived dialogs that handle
    // WM_DESTROY themselves call it from there.
    void OnDestroy();

    void OnSize(UINT type);
    void OnGetMinMaxInfo(MINMAXINFO* info) const;
    void OnPaintGrip();
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam) const;
    void SaveWindowRect() const;
    void RestoreWindowRect();

    int m_bSavePlacement = 1;
    int m_bShowGrip = 0;
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    CCtlInfoArray m_Controls;
    int m_nTemplateId = 0;
    RECT m_rcGrip = {};
};
