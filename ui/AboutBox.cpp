/*
 * Gathers the facts the About box shows and draws its icon. OnInitDialog asks the system for the
 * values, the Format functions turn them into text from the string table, and the results go into
 * the dialog's controls. The free functions share no state with the dialog and can be called
 * without it. CBigIcon paints its button when the dialog passes on the draw request.
 */
#include "ui/AboutBox.h"
#include "framework/LxApp.h"
#include "resource.h"
#include <vector>

const wchar_t* const kMakerWebAddress = L"https://www.kestrand.com/";
const wchar_t* const kMakerMailAddress = L"support@kestrand.com";

// ---------------------------------------------------------------------------------------
// Free disk space

ULONGLONG GetFreeDiskSpace(const wchar_t* path, ULONGLONG* total)
{
    // Cleared before the first return, so a caller reads 0 and not an old value when the drive
    // can't be asked.
    if (total) *total = 0;
    CString root = path ? path : L"";
    if (root.IsEmpty()) return 0;
    // Reduces the path to a root with its backslash: "C:\Work" is cut to "C:\", and "C" grows to
    // "C:" and then "C:\".
    if (root.GetLength() > 3) root = root.Left(3);
    if (root.GetLength() == 1) root += L":";
    if (root.GetLength() == 2) root += L"\\";

    ULONGLONG available = 0;
    if (HMODULE kernel = ::LoadLibraryW(L"kernel32.dll")) {
        typedef BOOL(WINAPI * GetDiskFreeSpaceExFn)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
        // Looked up at run time, so a system without this function gets the cluster count below
        // and not a failure to start.
        auto getFreeSpaceEx = (GetDiskFreeSpaceExFn)(void*)::GetProcAddress(kernel, "GetDiskFreeSpaceExW");
        ULARGE_INTEGER callerFree, totalBytes, totalFree;
        if (getFreeSpaceEx && getFreeSpaceEx(root, &callerFree, &totalBytes, &totalFree)) {
            // The bytes open to the caller, which a disk quota can make fewer than the drive's
            // free bytes.
            available = callerFree.QuadPart;
            if (total) *total = totalBytes.QuadPart;
        }
        ::FreeLibrary(kernel);
    }
    // Zero stands for a failed call, but a full drive comes here as well and is simply asked a
    // second time.
    if (available == 0) {
        DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
        if (::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
            // Widened before multiplying, as 4096 bytes times 3,000,000 clusters is 12,288,000,000
            // and does not fit 32 bits.
            const ULONGLONG cluster = (ULONGLONG)sectorsPerCluster * bytesPerSector;
            available = cluster * freeClusters;
            if (total) *total = cluster * totalClusters;
        }
    }
    return available;
}

ULONGLONG GetFreeDiskSpace(UINT pathStringId, ULONGLONG* total)
{
    CString path;
    path.LoadString(pathStringId);
    return GetFreeDiskSpace(path, total);
}

// ---------------------------------------------------------------------------------------
// Texts

CString FormatAboutMemory(ULONGLONG totalPhysicalBytes)
{
    // The string's "%lu" takes 32 bits: a larger count (4 TB and more) shows its limit.
    ULONGLONG kilobytes = totalPhysicalBytes / 1024;
    if (kilobytes > 0xFFFFFFFFULL) kilobytes = 0xFFFFFFFFULL;
    CString text;
    text.Format(IDS_ABOUT_MEMORY_KB, (unsigned long)kilobytes);
    return text;
}

// Picks the largest unit that the size reaches: 1536 bytes are shown as 1.5 in KB. Exactly
// 1073741824 is still shown in MB, as 1024, because the GB case asks for more than that.
CString FormatAboutDiskSpace(double x)
{
    CString text;
    if (x < 1024)
        text.Format(IDS_ABOUT_DISK_BYTES, (long)x);
    else if (x < 1048576)
        text.Format(IDS_ABOUT_DISK_KB, x / 1024);
    else if (x > 1073741824)
        text.Format(IDS_ABOUT_DISK_GB, x / 1073741824);
    else
        text.Format(IDS_ABOUT_DISK_MB, x / 1048576);
    return text;
}

CString AboutProductText()
{
    CString text = L"Lexarion";
    HINSTANCE module = LxGetResourceHandle();
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), (LPCWSTR)RT_VERSION);
    HGLOBAL loaded = resource ? ::LoadResource(module, resource) : nullptr;
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return text;
    // The version functions want a block of their own to work in.
    const DWORD size = ::SizeofResource(module, resource);
    std::vector<BYTE> copy((const BYTE*)data, (const BYTE*)data + size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The signature proves that the block really is the fixed version data. The info pointer leads
    // into the copy, so it may be used only while the copy lives. A product version of 0x00020005
    // and 0x00070000 gives "2.5.7".
    if (::VerQueryValueW(copy.data(), L"\\", (void**)&info, &length) && info && length >= sizeof *info &&
        info->dwSignature == 0xFEEF04BD)
        text.AppendFormat(L" Version %u.%u.%u", (unsigned)HIWORD(info->dwProductVersionMS),
                          (unsigned)LOWORD(info->dwProductVersionMS), (unsigned)HIWORD(info->dwProductVersionLS));
    return text;
}

