// CFilterPropPage: the Filter page of the options sheet, the exclude filter of an
// options record: a range of modification dates, a range of sizes (with K and M
// suffixes), five three-state attribute boxes (checked: the attribute must be clear,
// indeterminate: it does not matter) and the switch that reverses the filters.
#pragma once
#include "framework/LxPropSheet.h"
#include <cstdint>

class CFilterPropPage : public CPropertyPage {
public:
    CFilterPropPage();
    ~CFilterPropPage() override = default;

    // Both sizes 0, both dates none, both size texts empty, every box indeterminate;
    // the reverse switch stays. The controls show it when the page is open.
    void OnReset();

    CDateTimeCtrl m_dtBefore;        // 1079
    CDateTimeCtrl m_dtAfter;         // 1080
    CString m_strLessThan;           // 1081
    CString m_strGreaterThan;        // 1082
    // Box states: 0 clear, 1 checked, 2 indeterminate.
    int m_nHidden = 2;
    int m_nDirectory = 2;
    int m_nReadOnly = 2;
    int m_nSystem = 2;
    int m_nArchive = 2;
    FILETIME m_ftMinDate = {0, 0};   // "Min Date Filter": start of the local day, UTC
    FILETIME m_ftMaxDate = {0, 0};   // "Max Date Filter": end of the local day, UTC
    int64_t m_nMinSize = 0;          // "Min Size Filter"
    int64_t m_nMaxSize = 0;          // "Max Size Filter"
    int m_nDisabledBoxes = 0;        // attribute bits whose boxes are disabled
    int m_nReverse = 0;              // "Reverse Filters"

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The framework's cancel of a page: the same reset.
    void OnCancel() override;

private:
    void ExchangeDate(CDataExchange* pDX, int id, CDateTimeCtrl& control, FILETIME& value, bool endOfDay);
    void ExchangeSize(CDataExchange* pDX, int id, CString& text, int64_t& value, CString& shown);

    // The size texts as last shown, so that a size the page cannot enter (above
    // 2147483647, from a script or the profile) survives an OK unless it was edited.
    CString m_strShownLess;
    CString m_strShownGreater;
};

// Reads a size text of the page: empty gives 0; a signed decimal number (leading blanks
// and a sign allowed), optionally followed by K or M (times 1024 or 1048576; anything
// after the suffix is ignored). Sizes stop at 2147483647. False when the text holds no
// number or another character follows it.
bool ParseFilterSize(const CString& text, int64_t& size);
