// CPrintDialog: the common print dialog (or, with PD_RETURNDEFAULT, the default
// printer without a dialog) and the printer it leaves chosen: driver, device and
// port names and the device mode, from which a printer device context is made.
#pragma once
#include "LxString.h"
#include <windows.h>
#include <commdlg.h>

class CPrintDialog {
public:
    // printSetupOnly: the set-up kind of the dialog rather than the print kind.
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                        PD_NOSELECTION,
                          HWND parent = nullptr);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // IDOK when a printer was chosen, IDCANCEL otherwise (also when none exists).
    INT_PTR DoModal();

    // The chosen printer; empty before DoModal or when the dialog gave none.
    CString GetDriverName() const;
    CString GetDeviceName() const;
    CString GetPortName() const;
    // A device context for the chosen printer with the chosen device mode; nullptr
    // when there is none. The caller deletes it.
    HDC CreatePrinterDC() const;

    // Chooses a printer by its names without a dialog (the printer's own settings).
    bool ChoosePrinter(const wchar_t* driver, const wchar_t* device, const wchar_t* port);

    PRINTDLGW m_pd;

private:
    CString DevNamesPart(int which) const;
    void FreeHandles();
};
