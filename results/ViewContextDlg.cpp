/*
 * Shows the lines around a search hit in a rich-edit control, moves by page or by hit, and writes
 * edits back to the file. A move picks a hit or a range of lines, a scan turns the lines into byte
 * offsets, and ShowPage reads those bytes into the control. Offsets such as m_nStart, m_nEnd and
 * m_nHitPos leave out the byte order mark, so a seek into the file adds m_nBomSize. Two checksums
 * guard saving: one of the control's text tells whether the user edited it, one of the file's
 * bytes whether the disk still matches. Saving must come before a move, since it shifts m_nEnd.
 */
#include "results/ViewContextDlg.h"
#include "results/ResultsGlobals.h"
#include "results/SearchListBox.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/Crc32.h"
#include "files/DownLoadFile.h"
#include "files/FileData.h"
#include "files/FolderUtils.h"
#include "framework/LxApp.h"
#include "framework/LxFile.h"
#include "framework/LxMessageBox.h"
#include "resource.h"
#include <algorithm>
#include <memory>

namespace {

const wchar_t kOptionsSection[] = L"Options";
const wchar_t kPositionEntry[] = L"View Context Position";
// Nobody is locked out while the dialog reads, so the file can change under it;
// WindowUnchangedOnDisk looks for that before a write. Binary mode keeps offsets equal to the
// bytes on disk.
const unsigned int kOpenForReading = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
// WriteWindowBack asks before writing to a file with one of these attributes, clears them for the
// write and puts the old set back afterwards.
const DWORD kProtectedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// "l,t,r,b": four decimal numbers, each separator one character of any kind.
bool ParsePosition(const CString& text, RECT& rect)
{
    const wchar_t* p = text;
    long values[4];
    for (int i = 0; i < 4; ++i) {
        wchar_t* end = nullptr;
        values[i] = wcstol(p, &end, 10);
        // wcstol leaves end at p when it finds no number, so an empty or broken entry fails here.
        // Text after the fourth number is ignored.
        if (end == p) return false;
        p = end;
        if (i < 3) {
            if (!*p) return false;
            ++p;
        }
    }
    // The caller's rectangle is touched only once four numbers have been read.
    rect = RECT{(LONG)values[0], (LONG)values[1], (LONG)values[2], (LONG)values[3]};
    return true;
}

// The length of the bytes without a UTF-8 sequence that the end cuts short.
unsigned int CompleteUtf8Length(const unsigned char* data, unsigned int length)
{
    // Steps back over at most three continuation bytes to the last lead byte, then checks whether
    // its sequence fits. For 61 E2 82 the length is 3 and lead stops at 2; E2 needs 3 bytes, 1 + 3
    // is more than 3, so the result is 1. With AC added the length is 4, the sequence fits and 4
    // is returned.
    unsigned int lead = length;
    while (lead > 0 && length - lead < 3 && (data[lead - 1] & 0xC0) == 0x80) --lead;
    // Continuation bytes with no lead byte before them are no cut sequence, so nothing is taken
    // off.
    if (lead == 0) return length;
    const unsigned char first = data[lead - 1];
    const unsigned int need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return lead - 1 + need > length ? lead - 1 : length;
}

// Starts from 0, as ShowPage and WindowUnchangedOnDisk do, so that sums made in different places
// can be compared.
uint32_t CrcOf(const CByteString& bytes)
{
    return Crc32Update(0, bytes.GetData(), (size_t)bytes.GetLength());
}

// Copies count bytes (all that are left when negative) from one file to the other in
// blocks of the window's size.
void CopyBytes(CFile& from, CFile& to, int64_t count, std::vector<unsigned char>& buffer)
{
    // A count of 0 copies nothing. A negative count is never changed, so that loop ends only when
    // a read returns no bytes.
    while (count != 0) {
        const unsigned int want =
            count < 0 ? (unsigned int)buffer.size() : (unsigned int)std::min<int64_t>(count, (int64_t)buffer.size());
        const unsigned int got = from.Read(buffer.data(), want);
        if (got == 0) {
            // A file shorter than the window says: it changed under the dialog.
            if (count > 0) CFileException::Throw(CFileException::endOfFile, -1, from.GetFilePath());
            return;
        }
        to.Write(buffer.data(), got);
        if (count > 0) count -= got;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// CEditContext

void CEditContext::GetTextBytes(CByteString& out) const
{
    // Uses the encoding ShowPage handed to the control, so the bytes can be compared with m_nCrc
    // and written into the file without another conversion.
    WideToNarrow(GetTextW(), out, m_nTextEncoding);
}

// Puts the marker window just right of the control, level with the character at position; a
// negative position hides it. The position is remembered because the marker is a separate window
// that does not move when the text scrolls or the dialog is resized, so both cases call this
// again.
void CEditContext::PlaceMarker(int position)
{
    if (!m_hMarker) return;
    if (position < 0) {
        m_nMarkerPos = -1;
        ::ShowWindow(m_hMarker, SW_HIDE);
        return;
    }
    m_nMarkerPos = position;
    // PosFromChar answers in the control's client coordinates, while the marker is placed in those
    // of the dialog. That is why the control's rectangle is mapped to the parent and at.y added to
    // its top.
    const POINT at = PosFromChar(position);
    RECT control;
    ::GetWindowRect(m_hWnd, &control);
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), (POINT*)&control, 2);
    ::SetWindowPos(m_hMarker, nullptr, control.right + 1, control.top + at.y + 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Returns TRUE when the key is used up, and WindowProc then keeps it from the base class. The
// paging keys become the dialog's own commands, so keyboard and buttons run the same code: Page Up
// and Page Down turn the page, with Ctrl they go to the previous or next hit.
BOOL CEditContext::OnKey(UINT key)
{
    const bool control = IsKeyDown(VK_CONTROL);
    HWND dialog = ::GetParent(m_hWnd);
    switch (key) {
    case VK_TAB:
        if (control) return FALSE;
        // TRUE lets the user undo the tab. WM_CHAR drops the character that follows the key press,
        // or the tab would go in twice.
        ReplaceSel(L"\t", TRUE);
        return TRUE;
    case VK_PRIOR:
        ::SendMessageW(dialog, WM_COMMAND, control ? IDC_CONTEXT_PREV_HIT : IDC_CONTEXT_PAGE_UP, 0);
        return TRUE;
    case VK_NEXT:
        ::SendMessageW(dialog, WM_COMMAND, control ? IDC_CONTEXT_NEXT_HIT : IDC_CONTEXT_PAGE_DOWN, 0);
        return TRUE;
    case 'F':
        if (!control) return FALSE;
        OnEditFindReplace(TRUE);
        return TRUE;
    case VK_F3:
        OnFindNext();
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CEditContext::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        // Tab and Return belong to the text, Esc still closes the dialog.
        LRESULT code = CCompCtrl::WindowProc(msg, wParam, lParam) | DLGC_WANTTAB;
        const MSG* message = (const MSG*)lParam;
        // lParam carries the message being asked about and is null for a general query. Without
        // this flag the dialog manager would take Return for the default button.
        if (message && message->message == WM_KEYDOWN && message->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN:
        if (OnKey((UINT)wParam)) return 0;
        break;
    case WM_CHAR:
        // The tab was put in on the key press; Ctrl+F's character is no text.
        if (wParam == L'\t' || wParam == 6) return 0;
        break;
    case WM_SETFOCUS: {
        // The base class goes first, so the selection it leaves on getting the focus is replaced
        // by the hit that ShowPage stored. The stored range is then cleared, and later focus
        // changes leave the user's own selection alone.
        const LRESULT result = CCompCtrl::WindowProc(msg, wParam, lParam);
        if (m_Selection.cpMax != m_Selection.cpMin) {
            SetSel(m_Selection.cpMin, m_Selection.cpMax);
            PlaceMarker(m_Selection.cpMin);
            m_Selection = CHARRANGE{0, 0};
        }
        return result;
    }
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
        const LRESULT result = CCompCtrl::WindowProc(msg, wParam, lParam);
        // The base class has scrolled by now, so the remembered character has a new place on the
        // screen.
        if (m_nMarkerPos >= 0) PlaceMarker(m_nMarkerPos);
        return result;
    }
    default:
        break;
    }
    return CCompCtrl::WindowProc(msg, wParam, lParam);
}

// Lets Page Up and Page Down turn the page while a button has the focus, through the same commands
// as the text control.
LRESULT CPageKeyButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && (wParam == VK_PRIOR || wParam == VK_NEXT)) {
        ::SendMessageW(::GetParent(m_hWnd), WM_COMMAND,
                       wParam == VK_PRIOR ? IDC_CONTEXT_PAGE_UP : IDC_CONTEXT_PAGE_DOWN, 0);
        return 0;
    }
    return CCtrlWnd::WindowProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// CFileEdDlg: construction and the dialog

CFileEdDlg::CFileEdDlg(const CString& path, const CHitInfo& hit, CWnd* parent, int allowSave)
    : CKSDialog(IDD_VIEW_CONTEXT, parent), m_bAllowSave(allowSave)
{
    // The hit has to be taken first, because ComputeLineWindow works from m_nHitLine.
    TakeHit(path, hit);
    ComputeLineWindow();
    CWinApp* app = LxGetApp();
    const CString position = app ? app->GetProfileString(kOptionsSection, kPositionEntry, L"") : CString();
    // An all-zero rectangle stands for no saved position; OnInitDialog then centers the dialog.
    if (position.IsEmpty() || !ParsePosition(position, m_rcPosition)) m_rcPosition = RECT{0, 0, 0, 0};
}

CFileEdDlg::~CFileEdDlg() = default;

// The rich-edit window class must be registered before the dialog template that uses it is
// created.
int CFileEdDlg::DoModal()
{
    InitRichEditLibrary();
    return CKSDialog::DoModal();
}

// Sets up a new hit and forgets what was worked out for the old one. The line window is not set
// here, so ComputeLineWindow has to follow before LoadWindow runs.
void CFileEdDlg::TakeHit(const CString& path, const CHitInfo& hit)
{
    m_strPath = path;
    m_nHitLine = hit.m_nLineNumber;
    m_nHitColumn = hit.m_nColumn < 0 ? 0 : hit.m_nColumn;
    m_nFoundBytes = hit.m_FoundBytes.GetLength();
    m_nTextEncoding = hit.m_nTextEncoding;
    // Encoding 3 is the one with two-byte units. Each scan counts in units of this size and
    // multiplies by it to get bytes.
    m_nCharSize = m_nTextEncoding == 3 ? 2 : 1;
    m_nStart = 0;
    m_nEnd = 0;
    // -1 means the hit has not been located yet. LoadWindow fills it in once and paging keeps it,
    // so the hit is marked again when its page comes back.
    m_nHitPos = -1;
    // -1 means the mark has not been read yet; 0 means the file was looked at and has none.
    m_nBomSize = -1;
    m_nColumnChars = 0;
    m_nFoundChars = 0;
}

int CFileEdDlg::LinesPerWindow() const
{
    const int n = g_NumDetailEntries > 0 ? g_NumDetailEntries : 0;
    return 2 * n + 1;
}

void CFileEdDlg::ComputeLineWindow()
{
    const int n = g_NumDetailEntries > 0 ? g_NumDetailEntries : 0;
    m_nFirstLine = std::max<int64_t>(1, m_nHitLine - n);
    m_nLastLine = m_nFirstLine + 2 * n;
    m_bAtEnd = 0;
}

// Looks up both neighbours of the hit in advance: the buttons are enabled from them and StepHit
// starts from them. -1 means there is no hit that way.
void CFileEdDlg::AttachList(int index, CSearchListBox* list)
{
    m_pList = list;
    m_nCurHit = index;
    m_nNextHit = list ? list->FindNextHitLine(index) : -1;
    m_nPrevHit = list ? list->FindPrevHitLine(index) : -1;
}

void CFileEdDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_CONTEXT_TEXT, m_Text);
    DDX_Control(pDX, IDC_CONTEXT_LABEL, m_Label);
    DDX_Control(pDX, IDC_CONTEXT_PREV_HIT, m_PrevHitButton);
    DDX_Control(pDX, IDC_CONTEXT_NEXT_HIT, m_NextHitButton);
    DDX_Control(pDX, IDOK, m_SaveButton);
    DDX_Control(pDX, IDCANCEL, m_CancelButton);
    DDX_Control(pDX, IDC_CONTEXT_PAGE_UP, m_PageUpButton);
    DDX_Control(pDX, IDC_CONTEXT_PAGE_DOWN, m_PageDownButton);
    DDX_Control(pDX, ID_HELP, m_HelpButton);
    DDX_Control(pDX, IDC_CONTEXT_MARKER, m_Marker);
}

