// CColorDialog: the system's colour dialog (ChooseColorW) with the record it is given,
// the sixteen custom colours the dialog keeps for the process, and a seam through which
// tests see the record instead of a window being shown.
#pragma once
#include <windows.h>
#include <commdlg.h>

class CColorDialog {
public:
    // CC_RGBINIT is always added, so the initial colour is the one shown first.
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, HWND parent = nullptr);

    // IDOK when a colour was chosen, IDCANCEL otherwise (also when the dialog failed).
    int DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }

    // The record handed to the system; its custom colours are the process's.
    CHOOSECOLORW m_cc;

    // The sixteen custom colours (white at the start) that every colour dialog shares.
    static COLORREF* GetSavedCustomColors();

    // What runs the dialog: ChooseColorW unless a test put its own function here.
    // Returns the previous one; nullptr restores the system's.
    typedef BOOL (*ChooseColorFunction)(CHOOSECOLORW* record);
    static ChooseColorFunction SetChooseColorFunction(ChooseColorFunction function);
};