// ---------------------------------------------------------------------------------------
// CBigIcon

CBigIcon::~CBigIcon()
{
    // Detaches the window first, so that no later message reaches an object that is gone.
    UnsubclassWindow();
}

LRESULT CBigIcon::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Claims the erasing as done, which avoids a flash of background before DrawItem paints.
    if (msg == WM_ERASEBKGND) return TRUE;
    return Default(msg, wParam, lParam);
}

// Windows sends WM_DRAWITEM to the parent of an owner-drawn button; it comes back to the control
// here, and TRUE reports it as handled.
BOOL CBigIcon::OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_DRAWITEM) return FALSE;
    DrawItem(*(const DRAWITEMSTRUCT*)lParam);
    result = TRUE;
    return TRUE;
}

// Enlarges the icon by way of a small bitmap. With 32-pixel icons OnInitDialog makes the button 72
// wide: a frame of 68, a shadow 4 wide, and 64 inside for the doubled icon.
void CBigIcon::DrawItem(const DRAWITEMSTRUCT& item)
{
    HICON icon = ::LoadIconW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    if (!icon) return;
    RECT client;
    ::GetClientRect(item.hwndItem, &client);
    const int w = client.right, h = client.bottom;
    const int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
    HDC dc = item.hDC;

    // The background has to be copied before the frame is drawn, because Rectangle also fills its
    // inside.
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, cx, cy);
    // Either of the two may have failed alone, so the other one is released here.
    if (!memory || !bitmap) {
        if (bitmap) ::DeleteObject(bitmap);
        if (memory) ::DeleteDC(memory);
        return;
    }
    HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
    // The background under the icon, so that its transparent parts show the frame's face.
    ::StretchBlt(memory, 0, 0, cx, cy, dc, 2, 2, w - 8, h - 8, SRCCOPY);
    ::DrawIcon(memory, 0, 0, icon);

    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::Rectangle(dc, 0, 0, w - 4, h - 4);
    ::SelectObject(dc, oldPen);
    // Both strips start 4 pixels in, which sets the shadow off to the lower right.
    RECT right = {w - 4, 4, w, h};
    RECT bottom = {4, h - 4, w, h};
    ::FillRect(dc, &right, (HBRUSH)::GetStockObject(DKGRAY_BRUSH));
    ::FillRect(dc, &bottom, (HBRUSH)::GetStockObject(DKGRAY_BRUSH));
    ::StretchBlt(dc, 2, 2, w - 8, h - 8, memory, 0, 0, cx, cy, SRCCOPY);

    ::SelectObject(memory, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

// ---------------------------------------------------------------------------------------
// CAboutBox

CAboutBox::CAboutBox(CWnd* parent) : CKSDialog(IDD_ABOUTBOX, parent) {}

void CAboutBox::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_ABOUT_WEB_LINK, m_WebLink);
    DDX_Control(pDX, IDC_ABOUT_MAIL_LINK, m_MailLink);
}

BOOL CAboutBox::OnInitDialog()
{
    // Runs first, because the links must be attached to their controls before SetLink is used.
    CKSDialog::OnInitDialog();
    if (m_BigIcon.SubclassDlgItem(IDC_ABOUT_ICON, this))
        ::SetWindowPos(m_BigIcon.m_hWnd, nullptr, 0, 0, 2 * ::GetSystemMetrics(SM_CXICON) + 8,
                       2 * ::GetSystemMetrics(SM_CYICON) + 8, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    SetDlgItemText(IDC_ABOUT_PRODUCT, AboutProductText());

    CString text;
    text.LoadString(IDS_ABOUT_WEB_TEXT);
    m_WebLink.SetLink(kMakerWebAddress, text, TRUE);
    m_WebLink.SetHoverShadow(0);
    text.LoadString(IDS_ABOUT_MAIL_TEXT);
    m_MailLink.SetLink(CString(L"mailto:") + kMakerMailAddress, text, TRUE);
    m_MailLink.SetHoverShadow(0);

    MEMORYSTATUSEX memory = {};
    // GlobalMemoryStatusEx fails unless the size is filled in beforehand.
    memory.dwLength = sizeof memory;
    ::GlobalMemoryStatusEx(&memory);
    SetDlgItemText(IDC_ABOUT_MEMORY, FormatAboutMemory(memory.ullTotalPhys));

    wchar_t folder[1025] = {};
    const DWORD length = ::GetCurrentDirectoryW(1024, folder);
    // A result above the buffer's size is the length needed and not a path, so it is treated like
    // a failure.
    if (length == 0 || length > 1024) folder[0] = 0;
    // Leaves the drive's root, "C:\Work" becoming "C:\". An empty text stays empty, and the free
    // space is then 0.
    folder[3] = 0;
    SetDlgItemText(IDC_ABOUT_DISK_SPACE, FormatAboutDiskSpace((double)GetFreeDiskSpace(folder)));

    CenterWindow();
    SetWindowText(GetWindowText() + L" (64-bit)");
    return TRUE;
}
