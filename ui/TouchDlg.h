// CTouchDlg: the Touch dialog, which asks what a touch sets (the settings and their
// checks are the file layer's, files/Touch.h), and the prompt that hands it to the
// touching.
#pragma once
#include "ui/KSDialog.h"
#include "files/Touch.h"

class CTouchDlg : public CKSDialog, public CTouchSettings {
public:
    CTouchDlg();
    ~CTouchDlg() override;

    CButton m_btnSetCreation;
    CButton m_btnSetAccess;
    CButton m_radioTimeOnly;
    CButton m_radioAttributesOnly;
    CDateTimeCtrl m_datePicker;
    CDateTimeCtrl m_timePicker;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void OnUpdate();
    void OnAttributeClicked();
};

// Asks with the Touch dialog, run modally on the settings given; confirmed by OK.
class CTouchDlgPrompt : public CTouchPrompt {
public:
    bool AskTouch(CTouchSettings& settings) override;
};
