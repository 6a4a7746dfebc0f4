// CFontDialog: the system's font dialog (ChooseFontW) over the record it is given and
// the LOGFONT it starts from and fills, with a seam through which tests see the record
// instead of a window being shown.
#pragma once
#include <windows.h>
#include <commdlg.h>

class CFontDialog {
public:
    // With a font, the dialog starts from it (CF_INITTOLOGFONTSTRUCT is added).
    explicit CFontDialog(const LOGFONTW* initial = nullptr, DWORD flags = CF_SCREENFONTS, HWND parent = nullptr);
    CFontDialog(const CFontDialog&) = delete;
    CFontDialog& operator=(const CFontDialog&) = delete;

    // IDOK when a font was chosen (in m_lf), IDCANCEL otherwise (also when the dialog failed).
    int DoModal();
    const LOGFONTW& GetLogFont() const { return m_lf; }

    CHOOSEFONTW m_cf;
    LOGFONTW m_lf;

    // What runs the dialog: ChooseFontW unless a test put its own function here.
    // Returns the previous one; nullptr restores the system's.
    typedef BOOL (*ChooseFontFunction)(CHOOSEFONTW* record);
    static ChooseFontFunction SetChooseFontFunction(ChooseFontFunction function);
};
