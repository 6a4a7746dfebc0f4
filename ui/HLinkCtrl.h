// CHLinkCtrl: a read-only edit control that draws itself as an underlined link (blue,
// purple once opened, red while the mouse is over it), opens its target when clicked and
// offers a menu to open it, copy it, or save it as an Internet shortcut among the
// favourites or on the desktop.
#pragma once
#include "framework/LxSubclassWnd.h"

class CHLinkCtrl : public CSubclassWnd {
public:
    CHLinkCtrl() = default;
    ~CHLinkCtrl() override;

    // Stores the target and the text and shows the text; with autoSize the control's
    // width is fitted to the text. Loads the link and arrow cursors the first time.
    void SetLink(const wchar_t* link, const wchar_t* text, BOOL autoSize);
    void SetHoverShadow(int hoverShadow);

    // Opens the target (the system's Internet-shortcut object, else the shell); TRUE when
    // it was opened, and the link shows as visited.
    BOOL OpenLink();
    // Puts the target on the clipboard as text, in place of what it held.
    void CopyShortcut() const;
    // Saves the target as an Internet shortcut in the special folder (CSIDL_FAVORITES,
    // CSIDL_DESKTOP); FALSE when any step fails.
    BOOL AddShortcut(int folderId);
    // Saves it into the folder, under ShortcutFileName(); FALSE when any step fails.
    BOOL SaveShortcut(const CString& folder) const;
    // The shortcut's file name: the text after its last '/', else after its last ':',
    // else after its last '\', else the whole text; with the extension "URL".
    CString ShortcutFileName() const;

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    CString m_strText;
    CString m_strLink;
    COLORREF m_crNormal = 0xEE0000;
    COLORREF m_crVisited = 0x8B1A55;
    int m_bAutoSize = 1;
    int m_bTrackHover = 1;
    COLORREF m_crHover = 0x0000FF;
    int m_nState = 0;               // 0 normal, 1 visited, 2 mouse over
    int m_bUnderline = 1;
    int m_bHoverShadow = 1;
    int m_nStateBeforeHover = 0;
    int m_bMenuShowing = 0;

private:
    // The control's font, underlined when asked; the caller deletes it.
    HFONT MakeLinkFont() const;
    void LeaveHover();
    void OnPaint();
    void OnEraseBackground(HDC dc);
    void OnMouseMove(LPARAM lParam);
    void OnContextMenu(LPARAM lParam);
};

// The cursors every link shows, loaded by the first SetLink.
extern HCURSOR g_hLinkCursor;
extern HCURSOR g_hArrowCursor;
