// The About box and its hyperlinks: the texts it shows (product and version from the
// version resource, memory and disk lines in their formats), free disk space by drive,
// the shortcut file a link saves and reads back, its name, and the copied target.
#include "ui/AboutBox.h"
#include "DialogDriver.h"
#include "ListWindow.h"
#include "TestSupport.h"
#include "resource.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>
#include <objbase.h>
#include <intshcut.h>
#include <isguids.h>
#include <string>
#include <regex>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

// A character outside ASCII becomes '?', which the patterns below do not accept, so an unexpected
// one fails the match and still shows in the message.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? (char)ch : '?';
    return out;
}

// The zeroed buffer makes a missing control read as an empty string; longer texts are cut at 511
// characters.
std::wstring Text(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Holds COM open on the thread for a scope. A successful CoInitializeEx, S_FALSE included, must be
// balanced by CoUninitialize and a failed one must not, hence the flag.
class ComScope {
public:
    ComScope() { m_ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    ~ComScope()
    {
        if (m_ok) CoUninitialize();
    }

private:
    bool m_ok = false;
};

}  // namespace

TEST(AboutTexts, DiskSpaceFormatsByItsSize)
{
    // The cases sit on the borders between units. 1048575 / 1024 is 1023.999 and rounds to 1024
    // KB, while one byte more starts the megabytes. Gigabytes start only past the border:
    // 1073741824 bytes still give 1024.00 MB.
    struct Case { double bytes; const wchar_t* text; } cases[] = {
        {0, L"0 bytes"},
        {1023, L"1023 bytes"},
        {1024, L"1 KB"},
        {1048575, L"1024 KB"},
        {1048576, L"1.00 MB"},
        {1073741824.0, L"1024.00 MB"},
        {1073741825.0, L"1.00 GB"},
        {5.5 * 1073741824.0, L"5.50 GB"},
    };
    for (const Case& c : cases) EXPECT_STREQ(FormatAboutDiskSpace(c.bytes), c.text) << c.bytes;
    // Memory stays in KB however large: 8 * 1024 * 1024 = 8388608. It is cut, not rounded, so 1023
    // bytes give 0 KB.
    EXPECT_STREQ(FormatAboutMemory(8ULL * 1024 * 1024 * 1024), L"8388608 KB");
    EXPECT_STREQ(FormatAboutMemory(1023), L"0 KB");
}

TEST(AboutTexts, ProductTextCarriesTheResourceVersion)
{
    EXPECT_STREQ(AboutProductText(), L"Lexarion Version 1.0.0");
}

TEST(AboutTexts, FreeSpaceOfADriveAndOfPathsThatAreNone)
{
    ULONGLONG total = 1;
    const ULONGLONG free = GetFreeDiskSpace(L"C", &total);
    EXPECT_GT(free, 0u);
    EXPECT_GE(total, free);
    EXPECT_GT(GetFreeDiskSpace(L"C:"), 0u);
    EXPECT_GT(GetFreeDiskSpace(L"C:\\Windows\\System32"), 0u);

    // A network path gives a root that is no drive; an empty one gives nothing.
    total = 1;
    // total was set to 1 just before, so the zero checked next has to be written by the failing
    // call itself.
    EXPECT_EQ(GetFreeDiskSpace(L"\\\\server\\share\\folder", &total), 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(GetFreeDiskSpace(L""), 0u);
    EXPECT_EQ(GetFreeDiskSpace(L"Q:\\"), 0u);
}

// The icon in its frame with a shadow, drawn into a bitmap filled with a colour of its own.
static void DrawBigIcon(CBigIcon& icon, HWND control)
{
    RECT client;
    GetClientRect(control, &client);
    const int w = client.right, h = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Differs from the black of the frame and the 0x404040 of the shadow, so an untouched pixel
    // cannot pass for a drawn one.
    const COLORREF fill = 0x3C5A7B;
    HBRUSH brush = CreateSolidBrush(fill);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    // GDI shapes fill their inside with the selected brush; with this one, an inside filled that
    // way is not counted as icon pixels.
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = client;
    icon.DrawItem(item);
    // In a client area 72 pixels wide, the frame's right side is column 67 and column 70 lies in
    // the shadow.
    EXPECT_EQ(GetPixel(dc, 0, h / 2), 0x000000u);          // frame
    EXPECT_EQ(GetPixel(dc, w - 5, h / 2), 0x000000u);
    EXPECT_EQ(GetPixel(dc, w - 2, h / 2), 0x404040u);      // shadow strips
    EXPECT_EQ(GetPixel(dc, w / 2, h - 2), 0x404040u);
    EXPECT_EQ(GetPixel(dc, w - 2, 2), fill);                // left alone above the shadow
    // The scan leaves out the frame and the shadow: for 72 by 72 it covers columns and rows 2 to
    // 63.
    int iconPixels = 0;
    for (int y = 2; y < h - 8; ++y)
        for (int x = 2; x < w - 8; ++x)
            if (GetPixel(dc, x, y) != fill) ++iconPixels;
    // More than a tenth of the scanned pixels must differ from the fill: for 72 by 72, more than
    // 62 * 62 / 10 = 384.
    EXPECT_GT(iconPixels, (w - 10) * (h - 10) / 10);
    // GDI does not delete an object properly while it is selected into a DC, so the old ones go
    // back first.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(AboutBox, ShowsVersionLinksMemoryAndDiskSpace)
{
    CAboutBox about;
    std::wstring caption, product, web, mail, memory, disk;
    int iconWidth = 0;
    // DoModal blocks until the dialog closes, so the driver is set up beforehand. Its steps copy
    // what they see into locals, which are checked after the dialog is gone.
    DialogDriver driver([&](HWND h) {
        caption = Text(h);
        product = Text(GetDlgItem(h, IDC_ABOUT_PRODUCT));
        web = Text(GetDlgItem(h, IDC_ABOUT_WEB_LINK));
        mail = Text(GetDlgItem(h, IDC_ABOUT_MAIL_LINK));
        memory = Text(GetDlgItem(h, IDC_ABOUT_MEMORY));
        disk = Text(GetDlgItem(h, IDC_ABOUT_DISK_SPACE));
        RECT r;
        GetWindowRect(GetDlgItem(h, IDC_ABOUT_ICON), &r);
        iconWidth = r.right - r.left;
        DrawBigIcon(about.m_BigIcon, GetDlgItem(h, IDC_ABOUT_ICON));
        Click(h, IDOK);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(caption, L"About Lexarion (64-bit)");
    EXPECT_EQ(product, L"Lexarion Version 1.0.0");
    EXPECT_EQ(web, L"For more utilities, visit www.kestrand.com");
    EXPECT_EQ(mail, L"For more information, E-MAIL: support@kestrand.com");
    // The amounts depend on the machine, so only their form is checked; regex_match needs the
    // whole text to fit.
    EXPECT_TRUE(std::regex_match(Narrow(memory), std::regex("[1-9][0-9]* KB"))) << Narrow(memory);
    EXPECT_TRUE(std::regex_match(Narrow(disk), std::regex("[0-9]+ bytes|[0-9]+ KB|[0-9]+\\.[0-9]{2} [MG]B")))
        << Narrow(disk);
    // Twice the system icon's width plus 8 for frame and shadow: 72 for 32-pixel icons.
    EXPECT_EQ(iconWidth, 2 * GetSystemMetrics(SM_CXICON) + 8);
    EXPECT_STREQ(about.m_WebLink.m_strLink, kMakerWebAddress);
    EXPECT_STREQ(about.m_MailLink.m_strLink, CString(L"mailto:") + kMakerMailAddress);
    EXPECT_EQ(about.m_MailLink.m_nState, 0);
}

TEST(HLinkCtrl, ShortcutFileNameIsTheTextAfterItsLastSeparator)
{
    // The space after the colon stays in the name. After a colon a slash still cuts the text, as
    // in "tools", but a backslash does not; without a colon the backslash does.
    struct Case { const wchar_t* text; const wchar_t* name; } cases[] = {
        {L"For more information, E-MAIL: someone@example.com", L" someone@example.com.URL"},
        {L"see https://www.example.com/tools", L"tools.URL"},
        {L"C:\\links\\page", L"\\links\\page.URL"},   // the colon is looked for first
        {L"folder\\page", L"page.URL"},
        {L"plain", L"plain.URL"},
    };
    for (const Case& c : cases) {
        CHLinkCtrl link;
        link.m_strText = c.text;
        EXPECT_STREQ(link.ShortcutFileName(), c.name);
    }
}

TEST(HLinkCtrl, SavedShortcutFileReadsBackWithItsTarget)
{
    // Declared first, so COM is closed last, after the link and the folder are gone.
    ComScope com;
    LxTest::TempFolder folder;
    CHLinkCtrl link;
    link.m_strText = L"For more utilities, visit www.example.com";
    link.m_strLink = L"https://www.example.com/tools";
    ASSERT_TRUE(link.SaveShortcut(folder.Path()));

    const CString path = folder / L"For more utilities, visit www.example.com.URL";
    // The raw bytes are checked first, then the same file is read through the system's own
    // shortcut object, so a file only this program understands would fail.
    const std::string bytes = LxTest::ReadFile(path);
    EXPECT_NE(bytes.find("[InternetShortcut]"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("URL=https://www.example.com/tools"), std::string::npos) << bytes;

    IUniformResourceLocatorW* url = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUniformResourceLocatorW, (void**)&url)));
    IPersistFile* file = nullptr;
    // A second reference to the same object: Load fills it through this interface and GetURL reads
    // it through the other. Both need their Release.
    ASSERT_TRUE(SUCCEEDED(url->QueryInterface(IID_IPersistFile, (void**)&file)));
    EXPECT_TRUE(SUCCEEDED(file->Load(path, STGM_READ)));
    LPWSTR target = nullptr;
    EXPECT_TRUE(SUCCEEDED(url->GetURL(&target)));
    if (target) {
        EXPECT_STREQ(target, L"https://www.example.com/tools");
        CoTaskMemFree(target);
    }
    file->Release();
    url->Release();

    // A mail link keeps its own protocol; a folder that is not there fails quietly.
    link.m_strText = L"Mail: someone@example.com";
    link.m_strLink = L"mailto:someone@example.com";
    EXPECT_TRUE(link.SaveShortcut(folder.Path()));
    // The text after the colon begins with a space, and so does the file name.
    EXPECT_NE(LxTest::ReadFile(folder / L" someone@example.com.URL").find("URL=mailto:someone@example.com"),
              std::string::npos);
    EXPECT_FALSE(link.SaveShortcut(folder / L"missing\\deeper"));
}

TEST(HLinkCtrl, CopyShortcutReplacesWhatTheClipboardHeld)
{
    // What an earlier copy left in another format must go: a paste that prefers that
    // format would otherwise get the old data instead of the link.
    const UINT otherFormat = RegisterClipboardFormatW(L"LxTestEarlierCopy");
    LxTest::ParentWindow owner;
    // EmptyClipboard makes the window that opened the clipboard its owner. Once SetClipboardData
    // succeeds, the memory belongs to the system and is not freed here.
    ASSERT_TRUE(OpenClipboard(owner.m_hWnd));
    EmptyClipboard();
    HGLOBAL earlier = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(earlier, nullptr);
    ASSERT_NE(SetClipboardData(otherFormat, earlier), nullptr);
    CloseClipboard();
    ASSERT_TRUE(IsClipboardFormatAvailable(otherFormat));

    CHLinkCtrl link;
    // The link only borrows the window, which belongs to owner; Detach gives the handle back
    // before either is destroyed.
    link.Attach(owner.m_hWnd);
    // The accented letters show that the text is copied as Unicode. The t ends the first hex
    // escape because it is no hex digit.
    link.m_strLink = L"https://www.example.com/\x00e9t\x00e9";
    link.CopyShortcut();
    link.Detach();

    EXPECT_FALSE(IsClipboardFormatAvailable(otherFormat));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    // The handle still belongs to the clipboard: it is read before CloseClipboard and not freed.
    EXPECT_STREQ((const wchar_t*)GlobalLock(data), L"https://www.example.com/\x00e9t\x00e9");
    GlobalUnlock(data);
    CloseClipboard();
}

namespace {

enum { IDC_TEST_LINK = 300 };

class LinkHost : public CDialog {
public:
    CHLinkCtrl m_Link;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_TEST_LINK, m_Link); }
};

// What the link looked like while its menu was open; the menu is then closed.
struct MenuSeen {
    bool seen = false;
    // -1 is a value the checks do not expect, so a field that was not filled in fails them.
    int state = -1;
    int menuShowing = -1;
    HCURSOR cursor = nullptr;
    POINT menuAt = {};
};
// Globals, because a timer procedure gets no pointer of the caller's.
CHLinkCtrl* g_menuLink = nullptr;
MenuSeen g_menuSeen;

// Runs from the message loop of the open menu. The first tick that finds a visible menu records
// the link's state; EndMenu follows on every tick, so the menu cannot hold up the test even when
// nothing was recorded.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu) && !g_menuSeen.seen) {
        g_menuSeen.seen = true;
        g_menuSeen.state = g_menuLink->m_nState;
        g_menuSeen.menuShowing = g_menuLink->m_bMenuShowing;
        // Makes the link choose its cursor as it does while the menu is open; GetCursor then reads
        // the choice.
        SendMessageW(g_menuLink->m_hWnd, WM_SETCURSOR, (WPARAM)g_menuLink->m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        g_menuSeen.cursor = GetCursor();
        RECT r;
        GetWindowRect(menu, &r);
        g_menuSeen.menuAt = {r.left, r.top};
    }
    EndMenu();
}

}  // namespace

