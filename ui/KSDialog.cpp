/*
 * Creates dialogs in a fitting font, sets or resets the property-page font, and disables controls
 * without stranding the keyboard focus. DoModal gives RunModal CreateIndirect as its creation
 * step, which chooses the font and creates the window from a changed copy of the template.
 */
#include "ui/KSDialog.h"
#include "framework/LxApp.h"
#include <cstdlib>

int CKSDialog::DoModal()
{
    return RunModal(static_cast<CreateStep>(&CKSDialog::CreateIndirect));
}

BOOL CKSDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner)
{
    CString face;
    WORD size = 0;
    CString newFace;
    WORD newSize = 0;
    bool replace = false;
    const bool hasFont = CDialogTemplate::GetFont(dialogTemplate, face, size);
    // The old bitmap faces cannot show double-byte characters.
    const bool oldFace = hasFont && ::GetSystemMetrics(SM_DBCSENABLED) &&
                         (face.CompareNoCase(L"MS Sans Serif") == 0 || face.CompareNoCase(L"Helv") == 0);
    if (!hasFont || oldFace) {
        GetSystemDialogFont(newFace, newSize);
        // The template's size is kept unless it is 8: "Helv" at 10 points stays at 10, while at 8
        // it takes the system font's size.
        if (oldFace && size != 8) newSize = size;
        replace = true;
    } else {
        replace = LxGetPropSheetFont(newFace, newSize, FALSE) != FALSE;
    }

    // used may point into copy, so copy must live until the window is created. If changing it
    // fails, the dialog is created from the template as given.
    CDialogTemplate copy;
    const DLGTEMPLATE* used = dialogTemplate;
    if (replace && copy.SetTemplate(dialogTemplate) && copy.SetFont(newFace, newSize)) used = copy.Get();
    return CreateDialogWindow(used, owner);
}

void GetSystemDialogFont(CString& face, WORD& pointSize)
{
    HFONT font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW lf;
    if (font && ::GetObjectW(font, sizeof lf, &lf) == (int)sizeof lf && lf.lfFaceName[0]) {
        HDC screen = ::GetDC(nullptr);
        const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ::ReleaseDC(nullptr, screen);
        face = lf.lfFaceName;
        // Pixels become points, rounded down: a height of -11 at 96 dpi gives 11 * 72 / 96 = 8.
        pointSize = (WORD)(std::abs(lf.lfHeight) * 72 / (dpi > 0 ? dpi : 96));
        return;
    }
    face = L"System";
    pointSize = 10;
}

BOOL LoadDialogFont()
{
    CWinApp* app = LxGetApp();
    if (!app) return FALSE;
    const unsigned int size = app->GetProfileInt(L"Settings", L"Dialog Font Size", 8);
    CString face = app->GetProfileString(L"Settings", L"Dialog Font", L"");
    // Without a stored face the stored size is not used either, and the record stays as it was.
    if (face.IsEmpty()) return FALSE;
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    record.SetFace(face);
    // A size of 0 leaves the record counting as not loaded: the next lookup fills it
    // with the system's property-sheet font.
    record.m_wSize = (WORD)size;
    return TRUE;
}

BOOL ResetDialogFont(BOOL wizard)
{
    // Emptied first, so nothing set by LoadDialogFont is left when the default is loaded.
    LxGetPropPageFontInfo().Empty();
    LxLoadDefaultPropSheetFont(wizard);
    return 1;
}

static bool TakesFocus(HWND window)
{
    return ::IsWindowEnabled(window) && (::GetWindowLongPtrW(window, GWL_STYLE) & WS_TABSTOP);
}

void EnableDlgControl(HWND control, BOOL enable)
{
    if (!control) return;
    if (enable) {
        ::EnableWindow(control, TRUE);
        return;
    }
    // Disabling takes the focus away from the control; note where it was first.
    const HWND focus = ::GetFocus();
    ::EnableWindow(control, FALSE);
    if (focus != control) return;

    // Siblings after the control are tried first, then those from the first child up to it, and
    // the parent is the last resort. A disabled control would leave the keyboard without a target.
    HWND parent = ::GetParent(control);
    for (HWND next = ::GetWindow(control, GW_HWNDNEXT); next; next = ::GetWindow(next, GW_HWNDNEXT)) {
        if (TakesFocus(next)) {
            ::SetFocus(next);
            return;
        }
    }
    if (parent) {
        for (HWND before = ::GetWindow(parent, GW_CHILD); before && before != control;
             before = ::GetWindow(before, GW_HWNDNEXT)) {
            if (TakesFocus(before)) {
                ::SetFocus(before);
                return;
            }
        }
        ::SetFocus(parent);
    }
}