BOOL CFileEdDlg::OnInitDialog()
{
    CKSDialog::OnInitDialog();
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    HICON icon = ::LoadIconW(module, MAKEINTRESOURCEW(IDR_MAINFRAME));
    if (icon) {
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)icon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon);
    }
    if (m_rcPosition.left || m_rcPosition.top || m_rcPosition.right || m_rcPosition.bottom)
        ::MoveWindow(m_hWnd, m_rcPosition.left, m_rcPosition.top, m_rcPosition.right - m_rcPosition.left,
                     m_rcPosition.bottom - m_rcPosition.top, FALSE);
    else
        CenterWindow();
    // OnOK checks the flag as well, so the command does nothing even when it arrives without the
    // button.
    if (!m_bAllowSave) EnableDlgControl(m_SaveButton.m_hWnd, FALSE);

    m_Text.m_hMarker = m_Marker.m_hWnd;
    m_Text.LimitText(0x7FFFFFFD);
    if (m_Font.CreateFontIndirect(g_ContextFont)) {
        SendMessage(WM_SETFONT, (WPARAM)m_Font.GetSafeHandle(), FALSE);
        m_Text.SendMessage(WM_SETFONT, (WPARAM)m_Font.GetSafeHandle(), TRUE);
    }

    // Tab stops every so many average characters of the control's own device context.
    int width = 0;
    if (HDC dc = ::GetDC(m_Text.m_hWnd)) {
        TEXTMETRICW tm;
        if (::GetTextMetricsW(dc, &tm))
            width = ::MulDiv(tm.tmAveCharWidth, 1440, ::GetDeviceCaps(dc, LOGPIXELSX)) * g_TabsToSpaces;
        ::ReleaseDC(m_Text.m_hWnd, dc);
    }
    m_TabStops.cbSize = sizeof m_TabStops;
    m_TabStops.dwMask = PFM_TABSTOPS;
    m_TabStops.cTabCount = MAX_TAB_STOPS;
    // Stops are in twips, 1440 to the inch. A character 8 pixels wide at 96 pixels per inch is 120
    // twips; with g_TabsToSpaces at 4 the stops lie at 480, 960, 1440 and so on.
    for (int k = 0; k < MAX_TAB_STOPS; ++k) m_TabStops.rgxTabs[k] = (k + 1) * width;
    if (width > 0) m_Text.SetParaFormat(m_TabStops);

    // A start of 0 makes LoadWindow count lines from the top of the file, the only place where a
    // line number is known without an offset.
    m_nStart = 0;
    m_nHitPos = -1;
    LoadWindow();
    LayoutControls();

    HICON previous = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDI_CONTEXT_PREV_HIT), IMAGE_ICON, 16, 16, 0);
    HICON next = (HICON)::LoadImageW(module, MAKEINTRESOURCEW(IDI_CONTEXT_NEXT_HIT), IMAGE_ICON, 16, 16, 0);
    m_PrevHitButton.SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)previous);
    m_NextHitButton.SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)next);
    EnableHitButtons();
    // Gaining the focus makes the text control select the hit again and place its marker, now that
    // the controls have their final places.
    m_Text.SetFocus();
    // FALSE tells the dialog manager that the focus has been set and must stay where it is.
    return FALSE;
}

