// CHorizScrListBox: a list box whose horizontal scroll extent follows its widest line,
// with its own find (the modeless find dialog, F3) and Ctrl+A. Its line operations are
// virtual, so that width tracking and find work on the texts a derived list supplies.
#pragma once
#include "framework/LxControls.h"
#include "ui/FindState.h"

class CHorizScrListBox : public CListBox {
public:
    CHorizScrListBox() = default;
    ~CHorizScrListBox() override;

    // Line operations over the control's own texts; a derived list replaces them.
    // AddString and InsertString give the control's result (negative when refused, also
    // when there is no window).
    virtual int AddString(const wchar_t* text);
    virtual int DeleteString(int index);
    virtual int InsertString(int index, const wchar_t* text);
    virtual void ResetContent();
    virtual void GetText(int index, CString& text);

    // Average character width plus the tabbed extent of the text in the list's font.
    int GetTextWidth(const wchar_t* text) const;
    // Measures every line but the excluded one for the two widest widths.
    void RecalcWidths(int excludedIndex);

    void OnEditFind() { OpenFindDialog(TRUE); }
    void OnEditReplace() { OpenFindDialog(FALSE); }
    // The stored find again; a beep when nothing is found.
    void FindAgain();
    void OpenFindDialog(BOOL findOnly);
    // Selects the next line from the caret in the direction that holds the text; no
    // wrap-around.
    BOOL FindText(const CString& what, BOOL down, BOOL matchCase, BOOL wholeWord);
    void SelectFoundLine(int index);

    int m_nLeftMargin = 0;       // pixels kept free at the left (the tree column)
    CFindState m_Find;
    int m_nFoundLine = -1;
    int m_nWidest = 0;
    int m_nSecondWidest = 0;
    int m_nTabStopCount = 0;     // tab stops for measuring; none: the default stops
    int* m_pTabStops = nullptr;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The keys of the list (F3, Ctrl+A) before the control's own handling.
    void OnKeyDown(WPARAM key);
    // Records a new line's width for the extent.
    void NoteWidth(const wchar_t* text);

private:
    // Measuring is done on a memory device context like the window's, kept with the
    // font last measured: a window's device context costs far more than the text
    // measured on it, and every added line is measured.
    void ReleaseMeasureDC();
    HDC m_hMeasureDC = nullptr;
    HGDIOBJ m_hMeasureFont = nullptr;
    HGDIOBJ m_hOriginalFont = nullptr;
    int m_nAveCharWidth = 0;
};
