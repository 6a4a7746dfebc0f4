// CSubclassWnd: a control of a dialog whose window procedure the program takes over, so
// that a class can draw the control and handle its messages itself. The notifications
// the control sends its parent (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM and the
// WM_CTLCOLOR messages) are offered to the control first, before the parent sees them.
#pragma once
#include "LxDialog.h"

class CSubclassWnd : public CWnd {
public:
    CSubclassWnd() = default;
    // Gives the window its own procedure back when it is still there.
    ~CSubclassWnd() override;

    // Takes over the window (and the notifications it sends its parent). FALSE when the
    // object already has a window or the window does not exist.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(int id, CWnd* parent);
    // Gives the window back; its handle, or null when there was none.
    HWND UnsubclassWindow();

    // Every message of the window. The default hands it to the window's own procedure.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // A notification of this control to its parent: TRUE when handled, result then is
    // the parent's reply and the parent does not see the message.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

protected:
    // The window's own handling of the message being processed.
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data);
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);
    bool IsNotificationFromMe(UINT msg, WPARAM wParam, LPARAM lParam) const;
    HWND m_hWndParent = nullptr;
};

// Binds a control member whose class takes the control over (the data exchange of
// dialogs for CSubclassWnd and the classes built on it).
void DDX_Control(CDataExchange* pDX, int id, CSubclassWnd& control);
