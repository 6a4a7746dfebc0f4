// The About box and its hyperlinks: the texts it shows (product and version from the
// version resource, memory and disk lines in their formats), free disk space by drive,
// the shortcut file a link saves and reads back, its name, and the copied target.
#include "ui/AboutBox.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "resource.h"
#include <gtest/gtest.h>
#include <objbase.h>
#include <intshcut.h>
#include <isguids.h>
#include <string>
#include <regex>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? (char)ch : '?';
    return out;
}

std::wstring Text(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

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
    EXPECT_EQ(GetFreeDiskSpace(L"\\\\server\\share\\folder", &total), 0u);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(GetFreeDiskSpace(L""), 0u);
    EXPECT_EQ(GetFreeDiskSpace(L"Q:\\"), 0u);
}

TEST(AboutBox, ShowsVersionLinksMemoryAndDiskSpace)
{
    CAboutBox about;
    std::wstring caption, product, web, mail, memory, disk;
    int iconWidth = 0;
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
        Click(h, IDOK);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(caption, L"About Lexarion (64-bit)");
    EXPECT_EQ(product, L"Lexarion Version 1.0.0");
    EXPECT_EQ(web, L"For more utilities, visit www.kestrand.com");
    EXPECT_EQ(mail, L"For more information, E-MAIL: support@kestrand.com");
    EXPECT_TRUE(std::regex_match(Narrow(memory), std::regex("[1-9][0-9]* KB"))) << Narrow(memory);
    EXPECT_TRUE(std::regex_match(Narrow(disk), std::regex("[0-9]+ bytes|[0-9]+ KB|[0-9]+\\.[0-9]{2} [MG]B")))
        << Narrow(disk);
    EXPECT_EQ(iconWidth, 2 * GetSystemMetrics(SM_CXICON) + 8);
    EXPECT_STREQ(about.m_WebLink.m_strLink, kMakerWebAddress);
    EXPECT_STREQ(about.m_MailLink.m_strLink, CString(L"mailto:") + kMakerMailAddress);
    EXPECT_EQ(about.m_MailLink.m_nState, 0);
}

TEST(HLinkCtrl, ShortcutFileNameIsTheTextAfterItsLastSeparator)
{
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
    ComScope com;
    LxTest::TempFolder folder;
    CHLinkCtrl link;
    link.m_strText = L"For more utilities, visit www.example.com";
    link.m_strLink = L"https://www.example.com/tools";
    ASSERT_TRUE(link.SaveShortcut(folder.Path()));

    const CString path = folder / L"For more utilities, visit www.example.com.URL";
    const std::string bytes = LxTest::ReadFile(path);
    EXPECT_NE(bytes.find("[InternetShortcut]"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("URL=https://www.example.com/tools"), std::string::npos) << bytes;

    IUniformResourceLocatorW* url = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUniformResourceLocatorW, (void**)&url)));
    IPersistFile* file = nullptr;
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
    EXPECT_NE(LxTest::ReadFile(folder / L" someone@example.com.URL").find("URL=mailto:someone@example.com"),
              std::string::npos);
    EXPECT_FALSE(link.SaveShortcut(folder / L"missing\\deeper"));
}

TEST(HLinkCtrl, CopyShortcutPutsTheTargetOnTheClipboard)
{
    CHLinkCtrl link;
    link.m_strLink = L"https://www.example.com/\x00e9t\x00e9";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    link.CopyShortcut();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ((const wchar_t*)GlobalLock(data), L"https://www.example.com/\x00e9t\x00e9");
    GlobalUnlock(data);
    CloseClipboard();
}