void CFileEdDlg::EnableHitButtons()
{
    EnableDlgControl(m_PrevHitButton.m_hWnd, m_nPrevHit != -1);
    EnableDlgControl(m_NextHitButton.m_hWnd, m_nNextHit != -1);
}

// Both the buttons and the keys forwarded by the text control and the page buttons arrive here.
BOOL CFileEdDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CONTEXT_PAGE_UP: PageUp(); return TRUE;
    case IDC_CONTEXT_PAGE_DOWN: PageDown(); return TRUE;
    case IDC_CONTEXT_PREV_HIT: PrevHit(); return TRUE;
    case IDC_CONTEXT_NEXT_HIT: NextHit(); return TRUE;
    default: break;
    }
    return CKSDialog::OnCommand(wParam, lParam);
}

BOOL CFileEdDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_GETMINMAXINFO: {
        MINMAXINFO* info = (MINMAXINFO*)lParam;
        info->ptMinTrackSize.x = 550;
        info->ptMinTrackSize.y = 400;
        result = 0;
        return TRUE;
    }
    case WM_SIZE:
        // Size messages can come before DoDataExchange has attached the controls, when there is
        // nothing to lay out yet.
        if (m_Text.m_hWnd) {
            LayoutControls();
            if (m_Text.m_nMarkerPos >= 0) m_Text.PlaceMarker(m_Text.m_nMarkerPos);
        }
        result = 0;
        return TRUE;
    case WM_CLOSE:
        OnCancel();
        result = 0;
        return TRUE;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            OnCancel();
            result = 0;
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CKSDialog::OnMessage(msg, wParam, lParam, result);
}

// Save writes the window back at once when it was changed (the user asked for it) and
// closes the dialog; a failed write keeps it open with the edits.
void CFileEdDlg::OnOK()
{
    // m_bBusy keeps a second save or move from starting while one is under way, for instance
    // through messages that a message box dispatches.
    if (!m_bAllowSave || m_bBusy) return;
    CByteString text;
    m_Text.GetTextBytes(text);
    if (CrcOf(text) != m_nCrc) {
        m_bBusy = 1;
        const BOOL written = SaveIfChanged(FALSE);
        m_bBusy = 0;
        if (!written) return;
    }
    SavePosition();
    EndDialog(IDOK);
}

// Closes without comparing or writing the text; edits not yet saved are dropped. The dialog's
// position is still kept.
void CFileEdDlg::OnCancel()
{
    SavePosition();
    EndDialog(IDCANCEL);
}

void CFileEdDlg::SavePosition()
{
    // A minimized or maximized window would give a rectangle of no use as a normal position, so
    // the last good one stays stored.
    if (!m_hWnd || ::IsIconic(m_hWnd) || ::IsZoomed(m_hWnd)) return;
    RECT rect;
    if (!::GetWindowRect(m_hWnd, &rect)) return;
    CString text;
    text.Format(L"%d,%d,%d,%d", (int)rect.left, (int)rect.top, (int)rect.right, (int)rect.bottom);
    if (CWinApp* app = LxGetApp()) app->WriteProfileString(kOptionsSection, kPositionEntry, text);
}