TEST(HLinkCtrl, HoverColoursMenuFromTheKeyboardAndCursors)
{
    LxTest::TemplateBuilder t(false, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE, L"MS Shell Dlg", 8);
    t.Add(0x0081, ES_READONLY | ES_AUTOHSCROLL, IDC_TEST_LINK, 10, 10, 150, 10, L"");
    LinkHost host;
    ASSERT_TRUE(host.CreateIndirect(t.Get()));
    host.UpdateData(FALSE);
    // Windows shifts a menu that would leave the screen; from here it can open exactly at the
    // point compared below.
    SetWindowPos(host.m_hWnd, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    CHLinkCtrl& link = host.m_Link;
    ASSERT_TRUE(link.m_hWnd);

    link.SetLink(L"https://www.example.com/", L"Visit us", TRUE);
    EXPECT_EQ(link.GetWindowText(), CString(L"Visit us"));
    HDC dc = GetDC(link.m_hWnd);
    SIZE extent;
    GetTextExtentPoint32W(dc, L"Visit us", 8, &extent);
    ReleaseDC(link.m_hWnd, dc);
    RECT r;
    GetWindowRect(link.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, extent.cx);
    // Loading a shared cursor again returns the same handle, so handles can be compared.
    EXPECT_EQ(g_hLinkCursor, LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_HLINK_CURSOR)));
    EXPECT_NE(g_hLinkCursor, nullptr);
    EXPECT_EQ(g_hArrowCursor, LoadCursorW(nullptr, IDC_ARROW));

    // The mouse over the link holds it and shows the hover colour; leaving gives both back.
    SendMessageW(link.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(link.m_nState, 2);
    EXPECT_EQ(GetCapture(), link.m_hWnd);
    // While the link holds the capture it also gets moves outside itself, with negative
    // coordinates; the casts keep their sign bits in the 16-bit halves.
    SendMessageW(link.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM((WORD)(short)-5, (WORD)(short)-5));
    EXPECT_EQ(link.m_nState, 0);
    EXPECT_NE(GetCapture(), link.m_hWnd);

    // The menu key while hovering: the colour goes back first, the arrow shows meanwhile,
    // and the menu opens 5 pixels inside the control.
    link.m_nState = 1;
    SendMessageW(link.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    ASSERT_EQ(link.m_nState, 2);
    g_menuLink = &link;
    g_menuSeen = MenuSeen();
    // Set before the message is sent, because SendMessageW does not return until the menu is
    // closed.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseMenu);
    // Both halves 0xFFFF mean the position (-1, -1), which WM_CONTEXTMENU carries when the
    // keyboard asked for the menu.
    SendMessageW(link.m_hWnd, WM_CONTEXTMENU, (WPARAM)link.m_hWnd, MAKELPARAM(0xFFFF, 0xFFFF));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_menuSeen.seen);
    EXPECT_EQ(g_menuSeen.state, 1);
    EXPECT_EQ(g_menuSeen.menuShowing, 1);
    EXPECT_EQ(g_menuSeen.cursor, g_hArrowCursor);
    POINT corner = {5, 5};
    ClientToScreen(link.m_hWnd, &corner);
    EXPECT_EQ(g_menuSeen.menuAt.x, corner.x);
    EXPECT_EQ(g_menuSeen.menuAt.y, corner.y);
    // Once the menu is closed, the flag is cleared, the mouse is free and the link's own cursor is
    // back.
    EXPECT_EQ(link.m_bMenuShowing, 0);
    EXPECT_NE(GetCapture(), link.m_hWnd);
    SendMessageW(link.m_hWnd, WM_SETCURSOR, (WPARAM)link.m_hWnd, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), g_hLinkCursor);
}
