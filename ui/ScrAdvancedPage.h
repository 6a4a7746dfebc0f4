// CScrAdvancedPage: the editor's Advanced page: the script's description, its expression
// over E1..En (checked on leaving the page, on saving and on Use Script), whether it uses
// the program's options or a record of its own (edited through the options sheet), its
// sub-folder setting and how often it repeats.
#pragma once
#include "framework/LxPropSheet.h"

class CSearchScript;

class CScrAdvancedPage : public CPropertyPage {
public:
    CScrAdvancedPage();
    ~CScrAdvancedPage() override;

    virtual BOOL PreTranslateMessage(MSG* msg);
    // Shows the script again in the fields (with the enabled states that go with them).
    void ShowScript();

    CButton m_SubdirsCheck;
    CButton m_UseProgramOptionsCheck;
    CWnd m_RepeatEdit;
    int m_bModified = 0;
    // Cleared before an exchange that must show no message (the editor's silent test).
    int m_bValidate = 1;
    int m_nRepeat = 1;
    CSearchScript* m_pScript = nullptr;    // the editor's script

private:
    // The count the field showed last: a changed count is a change of the script.
    int m_nShownRepeat = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnOptions();
    void OnUseProgramOptions();
    void OnSubdirsClicked();
    void EnableOwnSettings(BOOL enable);
};
