#include "results/ProgressDlg.h"
#include "files/FolderUtils.h"
#include "framework/LxApp.h"
#include <commctrl.h>

// ---------------------------------------------------------------------------------------
// Numbers of the bar and of the status texts

int ProgressPosition(int64_t done, int64_t total)
{
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return 200;
    // done < total here; the product can pass 64 bits only for totals beyond 4.6e16.
    return (int)((unsigned __int128)done * 200 / (uint64_t)total);
}

int FilesPercentDone(int64_t index, int64_t files)
{
    return files > 0 ? (int)(index * 100 / files) : 0;
}

int ArchivePercentDone(int64_t memberIndex, int64_t members, int64_t archiveNumber, int64_t archives)
{
    if (archives <= 0) return 0;
    const int64_t inArchive = members > 0 ? memberIndex * 100 / members : 0;
    return (int)(inArchive / archives + (archiveNumber * 100 - 100) / archives);
}

void FillProgressPlaceholders(CString& text, int64_t numFiles, int percentDone)
{
    CString number;
    number.Format(L"%lld", (long long)numFiles);
    text.Replace(L"<NUMFILES>", number);
    number.Format(L"%d", percentDone);
    text.Replace(L"<PCTDONE>", number);
}

CString FormatProgressStatus(UINT stringId, int64_t numFiles, int percentDone)
{
    CString text;
    text.LoadString(stringId);
    FillProgressPlaceholders(text, numFiles, percentDone);
    return text;
}

// ---------------------------------------------------------------------------------------
// CProgressDlg

CProgressDlg::CProgressDlg() : CKSDialog(IDD_PROGRESS) {}

CProgressDlg::CProgressDlg(CProgressDlg** pOwnerSlot, int64_t total, int* pAbort, UINT textId, CWnd* parent)
    : CKSDialog(IDD_PROGRESS, parent), m_nTotal(total), m_pAbort(pAbort), m_pParent(parent), m_bOnHeap(true)
{
    if (textId) m_strText.LoadString(textId);
    // The modeless creation keeps the template's font.
    Create(IDD_PROGRESS, parent);
    m_ppOwnerSlot = pOwnerSlot;
    // Without a window nothing could enable the parent again: it stays as it is.
    if (m_hWnd && parent && parent->m_hWnd && ::IsWindowEnabled(parent->m_hWnd)) {
        m_hWndParent = parent->m_hWnd;
        ::EnableWindow(m_hWndParent, FALSE);
        m_bParentDisabled = true;
    }
}

CProgressDlg::CProgressDlg(CWalkProgress** pWalkSlot, int64_t total, int* pAbort, UINT textId, CWnd* parent)
    : CProgressDlg(static_cast<CProgressDlg**>(nullptr), total, pAbort, textId, parent)
{
    m_ppWalkSlot = pWalkSlot;
}

CProgressDlg::~CProgressDlg() = default;

void CProgressDlg::ShowWalkFolder(const CString& folder)
{
    m_strText = folder;
    UpdateData(FALSE);
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CKSDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PROGRESS_TEXT, m_strText);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDataExchange bind(this, FALSE);
    DDX_Control(&bind, IDC_PROGRESS_TEXT, m_stText);
    DDX_Control(&bind, IDC_PROGRESS_BAR, m_ctlProgress);
    CKSDialog::OnInitDialog();
    RestorePlacement();
    m_ctlProgress.SendMessage(PBM_SETRANGE32, 0, 200);
    if (!m_pAbort) EnableDlgItem(IDCANCEL, false);
    return TRUE;
}

void CProgressDlg::Advance(int64_t amount)
{
    m_nDone += amount;
    const int position = ProgressPosition(m_nDone, m_nTotal);
    // The bar is told only when it moves: a run advances it for every buffer.
    if (position != m_nPosition && m_ctlProgress.m_hWnd) m_ctlProgress.SendMessage(PBM_SETPOS, (WPARAM)position);
    m_nPosition = position;
    // May end with this object deleted (Cancel): nothing of it is touched afterwards.
    PumpMessages();
}

void CProgressDlg::RestorePlacement()
{
    if (!m_hWnd) return;
    RECT rc = {0, 0, 0, 0};
    CWinApp* app = LxGetApp();
    if (!m_strSection.IsEmpty() && app) {
        rc.top = (int)app->GetProfileInt(m_strSection, L"top", 0);
        rc.left = (int)app->GetProfileInt(m_strSection, L"left", 0);
        rc.right = (int)app->GetProfileInt(m_strSection, L"right", 0);
        rc.bottom = (int)app->GetProfileInt(m_strSection, L"bottom", 0);
    }
    if (!::IsRectEmpty(&rc)) {
        // A rectangle of another screen setup could put the window where nobody sees it.
        RECT desktop;
        ::GetWindowRect(::GetDesktopWindow(), &desktop);
        if (rc.top < 0 || rc.left < 0 || rc.right > desktop.right || rc.bottom > desktop.bottom)
            ::SetRectEmpty(&rc);
    }
    if (::IsRectEmpty(&rc))
        CenterWindow();
    else
        ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void CProgressDlg::EnableParent()
{
    if (m_bParentDisabled && ::IsWindow(m_hWndParent)) ::EnableWindow(m_hWndParent, TRUE);
    m_bParentDisabled = false;
}

BOOL CProgressDlg::DestroyWindow()
{
    EnableParent();
    m_pAbort = nullptr;
    if (m_hWnd) return ::DestroyWindow(m_hWnd);
    // No window was made: the object still ends as the owner expects.
    PostNcDestroy();
    return TRUE;
}

void CProgressDlg::OnCancel()
{
    // Without a stop flag the run cannot be stopped, so the window cannot be closed.
    if (!m_pAbort) return;
    EnableParent();
    ::DestroyWindow(m_hWnd);
}

BOOL CProgressDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_CLOSE:
        OnCancel();
        result = 0;
        return TRUE;
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return CKSDialog::OnMessage(msg, wParam, lParam, result);
    }
}

void CProgressDlg::OnDestroy()
{
    CWinApp* app = LxGetApp();
    if (!m_strSection.IsEmpty() && app && m_hWnd && !::IsIconic(m_hWnd)) {
        RECT rc;
        ::GetWindowRect(m_hWnd, &rc);
        app->WriteProfileInt(m_strSection, L"top", rc.top);
        app->WriteProfileInt(m_strSection, L"left", rc.left);
        app->WriteProfileInt(m_strSection, L"right", rc.right);
        app->WriteProfileInt(m_strSection, L"bottom", rc.bottom);
    }
    // Also when the window goes another way (its owner destroyed): the parent must not
    // stay disabled.
    EnableParent();
}

void CProgressDlg::PostNcDestroy()
{
    if (m_pAbort) *m_pAbort = 1;
    if (m_ppOwnerSlot) *m_ppOwnerSlot = nullptr;
    if (m_ppWalkSlot) *m_ppWalkSlot = nullptr;
    m_pAbort = nullptr;
    m_ppOwnerSlot = nullptr;
    m_ppWalkSlot = nullptr;
    if (m_bOnHeap) delete this;
}
