/*
 * Runs the system's font dialog through a replaceable function pointer. The constructor sets up
 * the record and an optional starting font, and DoModal passes the record to whichever function is
 * current. That pointer is shared by all dialogs, so replacing it affects each later DoModal.
 */
#include "LxFontDialog.h"
#include <cstring>

namespace {

BOOL SystemChooseFont(CHOOSEFONTW* record)
{
    return ::ChooseFontW(record);
}

CFontDialog::ChooseFontFunction s_chooseFont = SystemChooseFont;

}  // namespace

CFontDialog::CFontDialog(const LOGFONTW* initial, DWORD flags, HWND parent)
{
    std::memset(&m_lf, 0, sizeof m_lf);
    std::memset(&m_cf, 0, sizeof m_cf);
    m_cf.lStructSize = sizeof m_cf;
    m_cf.hwndOwner = parent;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = flags;
    if (initial) {
        m_lf = *initial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

int CFontDialog::DoModal()
{
    // The record points into this object; a copy made since would point elsewhere.
    m_cf.lpLogFont = &m_lf;
    return s_chooseFont(&m_cf) ? IDOK : IDCANCEL;
}

CFontDialog::ChooseFontFunction CFontDialog::SetChooseFontFunction(ChooseFontFunction function)
{
    ChooseFontFunction previous = s_chooseFont;
    // Null brings the system dialog back.
    s_chooseFont = function ? function : SystemChooseFont;
    return previous;
}
