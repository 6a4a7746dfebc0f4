// CStatusBar: the main window's status line, the system's status-bar control with a
// stretching message pane followed by indicator panes sized to their texts.
#pragma once
#include "framework/LxWnd.h"
#include <vector>

class CStatusBar : public CWnd {
public:
    CStatusBar() = default;
    ~CStatusBar() override;

    // A visible child at the bottom of parent; FALSE when the control cannot be made.
    BOOL Create(CWnd* parent, UINT id);
    // The panes: an id of 0 is the message pane, any other id names the string whose
    // text sizes the pane (the pane starts empty).
    BOOL SetIndicators(const UINT* ids, int count);
    // The pane that takes the width the others leave.
    void SetStretchPane(int index) { m_nStretch = index; RecalcPanes(); }
    BOOL SetPaneText(int index, const wchar_t* text);
    CString GetPaneText(int index) const;
    // After the parent's size changed: the control follows it and the panes are sized anew.
    void Reposition();
    int GetHeight() const;
    int GetPaneCount() const { return (int)m_ids.size(); }

private:
    void RecalcPanes();
    std::vector<UINT> m_ids;
    std::vector<int> m_widths;
    int m_nStretch = 0;
};
