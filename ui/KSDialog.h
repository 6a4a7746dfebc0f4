// CKSDialog: the base of the program's own dialogs. Its modal run makes the window with
// the user's dialog font in place of the template's, the font that property pages show
// too; a window made modeless keeps its template's font. Also the loading of that font
// from the profile, its reset to the system's property-sheet font, and the enabling and
// disabling of controls that keeps the keyboard focus off a disabled control.
#pragma once
#include "framework/LxDialog.h"

class CKSDialog : public CDialog {
public:
    explicit CKSDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}

    // The framework's modal run with CreateIndirect as its creation step: the value
    // given to EndDialog, or -1 when the template cannot be loaded or the window cannot
    // be made (an exception on the way also gives -1).
    int DoModal() override;

protected:
    // Makes the window from a copy of the template that carries the dialog font: the
    // system's GUI font for a template without a font (and, on double-byte systems, for
    // "MS Sans Serif" and "Helv"), else the font of the shared record.
    BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner);
};

// Reads "Dialog Font" and "Dialog Font Size" (default 8) of the section "Settings" into
// the shared font record; with no face set it changes nothing and returns FALSE.
BOOL LoadDialogFont();
// Empties the shared font record and fills it again with the system's property-sheet
// font (the wizard's when wizard is non-zero). Returns 1.
BOOL ResetDialogFont(BOOL wizard);
// The system's GUI font as a dialog font: face and point size ("System" 10 when the
// stock font cannot be read).
void GetSystemDialogFont(CString& face, WORD& pointSize);

// Enables or disables a control; a disabled control that had the keyboard focus hands it
// on to the next enabled tab stop after it, else the first one before it, else to the
// control's parent.
void EnableDlgControl(HWND control, BOOL enable);
inline void EnableDlgControl(CWnd* control, BOOL enable)
{
    if (control) EnableDlgControl(control->m_hWnd, enable);
}
