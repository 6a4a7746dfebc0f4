// CResizingPage: a property page whose registered controls follow the page's size by
// their anchor flags, as in the resizing dialog (ResizingDialog.h), but without a
// smallest size, a grip, a saved rectangle or clamping.
#pragma once
#include "framework/LxPropSheet.h"
#include "ui/ResizingDialog.h"

class CResizingPage : public CPropertyPage {
public:
    CResizingPage() = default;
    // The page's template and the string id of its tab's caption.
    explicit CResizingPage(UINT templateId, UINT captionId = 0) : CPropertyPage(templateId, captionId) {}
    ~CResizingPage() override = default;

    // Registers a control by id (window null) or by window; flags 0 are ignored.
    void AddControl(UINT id, CtlAnchorFlags flags, HWND window = nullptr);

protected:
    // Takes the page's size as made from the template, then the page's own
    // initialisation; from then on size changes move the controls.
    BOOL OnInitDialog() override;
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
    int m_bInitialized = 0;
    CCtlInfoArray m_Controls;
};
