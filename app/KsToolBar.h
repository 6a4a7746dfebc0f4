// CKsToolBar: the main window's toolbar: the system's toolbar control with the buttons
// of a toolbar resource, images for normal and high screen resolution, tooltips from the
// command strings, and the user's customisation (the system's customise dialog) whose
// layout is kept in the registry.
#pragma once
#include "framework/LxControls.h"
#include <vector>

// One button of the loaded toolbar resource, as the customise dialog offers it.
struct CToolBarInfo {
    TBBUTTON tbButton = {};
    CString strText;
};

class CKsToolBar : public CCtrlWnd {
public:
    CKsToolBar() = default;
    // The window goes first (saving its layout), then the images it showed.
    ~CKsToolBar() override;

    // The control as a child of parent with the style given (plus the adjustable style,
    // so that the user can customise it); the saved layout's registry place is set.
    virtual BOOL Create(CWnd* parent, DWORD style, UINT id);
    // Loads the buttons and images of the normal resource, or above 96 dots per inch the
    // high-resolution one, builds the button table and, with restore, restores the saved
    // layout. FALSE when the resource cannot be loaded.
    BOOL LoadToolBarForDpi(UINT normalId, UINT highId, BOOL restore);
    // The resource LoadToolBarForDpi takes at a screen resolution (logical pixels per inch).
    static UINT ChooseResource(int dotsPerInch, UINT normalId, UINT highId)
    {
        return dotsPerInch > 96 ? highId : normalId;
    }
    // The toolbar resource's buttons (0 for a separator) and their image size into the
    // control, with the bitmap of the same id; FALSE when either is missing.
    BOOL LoadToolBar(UINT resourceId);

    // The saved layout: save, restore (no effect when the key is empty).
    void SaveLayout();
    void RestoreLayout();
    // The toolbar's context menu at a point in screen coordinates.
    void ShowContextMenu(POINT screen);

    const std::vector<CToolBarInfo>& GetButtonTable() const { return m_Buttons; }
    SIZE GetButtonSize() const { return m_ButtonSize; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    HKEY m_hRegistryRoot = HKEY_CURRENT_USER;
    CString m_strRegistryKey;
    CString m_strValueName;

private:
    std::vector<CToolBarInfo> m_Buttons;
    HIMAGELIST m_hImages = nullptr;
    SIZE m_ButtonSize = {0, 0};
};
