/*
 * Runs the system's print dialog over a PRINTDLGW record and turns the chosen printer into names
 * and a device context. The record's two global memory blocks, the device mode and the device
 * names, are the state the methods share, and the object frees them. DoModal lets the system fill
 * them, or ChoosePrinter builds the names block without a dialog. The name getters and
 * CreatePrinterDC then read them, so they give empty text and null until a printer is known.
 */
#include "LxPrintDialog.h"
#include "LxApp.h"
#include <cwchar>

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, HWND parent)
{
    ZeroMemory(&m_pd, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = flags | (printSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.hwndOwner = parent;
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    FreeHandles();
}

// The handles are nulled after freeing, so a repeated call does nothing and the record can be
// filled again.
void CPrintDialog::FreeHandles()
{
    if (m_pd.hDevMode)
        GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        GlobalFree(m_pd.hDevNames);
    m_pd.hDevMode = nullptr;
    m_pd.hDevNames = nullptr;
}

INT_PTR CPrintDialog::DoModal()
{
    // The main window is looked up here, not in the constructor, and only when no parent was
    // given.
    if (!m_pd.hwndOwner && LxGetApp())
        m_pd.hwndOwner = LxGetApp()->m_hMainWnd;
    // The default printer is asked for with no blocks given (the call fails
    // otherwise); a shown dialog starts from the earlier choice and may replace it.
    if (m_pd.Flags & PD_RETURNDEFAULT)
        FreeHandles();
    return PrintDlgW(&m_pd) ? IDOK : IDCANCEL;
}

// 0 driver, 1 device, 2 port.
CString CPrintDialog::DevNamesPart(int which) const
{
    CString text;
    if (!m_pd.hDevNames)
        return text;
    const DEVNAMES* names = (const DEVNAMES*)GlobalLock(m_pd.hDevNames);
    if (!names)
        return text;
    // The offsets count characters, not bytes, from the start of the block, hence the cast to
    // wchar_t before adding.
    const WORD offset = which == 0 ? names->wDriverOffset : which == 1 ? names->wDeviceOffset : names->wOutputOffset;
    text = (const wchar_t*)names + offset;
    GlobalUnlock(m_pd.hDevNames);
    return text;
}

CString CPrintDialog::GetDriverName() const { return DevNamesPart(0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesPart(1); }
CString CPrintDialog::GetPortName() const { return DevNamesPart(2); }

// The caller deletes the DC. Without a device name the result is null; an empty driver or port is
// passed as null, and without a mode block the driver's defaults apply.
HDC CPrintDialog::CreatePrinterDC() const
{
    CString device = GetDeviceName();
    if (device.IsEmpty())
        return nullptr;
    CString driver = GetDriverName();
    CString port = GetPortName();
    const DEVMODEW* mode = m_pd.hDevMode ? (const DEVMODEW*)GlobalLock(m_pd.hDevMode) : nullptr;
    HDC dc = CreateDCW(driver.IsEmpty() ? nullptr : driver.GetString(), device,
                       port.IsEmpty() ? nullptr : port.GetString(), mode);
    if (mode)
        GlobalUnlock(m_pd.hDevMode);
    return dc;
}

bool CPrintDialog::ChoosePrinter(const wchar_t* driver, const wchar_t* device, const wchar_t* port)
{
    // Each length includes the terminator; none of the three texts may be null.
    const size_t driverLength = wcslen(driver) + 1, deviceLength = wcslen(device) + 1, portLength = wcslen(port) + 1;
    const size_t units = sizeof(DEVNAMES) / sizeof(wchar_t) + driverLength + deviceLength + portLength;
    // The offsets are stored as WORDs, so a longer block could not be addressed.
    if (units > 0xFFFF)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, units * sizeof(wchar_t));
    if (!block)
        return false;
    DEVNAMES* names = (DEVNAMES*)GlobalLock(block);
    wchar_t* base = (wchar_t*)names;
    names->wDriverOffset = (WORD)(sizeof(DEVNAMES) / sizeof(wchar_t));
    // With a 4-character structure and the driver "winspool" (9 with its terminator), the device
    // starts at 13.
    names->wDeviceOffset = (WORD)(names->wDriverOffset + driverLength);
    names->wOutputOffset = (WORD)(names->wDeviceOffset + deviceLength);
    wmemcpy(base + names->wDriverOffset, driver, driverLength);
    wmemcpy(base + names->wDeviceOffset, device, deviceLength);
    wmemcpy(base + names->wOutputOffset, port, portLength);
    GlobalUnlock(block);
    // Freed only once the new block is complete, so a failure above keeps the earlier choice. The
    // old device mode goes too, as it described the previous printer.
    FreeHandles();
    m_pd.hDevNames = block;
    return true;
}
