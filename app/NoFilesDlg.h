// CNoFilesDlg: "No Files Were Found", shown after a run that searched no file, with the
// usual reasons (path, masks, the options' filters, subfolders).
#pragma once
#include "ui/KSDialog.h"

class CNoFilesDlg : public CKSDialog {
public:
    explicit CNoFilesDlg(CWnd* parent = nullptr);
    ~CNoFilesDlg() override;

protected:
    BOOL OnInitDialog() override;
};
