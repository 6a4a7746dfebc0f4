/*
 * Edits the general main-window settings and runs the browse and font dialogs that belong to them.
 * OnInitDialog prepares the combo and the spin range before the base class runs DoDataExchange.
 * The three browses write an accepted path to both the member and its control, while the context
 * font lives in its member alone and takes no part in the exchange. BinaryEditorStartPath is a
 * free function that works on its two strings only.
 */
#include "ui/OptPageGeneral.h"
#include "ui/OptSheet.h"
#include "ui/KSDialog.h"
#include "ui/KSFileDialog.h"
#include "ui/DirDlg.h"
#include "framework/LxApp.h"
#include "framework/LxDataExchange.h"
#include "framework/LxFontDialog.h"
#include "resource.h"
#include <cstring>

namespace {

const int kLeastLines = 5;
const int kMostLines = 50;

// Gives an empty string when Windows cannot supply the path.
CString ProgramFilePath()
{
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, (DWORD)(sizeof path / sizeof path[0]));
    return n ? CString(path) : CString();
}

bool EndsWithExe(const CString& name)
{
    return name.GetLength() >= 4 && name.Right(4).CompareNoCase(L".exe") == 0;
}

}  // namespace

// With the program at C:\App\main.exe, "hexedit /r" is cut at the blank to "hexedit" and becomes
// C:\App\hexedit.exe, while "hexedit" alone gives C:\App\main.exe.
CString BinaryEditorStartPath(const CString& command, const CString& programPath)
{
    CString start;
    if (command.Find(L'\\') >= 0) {
        start = command;
    } else {
        start = programPath;
        const int blank = command.Find(L' ');
        if (!command.IsEmpty() && blank >= 0) {
            CString name = command.Left(blank);
            if (!EndsWithExe(name)) name += L".exe";
            // If programPath has no backslash, ReverseFind gives -1, the folder part is empty and
            // the bare file name remains.
            start = programPath.Left(programPath.ReverseFind(L'\\') + 1) + name;
        }
    }
    // Trimmed first, since a leading blank would hide the opening quote from the next test.
    start.Trim(L' ');
    if (start.GetLength() >= 2 && start[0] == L'"') {
        // The search starts behind the opening quote. For "C:\Tools\hex.exe" /r with the quotes as
        // written, the text between them is kept and the argument falls away; without a closing
        // quote the text stays as it is.
        const int close = start.Find(L'"', 1);
        if (close > 0) start = start.Mid(1, close - 1);
    }
    return start;
}

CGenPropPage::CGenPropPage() : CPropertyPage(IDD_OPT_GENERAL)
{
    // LOGFONTW has no initial values of its own, so the font would hold garbage until one is
    // copied in or chosen.
    std::memset(&m_lfContextFont, 0, sizeof m_lfContextFont);
    m_nLinesToView = LxGetApp() ? (int)LxGetApp()->GetProfileInt(L"Options", L"Num Detail Entries", 5) : 5;
}

void CGenPropPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_OPTGEN_LINES_SPIN, m_spinLinesToView);
    DDX_Control(pDX, IDC_OPTGEN_FAVORITES_PATH, m_editFavoritesPath);
    DDX_Text(pDX, IDC_OPTGEN_LINES_TO_VIEW, m_nLinesToView);
    DDV_MinMaxInt(pDX, m_nLinesToView, kLeastLines, kMostLines);
    DDX_Text(pDX, IDC_OPTGEN_VIEWER, m_strViewer);
    DDX_Check(pDX, IDC_OPTGEN_CACHE_FILE_LIST, m_bCacheFileList);
    DDX_Text(pDX, IDC_OPTGEN_FAVORITES_PATH, m_strFavoritesPath);
    DDX_Text(pDX, IDC_OPTGEN_BINARY_EDITOR, m_strBinaryEditor);
    DDX_CBIndex(pDX, IDC_OPTGEN_DOUBLE_CLICK, m_nDoubleClickOption);
    DDX_Check(pDX, IDC_OPTGEN_SINGLE_INSTANCE, m_bSingleInstance);
}

BOOL CGenPropPage::OnInitDialog()
{
    // The items before the data exchange selects one of them.
    FillOptionsCombo(GetDlgItem(IDC_OPTGEN_DOUBLE_CLICK), IDS_OPT_DOUBLE_CLICK_ITEMS);
    ::SendDlgItemMessageW(m_hWnd, IDC_OPTGEN_LINES_SPIN, UDM_SETRANGE32, kLeastLines, kMostLines);
    CPropertyPage::OnInitDialog();
    // A page opened with an empty favourites path offers no way to enter one: the field and its
    // browse are both switched off.
    if (m_strFavoritesPath.IsEmpty()) {
        EnableDlgControl(GetDlgItem(IDC_OPTGEN_FAVORITES_PATH), FALSE);
        EnableDlgControl(GetDlgItem(IDC_OPTGEN_FAVORITES_BROWSE), FALSE);
    }
    return TRUE;
}

BOOL CGenPropPage::OnSetActive()
{
    NoteOptPageShown(this);
    return CPropertyPage::OnSetActive();
}

BOOL CGenPropPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_OPTGEN_VIEWER_BROWSE: OnBrowseViewer(); return TRUE;
        case IDC_OPTGEN_EDITOR_BROWSE: OnBrowseBinaryEditor(); return TRUE;
        case IDC_OPTGEN_FAVORITES_BROWSE: OnBrowseFavorites(); return TRUE;
        case IDC_OPTGEN_CONTEXT_FONT: OnContextFont(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CGenPropPage::OnBrowseViewer()
{
    CString filter;
    filter.LoadString(IDS_PROGRAMS_FILTER);
    CKSFileDialog dialog(TRUE, nullptr, m_strViewer, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, filter, this);
    if (dialog.DoModal() != IDOK) return;
    m_strViewer = dialog.GetPathName();
    // The control has to follow the member, because the next saving exchange reads the control and
    // would bring the old path back.
    SetDlgItemText(IDC_OPTGEN_VIEWER, m_strViewer);
}

void CGenPropPage::OnBrowseBinaryEditor()
{
    CString filter;
    filter.LoadString(IDS_PROGRAMS_FILTER);
    const CString start = BinaryEditorStartPath(m_strBinaryEditor, ProgramFilePath());
    CKSFileDialog dialog(TRUE, nullptr, start, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, filter, this);
    if (dialog.DoModal() != IDOK) return;
    // The chosen program alone: arguments of the former command belonged to another one.
    m_strBinaryEditor = dialog.GetPathName();
    SetDlgItemText(IDC_OPTGEN_BINARY_EDITOR, m_strBinaryEditor);
}

void CGenPropPage::OnBrowseFavorites()
{
    // Text typed since the last exchange is only in the control, so it is fetched before the
    // folder dialog starts from it.
    m_strFavoritesPath = GetDlgItemText(IDC_OPTGEN_FAVORITES_PATH);
    CDirDlg dialog(this);
    dialog.SetPathList(m_strFavoritesPath);
    if (dialog.DoModal() != IDOK) return;
    m_strFavoritesPath = dialog.GetPathList();
    SetDlgItemText(IDC_OPTGEN_FAVORITES_PATH, m_strFavoritesPath);
}

void CGenPropPage::OnContextFont()
{
    CFontDialog dialog(&m_lfContextFont, CF_SCREENFONTS | CF_NOSCRIPTSEL, m_hWnd);
    // No control of the page shows the font, so nothing has to be refreshed; a cancelled dialog
    // skips the assignment.
    if (dialog.DoModal() == IDOK) m_lfContextFont = dialog.GetLogFont();
}
