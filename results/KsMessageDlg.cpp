/*
 * Shows one question and turns the pressed button into DoModal's result. The text goes into the
 * template's control during the data exchange, and OnCommand ends the dialog for the Yes and No
 * answers, leaving Cancel to the base class.
 */
#include "results/KsMessageDlg.h"
#include "framework/LxApp.h"

CKsMessageDlg::CKsMessageDlg(CWnd* parent) : CKSDialog(IDD_KS_MESSAGE, parent) {}

CKsMessageDlg::~CKsMessageDlg() = default;

void CKsMessageDlg::DoDataExchange(CDataExchange* pDX)
{
    CKSDialog::DoDataExchange(pDX);
    // Exchanging an empty string would wipe out the template's own text.
    if (!m_strMessage.IsEmpty()) DDX_Text(pDX, IDC_KS_MESSAGE_TEXT, m_strMessage);
}

BOOL CKsMessageDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();
    CenterWindow();
    HINSTANCE module = LxGetApp() && LxGetApp()->m_hInstance ? LxGetApp()->m_hInstance : ::GetModuleHandleW(nullptr);
    // Each size is loaded separately; LR_SHARED leaves the icons to the system, so they must not
    // be destroyed here.
    HICON largeIcon = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), LR_SHARED);
    HICON smallIcon = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                      ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    if (largeIcon) SendMessage(WM_SETICON, ICON_BIG, (LPARAM)largeIcon);
    if (smallIcon) SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)smallIcon);
    // Nonzero lets Windows set the initial focus.
    return 1;
}

BOOL CKsMessageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT code = HIWORD(wParam);
    // Other notification codes, such as focus changes, must not count as an answer.
    if (code == BN_CLICKED || code == 1 /* accelerator */) {
        switch (LOWORD(wParam)) {
        case IDYES: EndDialog(IDYES); return TRUE;
        case IDC_KS_MESSAGE_YES_TO_ALL: EndDialog(KS_YES_TO_ALL); return TRUE;
        case IDNO: EndDialog(IDNO); return TRUE;
        // Enter when no button is the default: the default answer, never "Yes to All"
        // (whose value IDOK has).
        case IDOK: EndDialog(IDYES); return TRUE;
        default: break;
        }
    }
    return CKSDialog::OnCommand(wParam, lParam);
}
