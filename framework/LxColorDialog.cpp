/*
 * Fills one CHOOSECOLORW record, lets the function held in s_chooseColor run the dialog on it, and
 * leaves the chosen colour in that same record.
 */
#include "LxColorDialog.h"
#include <cstring>

namespace {

BOOL SystemChooseColor(CHOOSECOLORW* record)
{
    return ::ChooseColorW(record);
}

CColorDialog::ChooseColorFunction s_chooseColor = SystemChooseColor;

}  // namespace

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, HWND parent)
{
    memset(&m_cc, 0, sizeof m_cc);
    m_cc.lStructSize = sizeof m_cc;
    m_cc.hwndOwner = parent;
    m_cc.rgbResult = initial;
    // The record points at the static table itself, so custom colours edited in one dialog appear
    // in the next.
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.Flags = flags | CC_RGBINIT;
}

int CColorDialog::DoModal()
{
    return s_chooseColor(&m_cc) ? IDOK : IDCANCEL;
}

COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF colors[16] = {
        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
        0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
    };
    return colors;
}

CColorDialog::ChooseColorFunction CColorDialog::SetChooseColorFunction(ChooseColorFunction function)
{
    ChooseColorFunction previous = s_chooseColor;
    // Never left null, because DoModal calls through it unchecked.
    s_chooseColor = function ? function : SystemChooseColor;
    return previous;
}