// Places the controls from their current sizes, so it can run after each resize. The order
// matters: the text's new right edge places the next-hit button, that button places the
// previous-hit button, and the label gets the width that is left.
void CFileEdDlg::LayoutControls()
{
    if (!m_Text.m_hWnd) return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const auto rectOf = [this](HWND control) {
        RECT r;
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&r, 2);
        return r;
    };
    const RECT save = rectOf(m_SaveButton.m_hWnd);
    const int buttonWidth = save.right - save.left;
    const int buttonHeight = save.bottom - save.top;
    const int clientWidth = client.right - client.left;
    // Five buttons leave six gaps. A client width of 550 with buttons 80 wide gives (550 - 400) /
    // 6 = 25; when the buttons fill the row the gap stays at 3.
    const int gap = std::max(3, (clientWidth - 5 * buttonWidth) / 6);
    const int buttonBottom = client.bottom - buttonHeight / 3;
    HWND row[] = {m_SaveButton.m_hWnd, m_CancelButton.m_hWnd, m_PageUpButton.m_hWnd, m_PageDownButton.m_hWnd,
                  m_HelpButton.m_hWnd};
    int x = gap;
    for (HWND button : row) {
        const RECT r = rectOf(button);
        const int width = r.right - r.left, height = r.bottom - r.top;
        ::SetWindowPos(button, nullptr, x, buttonBottom - height, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += width + gap;
    }

    RECT text = rectOf(m_Text.m_hWnd);
    // The right margin equals the left one: with the text at 10 in a client 550 wide, its right
    // edge goes to 540.
    text.right = client.right - text.left;
    text.bottom = client.bottom - 2 * buttonHeight;
    ::SetWindowPos(m_Text.m_hWnd, nullptr, text.left, text.top, std::max(0L, text.right - text.left),
                   std::max(0L, text.bottom - text.top), SWP_NOZORDER | SWP_NOACTIVATE);

    const RECT next = rectOf(m_NextHitButton.m_hWnd);
    const int hitWidth = next.right - next.left;
    const int nextLeft = text.right - hitWidth;
    ::SetWindowPos(m_NextHitButton.m_hWnd, nullptr, nextLeft, next.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT prev = rectOf(m_PrevHitButton.m_hWnd);
    const int prevLeft = nextLeft - hitWidth / 2 - (prev.right - prev.left);
    ::SetWindowPos(m_PrevHitButton.m_hWnd, nullptr, prevLeft, prev.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT label = rectOf(m_Label.m_hWnd);
    const int labelRight = prevLeft - hitWidth;
    ::SetWindowPos(m_Label.m_hWnd, nullptr, 0, 0, std::max(0L, (LONG)labelRight - label.left),
                   label.bottom - label.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------------------------------
// Reading the window

int CFileEdDlg::ReadBom(CFile& file)
{
    unsigned char mark[4] = {0, 0, 0, 0};
    file.SeekToBegin();
    const unsigned int got = file.Read(mark, 4);
    // The result is the mark's size in bytes, not its kind. The read moves the file position, so
    // callers seek before they read on.
    if (got >= 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF))) return 2;
    if (got >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return 3;
    return 0;
}

// The index counts units, not bytes. Two-byte units are put together low byte first, so 0D 00
// gives 13, which can be compared with '\r' directly.
unsigned int CFileEdDlg::UnitAt(const unsigned char* data, unsigned int index) const
{
    return m_nCharSize == 2 ? (unsigned int)(data[2 * index] | (data[2 * index + 1] << 8)) : data[index];
}

// Takes the file's line break from the first CR and the first LF in the block. "a\r\nb" has them
// at 1 and 2, next to each other, and counts as CR LF; "a\rb" counts as CR; a block with neither
// counts as LF. m_chBreak is the unit that ends a line in the scans, m_LineBreak the bytes written
// for a break.
void CFileEdDlg::DecideLineBreak(const unsigned char* data, unsigned int length)
{
    const unsigned int units = length / m_nCharSize;
    int firstCr = -1, firstLf = -1;
    for (unsigned int i = 0; i < units && (firstCr < 0 || firstLf < 0); ++i) {
        const unsigned int unit = UnitAt(data, i);
        if (unit == '\r' && firstCr < 0) firstCr = (int)i;
        if (unit == '\n' && firstLf < 0) firstLf = (int)i;
    }
    const char* breakText;
    if (firstCr >= 0) {
        if (firstLf == firstCr + 1) {
            breakText = "\r\n";
            m_chBreak = '\n';
        } else {
            breakText = "\r";
            m_chBreak = '\r';
        }
    } else {
        breakText = "\n";
        m_chBreak = '\n';
    }
    m_LineBreak.Empty();
    for (const char* p = breakText; *p; ++p) {
        m_LineBreak.AppendByte(*p);
        // In a two-byte encoding CR LF is four bytes, so code that tests for it compares the
        // length with twice the unit size.
        if (m_nCharSize == 2) m_LineBreak.AppendByte('\0');
    }
}

BOOL CFileEdDlg::LoadWindow()
{
    BOOL loaded = FALSE;
    try {
        CFile file(RunFileOpenName(m_strPath), kOpenForReading);
        if (m_nBomSize < 0) m_nBomSize = ReadBom(file);
        const int cs = m_nCharSize;
        const int64_t fileLength = (int64_t)file.GetLength();
        int64_t line = m_nStart != 0 ? m_nFirstLine : 1;
        int64_t pos = m_nStart;
        bool breakKnown = false;
        m_Buffer.assign(kBlockSize + 2, 0);
        unsigned char* data = m_Buffer.data();
        for (bool done = false; !done;) {
            file.Seek(m_nBomSize + pos, CFile::begin);
            const unsigned int n = file.Read(data, kBlockSize);
            if (!breakKnown) {
                DecideLineBreak(data, n);
                breakKnown = true;
            }
            const bool isCrlf = m_LineBreak.GetLength() == 2 * cs;
            const unsigned int units = n / cs;
            // A short read marks the end of the file. A file that fills its last block exactly
            // takes one more read, which returns 0 bytes and ends the scan.
            const bool lastBlock = n < kBlockSize;
            unsigned int lineStart = 0;
            for (;;) {
                // May run again for the same line after a block is read anew from that line; pos
                // and lineStart then add up to the same offset.
                if (line == m_nFirstLine) m_nStart = pos + (int64_t)lineStart * cs;
                unsigned int j = lineStart;
                for (; j < units; ++j) {
                    const unsigned int unit = UnitAt(data, j);
                    if (unit == (unsigned int)m_chBreak) break;
                    // In a CR LF file a CR on its own ends a line too; one at the block's
                    // end is decided with the next block.
                    if (isCrlf && unit == '\r') {
                        if (j + 1 < units) {
                            if (UnitAt(data, j + 1) != '\n') break;
                        } else if (lastBlock) {
                            break;
                        }
                    }
                }
                const bool ended = j < units;
                // Waits until the block holds the whole hit line, or as much of it as one block
                // can. A line cut off by the block's end is read again from its start first,
                // unless it already began the block.
                if (m_nHitPos == -1 && line == m_nHitLine && (ended || lastBlock || lineStart == 0)) {
                    const unsigned int lineByte = lineStart * cs;
                    const unsigned int lineBytes = (j - lineStart) * cs;
                    const unsigned char* lineData = data + lineByte;
                    CString decoded;
                    int64_t hitByte;
                    // The hit's column counts units. For one-byte units it is a byte offset, so
                    // the text before the hit is decoded to find how many characters the control
                    // has there: after a two-byte UTF-8 letter, byte column 2 is character column
                    // 1.
                    if (cs == 2) {
                        m_nColumnChars = (int)m_nHitColumn;
                        hitByte = m_nHitColumn * 2;
                    } else {
                        const unsigned int b = (unsigned int)std::min<int64_t>(m_nHitColumn, lineBytes);
                        NarrowToWide((const char*)lineData, (int)b, decoded, m_nTextEncoding);
                        m_nColumnChars = decoded.GetLength();
                        hitByte = m_nHitColumn;
                    }
                    // The match is decoded only as far as the block reaches, so the count never
                    // runs past the bytes that were read.
                    const int64_t available = (int64_t)n - lineByte - hitByte;
                    const int foundBytes = (int)std::max<int64_t>(0, std::min<int64_t>(m_nFoundBytes, available));
                    decoded.Empty();
                    if (foundBytes > 0)
                        NarrowToWide((const char*)lineData + hitByte, foundBytes, decoded, m_nTextEncoding);
                    m_nFoundChars = decoded.GetLength();
                    m_nHitPos = pos + lineByte + hitByte;
                }
                if (ended) {
                    if (line == m_nLastLine) {
                        m_nEnd = pos + (int64_t)j * cs;
                        // A last line whose break ends the file leaves nothing to page to.
                        m_bAtEnd = m_nBomSize + m_nEnd + cs >= fileLength ? 1 : 0;
                        done = true;
                        break;
                    }
                    ++line;
                    lineStart = j + 1;
                    if (lineStart >= units) {
                        if (lastBlock) {
                            // The file ends with the line break: the window ends there.
                            m_nEnd = pos + (int64_t)j * cs;
                            m_bAtEnd = 1;
                            done = true;
                        } else {
                            // The block ended exactly with a line, so the next one starts right
                            // behind it and nothing has to be read twice.
                            pos += (int64_t)units * cs;
                        }
                        break;
                    }
                    continue;
                }
                if (lastBlock) {
                    // No break ends this line, so m_nEnd names the file's last unit instead. The
                    // window's length is m_nEnd + cs - m_nStart either way, and an empty file
                    // comes out as 0.
                    m_nEnd = pos + (int64_t)units * cs - cs;
                    m_bAtEnd = 1;
                    done = true;
                } else if (lineStart == 0) {
                    // A line longer than a block: the window shows the block's part of it.
                    m_nEnd = pos + (int64_t)units * cs - cs;
                    m_bAtEnd = 0;
                    done = true;
                } else {
                    // The unfinished line is read again from its start, now at the front of the
                    // block. lineStart is above 0 here, so the scan always gets further.
                    pos += (int64_t)lineStart * cs;
                }
                break;
            }
        }
        ShowPage(file);
        file.Close();
        loaded = TRUE;
    } catch (const CFileException& error) {
        error.ReportError();
    }
    EnableDlgControl(m_PageDownButton.m_hWnd, !m_bAtEnd);
    return loaded;
}

// Reads the bytes between the offsets, fills the control, records both checksums and marks the hit
// if it lies in this window. The text is replaced only after the read has succeeded, so a read
// that fails leaves the old text on display.
void CFileEdDlg::ShowPage(CFile& file)
{
    m_Text.PlaceMarker(-1);
    const int cs = m_nCharSize;
    int64_t count = m_nEnd + cs - m_nStart;
    CString text;
    m_nShownBytes = 0;
    m_nFileCrc = 0;
    if (count > 0) {
        // Long lines can make a window larger than a block. The rest is left out of the display,
        // and WriteWindowBack copies it from the file unchanged.
        const bool cut = count > kBlockSize;
        if (cut) count = kBlockSize;
        if (m_Buffer.size() < kBlockSize + 2) m_Buffer.assign(kBlockSize + 2, 0);
        file.Seek(m_nBomSize + m_nStart, CFile::begin);
        unsigned int got = file.Read(m_Buffer.data(), (unsigned int)count);
        // Drops half a unit at the end of a file with an odd number of bytes.
        got -= got % cs;
        // A cut through a UTF-8 character would show its first bytes as a replacement
        // character and write that back over them: the cut goes before the character.
        if (cut && m_nTextEncoding == TE_UTF8) got = CompleteUtf8Length(m_Buffer.data(), got);
        // A window that ends at a lone CR of a CR LF file shows it without that CR; it is
        // still part of what the window is written back over.
        if (got >= (unsigned int)cs && m_LineBreak.GetLength() == 2 * cs && UnitAt(m_Buffer.data(), got / cs - 1) == '\r')
            got -= cs;
        // Counts only the bytes on display. Whatever was left off, a cut part or a dropped CR,
        // lies behind them and is copied from the file on saving.
        m_nShownBytes = got;
        // Checksum of the bytes as they are on disk, for WindowUnchangedOnDisk. m_nCrc below
        // covers the control's text instead; the two can differ for an untouched window.
        m_nFileCrc = Crc32Update(0, m_Buffer.data(), got);
        NarrowToWide((const char*)m_Buffer.data(), (int)got, text, m_nTextEncoding);
    }
    m_Text.m_nTextEncoding = m_nTextEncoding;
    m_Text.SetTextW(text);
    // cbSize stays 0 until OnInitDialog has worked out the stops. The format applies to the
    // selection, hence the selecting of the whole text around it.
    if (m_TabStops.cbSize) {
        m_Text.SetSel(0, -1);
        m_Text.SetParaFormat(m_TabStops);
        m_Text.SetSel(0, 0);
    }
    // The text read back from the control is the reference for changes: the control
    // may store line breaks otherwise than the file.
    CByteString shown;
    m_Text.GetTextBytes(shown);
    m_nCrc = CrcOf(shown);
    // Undo must not reach back beyond the page that was just loaded.
    m_Text.SendMessage(EM_SETMODIFY, FALSE);
    m_Text.SendMessage(EM_EMPTYUNDOBUFFER);

    // A window cut at the block size does not show a hit in the part it leaves out.
    const bool cut = m_nStart + m_nShownBytes < m_nEnd;
    if (m_nHitPos >= 0 && m_nHitPos >= m_nStart && m_nHitPos <= m_nEnd && m_nHitLine >= m_nFirstLine &&
        !(cut && m_nHitPos >= m_nStart + m_nShownBytes)) {
        const int lineIndex = std::max(0, m_Text.LineIndex((int)(m_nHitLine - m_nFirstLine)));
        const int start = lineIndex + m_nColumnChars;
        m_Text.m_Selection = CHARRANGE{start, start + m_nFoundChars};
        m_Text.SetSel(start, start + m_nFoundChars);
        // Selecting scrolls the hit just into view at the right edge; a hit far right is
        // shown with the forty characters before it instead.
        if (m_nHitColumn % 1024 > 80) ScrollToHitColumn(lineIndex);
        m_Text.PlaceMarker(start);
    } else {
        m_Text.m_Selection = CHARRANGE{0, 0};
        m_Text.SetSel(0, 0);
        m_Text.PlaceMarker(-1);
    }

    CString label;
    label.Format(L" (&lines %I64d-%I64d)", m_nFirstLine, m_nLastLine);
    // The label's own "&" marks its key; those of the path are shown as they are.
    CString shownPath(m_strPath);
    shownPath.Replace(L"&", L"&&");
    m_Label.SetWindowText(shownPath + label);
    EnableDlgControl(m_PageUpButton.m_hWnd, m_nFirstLine > 1);
}

// Finds the start of the previous page by counting breaks backward from its end. PageUp has
// already set m_nEnd to the break of the page's last line, m_nStart to one block before the old
// start, and the two line numbers. It relies on m_chBreak from the last LoadWindow.
BOOL CFileEdDlg::FindWindowStartBackward()
{
    BOOL loaded = FALSE;
    try {
        CFile file(RunFileOpenName(m_strPath), kOpenForReading);
        if (m_nBomSize < 0) m_nBomSize = ReadBom(file);
        const int cs = m_nCharSize;
        const int64_t blockStart = m_nStart;
        // Stops short of m_nEnd, so the break that ends the last line is not counted.
        const unsigned int length = (unsigned int)std::min<int64_t>(std::max<int64_t>(0, m_nEnd - blockStart), kBlockSize);
        m_Buffer.assign(kBlockSize + 2, 0);
        file.Seek(m_nBomSize + blockStart, CFile::begin);
        const unsigned int got = file.Read(m_Buffer.data(), length);
        const unsigned int units = got / cs;
        // The window's lines end at the break before the old first line; the break
        // before the new first line is the window's line count-th one back.
        const int64_t wanted = m_nLastLine - m_nFirstLine + 1;
        int64_t seen = 0;
        int64_t newStart = -1;
        for (unsigned int i = units; i-- > 0;) {
            if (UnitAt(m_Buffer.data(), i) == (unsigned int)m_chBreak && ++seen == wanted) {
                newStart = blockStart + (int64_t)(i + 1) * cs;
                break;
            }
        }
        if (newStart < 0) {
            newStart = blockStart;
            // From the file's start there are fewer lines before the window than its
            // numbers said: the first line is the one the breaks count.
            if (blockStart == 0) m_nFirstLine = m_nLastLine - seen;
        }
        // Set before ShowPage, which reads from m_nStart.
        m_nStart = newStart;
        ShowPage(file);
        file.Close();
        loaded = TRUE;
    } catch (const CFileException& error) {
        error.ReportError();
    }
    EnableDlgControl(m_PageDownButton.m_hWnd, !m_bAtEnd);
    return loaded;
}

void CFileEdDlg::ScrollToHitColumn(int lineIndex)
{
    // The rich-edit control ignores the characters of EM_LINESCROLL: the distance is
    // measured in the text and scrolled to in pixels.
    const int lineLength = (int)m_Text.SendMessage(EM_LINELENGTH, (WPARAM)lineIndex);
    // Leaves forty characters visible before the hit: for column 200 the view starts at character
    // 160. Up to column 40 nothing needs scrolling.
    const int chars = (int)std::min<int64_t>(m_nColumnChars - 40, lineLength);
    if (chars <= 0) return;
    // Both positions include the current scroll, so their difference is the plain width of the
    // text between them.
    const int distance = m_Text.PosFromChar(lineIndex + chars).x - m_Text.PosFromChar(lineIndex).x;
    POINT position = {0, 0};
    // Read first so that the vertical position is set back unchanged.
    m_Text.SendMessage(EM_GETSCROLLPOS, 0, (LPARAM)&position);
    position.x = std::max(0, distance);
    m_Text.SendMessage(EM_SETSCROLLPOS, 0, (LPARAM)&position);
}

// ---------------------------------------------------------------------------------------
// Moves

struct CFileEdDlg::CWindowState {
    // What describes the window on display, kept while a move tries to load another one. A new
    // member that LoadWindow or TakeHit changes has to be added here and in both copy methods, or
    // a failed move would leave it out of step with the text. The hit indexes are not needed:
    // StepHit changes them only after a load has succeeded.
    CString path;
    int foundBytes, encoding, charSize, atEnd, bomSize, chBreak, columnChars, foundChars;
    int64_t hitLine, firstLine, lastLine, hitColumn, start, end, hitPos, shownBytes;
    CByteString lineBreak;
    uint32_t crc, fileCrc;
};

void CFileEdDlg::SaveWindowState(CWindowState& state) const
{
    state.path = m_strPath;
    state.hitLine = m_nHitLine;
    state.hitColumn = m_nHitColumn;
    state.foundBytes = m_nFoundBytes;
    state.encoding = m_nTextEncoding;
    state.charSize = m_nCharSize;
    state.firstLine = m_nFirstLine;
    state.lastLine = m_nLastLine;
    state.start = m_nStart;
    state.end = m_nEnd;
    state.atEnd = m_bAtEnd;
    state.hitPos = m_nHitPos;
    state.bomSize = m_nBomSize;
    state.lineBreak = m_LineBreak;
    state.chBreak = m_chBreak;
    state.columnChars = m_nColumnChars;
    state.foundChars = m_nFoundChars;
    state.crc = m_nCrc;
    state.shownBytes = m_nShownBytes;
    state.fileCrc = m_nFileCrc;
}

// Also resets the control's encoding and the paging buttons, which a failed load may already have
// changed for the new window.
void CFileEdDlg::RestoreWindowState(const CWindowState& state)
{
    m_strPath = state.path;
    m_nHitLine = state.hitLine;
    m_nHitColumn = state.hitColumn;
    m_nFoundBytes = state.foundBytes;
    m_nTextEncoding = state.encoding;
    m_nCharSize = state.charSize;
    m_nFirstLine = state.firstLine;
    m_nLastLine = state.lastLine;
    m_nStart = state.start;
    m_nEnd = state.end;
    m_bAtEnd = state.atEnd;
    m_nHitPos = state.hitPos;
    m_nBomSize = state.bomSize;
    m_LineBreak = state.lineBreak;
    m_chBreak = state.chBreak;
    m_nColumnChars = state.columnChars;
    m_nFoundChars = state.foundChars;
    m_nCrc = state.crc;
    m_nShownBytes = state.shownBytes;
    m_nFileCrc = state.fileCrc;
    m_Text.m_nTextEncoding = m_nTextEncoding;
    EnableDlgControl(m_PageUpButton.m_hWnd, m_nFirstLine > 1);
    EnableDlgControl(m_PageDownButton.m_hWnd, !m_bAtEnd);
}

void CFileEdDlg::PageDown()
{
    if (m_bBusy) return;
    m_bBusy = 1;
    // Has to run before the new start is worked out, because writing a longer or shorter text
    // moves m_nEnd. A No to the question does not stop the move.
    SaveIfChanged(TRUE);
    if (!m_bAtEnd) {
        CWindowState before;
        SaveWindowState(before);
        const int lines = LinesPerWindow();
        m_nFirstLine = m_nLastLine + 1;
        m_nLastLine += lines;
        m_nStart = m_nEnd + m_nCharSize;
        m_nEnd = 0;
        if (!LoadWindow()) RestoreWindowState(before);
    }
    m_bBusy = 0;
}

void CFileEdDlg::PageUp()
{
    if (m_bBusy) return;
    m_bBusy = 1;
    SaveIfChanged(TRUE);
    if (m_nFirstLine != 1) {
        CWindowState before;
        SaveWindowState(before);
        const int lines = LinesPerWindow();
        // The unit right before the old first line is the break that ends the page above.
        m_nEnd = m_nStart - m_nCharSize;
        m_nLastLine = m_nFirstLine - 1;
        m_bAtEnd = 0;
        m_nFirstLine -= lines;
        m_nStart = std::max<int64_t>(0, m_nStart - kBlockSize);
        BOOL loaded;
        if (m_nFirstLine > 1) {
            loaded = FindWindowStartBackward();
        } else {
            m_nFirstLine = 1;
            m_nLastLine = lines;
            m_nStart = 0;
            m_nEnd = 0;
            loaded = LoadWindow();
        }
        if (!loaded) RestoreWindowState(before);
    }
    m_bBusy = 0;
}

int CFileEdDlg::NextHit()
{
    return StepHit(1);
}

int CFileEdDlg::PrevHit()
{
    return StepHit(0);
}

// Shows the next or previous hit of the list, which may be in another file. Returns 1 only when
// the new window was loaded.
int CFileEdDlg::StepHit(int forward)
{
    if (m_bBusy) return 0;
    m_bBusy = 1;
    SaveIfChanged(TRUE);
    int moved = 0;
    if (m_pList) {
        // Goes in as the hit to show and comes back as the one beyond it, which becomes the new
        // neighbour below.
        int index = forward ? m_nNextHit : m_nPrevHit;
        CString path;
        CCachedHit record;
        const int found = forward ? m_pList->NextContextHit(&index, path, record)
                                  : m_pList->PrevContextHit(&index, path, record);
        if (found && record.m_Hits.GetSize() > 0) {
            CWindowState before;
            SaveWindowState(before);
            // The first hit of the record is the one shown. The state was saved just before, as
            // this call overwrites the path and the offsets.
            TakeHit(path, record.m_Hits[0]);
            ComputeLineWindow();
            if (LoadWindow()) {
                // The three indexes move along by one. With previous 4, current 7 and next 9, a
                // step forward that returns 12 gives 7, 9 and 12.
                if (forward) {
                    m_nPrevHit = m_nCurHit;
                    m_nCurHit = m_nNextHit;
                    m_nNextHit = index;
                } else {
                    m_nNextHit = m_nCurHit;
                    m_nCurHit = m_nPrevHit;
                    m_nPrevHit = index;
                }
                EnableHitButtons();
                moved = 1;
            } else {
                // The hit's file cannot be read: the window stays, and so do the steps.
                RestoreWindowState(before);
            }
        }
    }
    m_bBusy = 0;
    return moved;
}

// ---------------------------------------------------------------------------------------
// Writing the window back

BOOL CFileEdDlg::SaveIfChanged(BOOL ask)
{
    if (!m_Text.m_hWnd) return FALSE;
    CByteString text;
    m_Text.GetTextBytes(text);
    // With ask set, an unchanged text counts as success and a No returns FALSE without writing.
    // Without it the text is written with no comparison, which OnOK has already made.
    if (ask) {
        if (CrcOf(text) == m_nCrc) return TRUE;
        if (LxMessageBox(IDS_SAVE_CHANGES, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    }
    return WriteWindowBack(text);
}

// Reads the shown bytes again and compares their checksum with the one from loading or the last
// save. A change elsewhere that leaves these bytes at their offsets passes, and WriteWindowBack
// then carries it over. A read error is reported and counts as changed.
BOOL CFileEdDlg::WindowUnchangedOnDisk()
{
    bool same = false;
    try {
        CFile file(RunFileOpenName(m_strPath), kOpenForReading);
        if (ReadBom(file) == std::max(0, m_nBomSize)) {
            std::vector<unsigned char> buffer(kBlockSize);
            file.Seek(std::max(0, m_nBomSize) + m_nStart, CFile::begin);
            uint32_t crc = 0;
            int64_t left = m_nShownBytes;
            while (left > 0) {
                const unsigned int got =
                    file.Read(buffer.data(), (unsigned int)std::min<int64_t>(left, (int64_t)buffer.size()));
                if (got == 0) break;
                crc = Crc32Update(crc, buffer.data(), got);
                left -= got;
            }
            // Bytes still left mean that the file has become too short to hold the window.
            same = left == 0 && crc == m_nFileCrc;
        }
        file.Close();
    } catch (const CFileException& error) {
        error.ReportError();
        return FALSE;
    }
    if (!same) {
        // The window's offsets no longer say where its lines are: writing it would put
        // the edits in the wrong place and lose the other program's changes.
        CString reason;
        if (!reason.LoadString(IDS_CONTEXT_FILE_CHANGED))
            reason = L"was changed by another program while it was shown.\nThe edits are not saved.";
        LxMessageBox(m_strPath + L"\n" + reason, MB_OK | MB_ICONEXCLAMATION);
    }
    return same ? TRUE : FALSE;
}

// Builds the new file under a temporary name from the bytes before the window, the edited text and
// the bytes after it, then moves it over the original. Returns FALSE when the disk has changed,
// the user declines or a step fails; the members that describe the window are updated only after
// the move.
BOOL CFileEdDlg::WriteWindowBack(const CByteString& controlText)
{
    if (!WindowUnchangedOnDisk()) return FALSE;
    const DWORD attributes = ::GetFileAttributesW(m_strPath);
    const bool protectedFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & kProtectedAttributes);
    if (protectedFile) {
        if (LxMessageBox(IDS_READ_ONLY_CHANGE_ANYWAY, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
        ::SetFileAttributesW(m_strPath, attributes & ~kProtectedAttributes);
    }
    // Each exit after the attributes were cleared has to call this. It sets the complete old
    // value, not just the cleared bits.
    const auto restoreAttributes = [&]() {
        if (protectedFile) ::SetFileAttributesW(m_strPath, attributes);
    };

    // The control's line breaks become the file's own.
    CByteString text;
    const int cs = m_nCharSize;
    // Only files whose break is a single unit need converting. In an LF file "a\r\nb" from the
    // control becomes "a\nb", three bytes instead of four; a CR or LF on its own stays as it is.
    // For a CR LF file the text is taken unchanged.
    if (m_LineBreak.GetLength() == cs) {
        const unsigned char* p = controlText.Bytes();
        // Cut to whole units, so a two-byte unit can be read at i without running past the end.
        const int n = controlText.GetLength() - controlText.GetLength() % cs;
        text.Reserve(n);
        for (int i = 0; i < n; i += cs) {
            const bool crlf = cs == 1 ? (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
                                      : (p[i] == '\r' && p[i + 1] == 0 && i + 3 < n && p[i + 2] == '\n' && p[i + 3] == 0);
            if (crlf) {
                text.Append(m_LineBreak);
                // Skips the LF of the pair on top of the loop's own step over the CR.
                i += cs;
            } else {
                text.Append((const char*)p + i, cs);
            }
        }
    } else {
        text = controlText;
    }

    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t temp[MAX_PATH + 1] = {};
    // With 0 as its number GetTempFileNameW picks a free name and creates an empty file there.
    // That file is removed again before CDownLoadFile creates its own.
    if (!::GetTempPathW(MAX_PATH, folder) || !::GetTempFileNameW(folder, L"LX", 0, temp)) {
        restoreAttributes();
        CFileException(CFileException::genericException, (long)::GetLastError(), m_strPath).ReportError();
        return FALSE;
    }
    ::DeleteFileW(temp);

    // Declared outside the try block so that the catch can still close and remove a half-written
    // file.
    std::unique_ptr<CDownLoadFile> out;
    BOOL written = FALSE;
    try {
        std::vector<unsigned char> buffer(kBlockSize);
        CFile in(RunFileOpenName(m_strPath), kOpenForReading);
        out.reset(new CDownLoadFile(temp, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
        const int bom = m_nBomSize > 0 ? m_nBomSize : 0;
        // Takes the byte order mark along: with a mark of 3 bytes and a start of 500, the first
        // 503 bytes are copied.
        CopyBytes(in, *out, bom + m_nStart, buffer);
        if (text.GetLength() > 0) out->Write(text.GetData(), (unsigned int)text.GetLength());
        // What the window stood for is replaced; everything after it (also the part of a
        // cut window that was not shown) is copied as it is.
        in.Seek(bom + m_nStart + m_nShownBytes, CFile::begin);
        CopyBytes(in, *out, -1, buffer);
        // Closed before the move, so that this handle does not hold the file that is about to be
        // replaced.
        in.Close();
        // Up to here the contents of the original are untouched, so an earlier failure costs only
        // the temporary file.
        out->MoveTo(m_strPath);
        written = TRUE;
        // The bytes after the window moved by the change in its length: the next page
        // starts where its first line now lies.
        m_nEnd += (int64_t)text.GetLength() - m_nShownBytes;
        // Must follow the line above, which still needs the old length: 100 bytes replaced by 112
        // move m_nEnd on by 12.
        m_nShownBytes = text.GetLength();
        // The window now stands for what was written.
        m_nFileCrc = CrcOf(text);
        // Taken from the control's text, not from the converted one, because later comparisons
        // read the control again.
        m_nCrc = CrcOf(controlText);
    } catch (const CFileException& error) {
        if (out) out->CloseAndRemove();
        ::DeleteFileW(temp);
        restoreAttributes();
        error.ReportError();
        return FALSE;
    }
    restoreAttributes();
    return written;
}

// ---------------------------------------------------------------------------------------

int ShowViewContextDialog(CSearchListBox& list, const CString& path, const CHitInfo& hit, int allowSave)
{
    // Only borrows the handle of the list's parent window, so it is detached before the object
    // goes out of scope.
    CWnd parent;
    parent.Attach(list.m_hWnd ? ::GetParent(list.m_hWnd) : nullptr);
    CFileEdDlg dialog(path, hit, parent.m_hWnd ? &parent : nullptr, allowSave);
    // The steps to other hits start from the list's caret row; without a list window -1 is passed.
    dialog.AttachList(list.m_hWnd ? list.GetCaretIndex() : -1, &list);
    const int result = dialog.DoModal();
    parent.Detach();
    // Saving and cancelling both give 1; 0 means that DoModal returned -1.
    return result != -1 ? 1 : 0;
}
