// The resizing dialog and page: controls follow the window by their anchor flags, the
// window keeps at least its template's size, its rectangle goes to the profile and comes
// back, the size grip, and a resizing page with its data exchange in a property sheet.
#include "ui/ResizingDialog.h"
#include "ui/ResizingPage.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>

using LxTest::Click;
using LxTest::DialogDriver;
using LxTest::TemplateBuilder;

namespace {

// Opens real dialog windows from templates built in memory, sizes or closes them, and compares
// rectangles measured before and after. The anchor dialog holds controls with different anchor
// flags, so one size change tests them side by side. Modeless dialogs are driven from the test
// body; modal ones and the property sheet are driven by a lambda that runs while DoModal waits.
// The fixture gives each test its own registry profile, through which a rectangle saved by one
// dialog reaches the next within the same test.
enum { IDC_GROW = 200, IDC_WIDE_DOWN, IDC_DIAGONAL, IDC_FIXED, IDC_PAST_RIGHT, IDC_PAST_LEFT, IDC_NUMBER };
// The window comes from memory, so the id serves here to name the profile section. kSection is its
// lowercase hexadecimal form: change both together, or SavedRect reads a section nobody wrote.
const UINT kTemplateId = 0x7A31;
const wchar_t kSection[] = L"7a31";

// A profile of this process's own: the dialogs' rectangles never meet another test's.
class OwnProfile {
public:
    // The name joins the process id and a running number, such as "LX32 resizing test 1234.2" for
    // the second profile of process 1234, so a test starts without a rectangle left by another.
    OwnProfile() : m_saved(LxGetApp()->m_pszProfileName)
    {
        static int counter = 0;
        CString name;
        name.Format(L"LX32 resizing test %lu.%d", GetCurrentProcessId(), ++counter);
        LxGetApp()->SetProfileName(name);
    }
    // Deletes the key while the test's profile name is still set, then puts the old name back. The
    // sheet test changes the shared property page font; emptying it here keeps Courier New out of
    // later tests.
    ~OwnProfile()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_saved);
        LxGetPropPageFontInfo().Empty();
    }

private:
    CString m_saved;
};

// Positions are dialog units in a 200 by 120 client area. Two statics cross its edges, and the
// clamping checks depend on them: one ends at 150 + 80 = 230, the other runs from -60 to 20. The
// style has a modal frame and no thick frame, so the opening test can see both change.
TemplateBuilder AnchorTemplate()
{
    TemplateBuilder t(true, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, L"MS Shell Dlg", 8, 200, 120);
    t.Add(0x0081, WS_BORDER | ES_MULTILINE, IDC_GROW, 10, 10, 100, 50, L"")
        .Add(0x0081, WS_BORDER, IDC_WIDE_DOWN, 10, 70, 100, 12, L"")
        .Add(0x0080, BS_PUSHBUTTON, IDC_DIAGONAL, 150, 30, 40, 14, L"Diagonal")
        .Add(0x0080, BS_PUSHBUTTON, IDC_FIXED, 150, 10, 40, 14, L"Fixed")
        .Add(0x0082, 0, IDC_PAST_RIGHT, 150, 50, 80, 10, L"Past the right edge")
        .Add(0x0082, 0, IDC_PAST_LEFT, -60, 90, 80, 10, L"Past the left edge")
        .Add(0x0080, BS_DEFPUSHBUTTON, IDOK, 100, 100, 40, 14, L"OK")
        .Add(0x0080, BS_PUSHBUTTON, IDCANCEL, 150, 100, 40, 14, L"Cancel");
    return t;
}

// Registers the anchors before a window exists and exposes the protected members the tests read.
// InitModalIndirect prepares the object for DoModal; CreateIndirect opens it modeless.
class AnchorDlg : public CResizingDialog {
public:
    explicit AnchorDlg(const DLGTEMPLATE* t, bool registerControls = true) : CResizingDialog(kTemplateId)
    {
        InitModalIndirect(t);
        if (registerControls) {
            AddControl(IDC_GROW, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
            AddControl(IDC_WIDE_DOWN, CTL_ANCHOR_GROW_X | CTL_ANCHOR_MOVE_Y);
            AddControl(IDC_DIAGONAL, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
            // Flags 0 make no entry in the control list, as the count of 1 in the
            // registration-while-open test shows. IDCANCEL is not registered at all, so both ways
            // of staying put are compared.
            AddControl(IDC_FIXED, 0);
            AddControl(IDC_PAST_RIGHT, CTL_ANCHOR_GROW_X);
            AddControl(IDC_PAST_LEFT, CTL_ANCHOR_MOVE_X);
            AddControl(IDOK, CTL_ANCHOR_MOVE_Y);
        }
        m_bShowGrip = 1;
    }
    using CDialog::CreateIndirect;
    using CResizingDialog::AddControl;
    int ControlCount() const { return m_Controls.GetSize(); }
    SIZE MinimumSize() const { return {m_nMinWidth, m_nMinHeight}; }
    RECT GripRect() const { return m_rcGrip; }
    void SetGrip(int on) { m_bShowGrip = on; }
};

// Gives the rectangle in the dialog's client coordinates, so moving the dialog does not change it.
// MapWindowPoints takes the RECT as two points, hence the count of 2.
RECT ChildRect(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, (POINT*)&r, 2);
    return r;
}

RECT WindowRectOf(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return r;
}

SIZE SizeOf(const RECT& r)
{
    return {r.right - r.left, r.bottom - r.top};
}

// Width and height include the frame. The frame stays the same, so the client area changes by the
// same number of pixels.
void Resize(HWND hwnd, int width, int height)
{
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A missing value reads as 0, so a section that was not written gives an empty rectangle.
RECT SavedRect()
{
    CWinApp* app = LxGetApp();
    return {(int)app->GetProfileInt(kSection, L"left", 0), (int)app->GetProfileInt(kSection, L"top", 0),
            (int)app->GetProfileInt(kSection, L"right", 0), (int)app->GetProfileInt(kSection, L"bottom", 0)};
}

void WriteSavedRect(const RECT& r)
{
    CWinApp* app = LxGetApp();
    app->WriteProfileInt(kSection, L"left", r.left);
    app->WriteProfileInt(kSection, L"top", r.top);
    app->WriteProfileInt(kSection, L"right", r.right);
    app->WriteProfileInt(kSection, L"bottom", r.bottom);
}

void ExpectRect(const RECT& expected, const RECT& actual, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

// The profile is a member, so it is in place before SetUp runs and is removed after the test body
// ends.
class ResizingTest : public ::testing::Test {
protected:
    void SetUp() override { LxTest::MessageBoxes().Clear(); }
    OwnProfile m_profile;
};

}  // namespace

// No window is needed: the section follows from the constructor's id. 124 is 7 * 16 + 12, hence
// "7c"; 1537 is 6 * 256 + 1, hence "601".
TEST_F(ResizingTest, ProfileSectionIsTheTemplateIdInHexadecimal)
{
    const struct {
        UINT id;
        const wchar_t* section;
    } cases[] = {{105, L"69"}, {113, L"71"}, {124, L"7c"}, {1537, L"601"}, {kTemplateId, kSection}};
    for (const auto& c : cases) EXPECT_EQ(CString(c.section), CResizingDialog(c.id).GetProfileSection());
}

// Opens the same template as a plain and as a resizing dialog and measures the second against the
// first. Client areas are compared because the two frame styles may differ in thickness.
TEST_F(ResizingTest, OpeningMakesTheFrameResizableAroundTheSameClientArea)
{
    TemplateBuilder t = AnchorTemplate();
    // The plain dialog's modeless window gives the client size the template makes.
    class Plain : public CKSDialog {
    public:
        using CKSDialog::CKSDialog;
        using CDialog::CreateIndirect;
    } reference(0);
    ASSERT_TRUE(reference.CreateIndirect(t.Get()));
    RECT referenceClient;
    GetClientRect(reference.m_hWnd, &referenceClient);

    AnchorDlg dlg(t.Get());
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    const DWORD style = dlg.GetStyle();
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & DS_MODALFRAME);
    RECT client;
    GetClientRect(dlg.m_hWnd, &client);
    ExpectRect(referenceClient, client, "client area");
    // The controls stay where the template put them.
    ExpectRect(ChildRect(reference.m_hWnd, IDC_GROW), ChildRect(dlg.m_hWnd, IDC_GROW), "grow control");
    ExpectRect(ChildRect(reference.m_hWnd, IDC_DIAGONAL), ChildRect(dlg.m_hWnd, IDC_DIAGONAL), "diagonal control");
    // The smallest size is the opened window's.
    const SIZE opened = SizeOf(WindowRectOf(dlg.m_hWnd));
    EXPECT_EQ(opened.cx, dlg.MinimumSize().cx);
    EXPECT_EQ(opened.cy, dlg.MinimumSize().cy);
    DestroyWindow(dlg.m_hWnd);
}

TEST_F(ResizingTest, ControlsFollowTheWindowByTheirAnchorFlags)
{
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get());
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    HWND h = dlg.m_hWnd;
    const SIZE start = SizeOf(WindowRectOf(h));
    // The order here gives the indexes into before[]: 0 is the grow control, 5 the one past the
    // left edge, 7 Cancel. Reordering it breaks the checks below.
    const int ids[] = {IDC_GROW, IDC_WIDE_DOWN, IDC_DIAGONAL, IDC_FIXED, IDC_PAST_RIGHT, IDC_PAST_LEFT, IDOK, IDCANCEL};
    RECT before[8];
    for (int i = 0; i < 8; ++i) before[i] = ChildRect(h, ids[i]);

    const int dx = 60, dy = 40;
    Resize(h, start.cx + dx, start.cy + dy);
    RECT client;
    GetClientRect(h, &client);
    const int borderX = GetSystemMetrics(SM_CXBORDER);
    // Adds an amount to the left, top, right and bottom edge. (60, 40, 60, 40) moves a control;
    // (0, 0, 60, 40) makes it grow.
    auto shifted = [](RECT r, int l, int t, int rr, int b) {
        r.left += l; r.top += t; r.right += rr; r.bottom += b;
        return r;
    };
    // The trace texts give the sum of the flags: move X is 1, move Y 2, grow X 4, grow Y 8.
    // Growing both ways is 4 + 8 = 12; growing wide and moving down is 4 + 2 = 6.
    ExpectRect(shifted(before[0], 0, 0, dx, dy), ChildRect(h, IDC_GROW), "flags 12 grow both ways");
    ExpectRect(shifted(before[1], 0, dy, dx, dy), ChildRect(h, IDC_WIDE_DOWN), "flags 6 grow wide and move down");
    ExpectRect(shifted(before[2], dx, dy, dx, dy), ChildRect(h, IDC_DIAGONAL), "flags 3 move diagonally");
    ExpectRect(before[3], ChildRect(h, IDC_FIXED), "flags 0 stay");
    ExpectRect(before[7], ChildRect(h, IDCANCEL), "unregistered control stays");
    ExpectRect(shifted(before[6], 0, dy, 0, dy), ChildRect(h, IDOK), "flags 2 move down");
    // Clamped: an edge beyond the client area comes back a border's width inside it.
    RECT pastRight = ChildRect(h, IDC_PAST_RIGHT);
    // The client area and this edge both gain 60 pixels, so without the clamp the edge would still
    // lie 30 dialog units outside.
    EXPECT_EQ(client.right - borderX, pastRight.right);
    EXPECT_EQ(before[4].left, pastRight.left);
    // With a base unit 6 pixels wide, -60 dialog units are -60 * 6 / 4 = -90 pixels, and moving by
    // 60 leaves -30. A smaller font could bring the edge inside, and the clamp would go untested.
    ASSERT_LT(before[5].left + dx, 0) << "the fixture must keep this control past the left edge";
    RECT pastLeft = ChildRect(h, IDC_PAST_LEFT);
    EXPECT_EQ(borderX, pastLeft.left);
    // The right edge moves the full 60 while the left one is clamped, so the control comes out
    // narrower.
    EXPECT_EQ(before[5].right + dx, pastLeft.right);

    // Shrinking: never below the opened size; the controls come back with it.
    Resize(h, 10, 10);
    EXPECT_EQ(start.cx, SizeOf(WindowRectOf(h)).cx);
    EXPECT_EQ(start.cy, SizeOf(WindowRectOf(h)).cy);
    ExpectRect(before[0], ChildRect(h, IDC_GROW), "grow control back");
    ExpectRect(before[2], ChildRect(h, IDC_DIAGONAL), "diagonal control back");
    // A lower bound is checked because the template's own position lies outside the client area,
    // and the clamp keeps the control from returning there.
    EXPECT_GE(ChildRect(h, IDC_PAST_LEFT).left, borderX);

    // Minimising and restoring moves nothing.
    ShowWindow(h, SW_SHOWNOACTIVATE);
    // A minimised window has a client size of zero. Taken as a size change, it would pull the
    // anchored controls far to the left and up.
    ShowWindow(h, SW_MINIMIZE);
    ShowWindow(h, SW_RESTORE);
    ExpectRect(before[2], ChildRect(h, IDC_DIAGONAL), "after minimise and restore");
    DestroyWindow(h);
}

TEST_F(ResizingTest, AControlRegisteredWhileOpenFollowsFromTheNextChange)
{
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get(), false);
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    HWND h = dlg.m_hWnd;
    const SIZE start = SizeOf(WindowRectOf(h));
    // Without registered controls a size change does nothing.
    Resize(h, start.cx + 20, start.cy);
    const RECT before = ChildRect(h, IDC_DIAGONAL);
    dlg.AddControl(0, CTL_ANCHOR_MOVE_X, GetDlgItem(h, IDC_DIAGONAL));
    dlg.AddControl(IDC_FIXED, 0);
    EXPECT_EQ(1, dlg.ControlCount());
    // The posted size message takes the current size first.
    MSG msg;
    while (PeekMessageW(&msg, h, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    ExpectRect(before, ChildRect(h, IDC_DIAGONAL), "registering moves nothing");
    Resize(h, start.cx + 50, start.cy + 30);
    RECT after = ChildRect(h, IDC_DIAGONAL);
    // The window was 20 wider than at the start when the control was registered and is now 50
    // wider, so the control moves by the difference, 30. The added height does not move it, as it
    // has the X flag alone.
    EXPECT_EQ(before.left + 30, after.left);
    EXPECT_EQ(before.top, after.top);
    DestroyWindow(h);
}

TEST_F(ResizingTest, RectangleIsSavedOnCloseAndRestoredAtTheNextOpening)
{
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get());
    // First opening: no section, the template's size and position.
    RECT opened = {}, moved = {};
    RECT growBefore = {};
    DialogDriver first([&](HWND h) {
        opened = WindowRectOf(h);
        growBefore = ChildRect(h, IDC_GROW);
        // Changes position and size together, so the saved rectangle must carry both. The 70 and
        // 30 pixels of growth are what the grow control has to show after reopening.
        SetWindowPos(h, nullptr, opened.left + 15, opened.top + 25, SizeOf(opened).cx + 70, SizeOf(opened).cy + 30,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        moved = WindowRectOf(h);
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(first.TimedOut());
    ExpectRect(moved, SavedRect(), "saved at close");

    // The same object opens again where it was closed, its controls sized for it.
    RECT reopened = {}, growAfter = {};
    DialogDriver second([&](HWND h) {
        reopened = WindowRectOf(h);
        growAfter = ChildRect(h, IDC_GROW);
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    ExpectRect(moved, reopened, "restored");
    EXPECT_EQ(SizeOf(growBefore).cx + 70, SizeOf(growAfter).cx);
    EXPECT_EQ(SizeOf(growBefore).cy + 30, SizeOf(growAfter).cy);

    // A rectangle smaller than the template grows to it from its own left and top.
    WriteSavedRect({50, 60, 100, 90});
    AnchorDlg small(t.Get());
    ASSERT_TRUE(small.CreateIndirect(t.Get()));
    RECT r = WindowRectOf(small.m_hWnd);
    // The planted rectangle is 50 wide and 30 high, less than the template needs. Left and top
    // hold, so the window grows to the right and down.
    EXPECT_EQ(50, r.left);
    EXPECT_EQ(60, r.top);
    EXPECT_EQ(SizeOf(opened).cx, SizeOf(r).cx);
    EXPECT_EQ(SizeOf(opened).cy, SizeOf(r).cy);
    DestroyWindow(small.m_hWnd);
    // No button was clicked here: destroying the modeless window is enough to save its rectangle.
    ExpectRect(r, SavedRect(), "saved when destroyed");
}

TEST_F(ResizingTest, ARectangleOffEveryMonitorIsBroughtBack)
{
    WriteSavedRect({30000, 20000, 30400, 20300});
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get());
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    RECT r = WindowRectOf(dlg.m_hWnd);
    EXPECT_EQ(400, SizeOf(r).cx);
    EXPECT_EQ(300, SizeOf(r).cy);
    // MONITOR_DEFAULTTONULL gives null when the rectangle touches no monitor, so this asks for an
    // overlap, not for a full fit.
    EXPECT_NE(nullptr, MonitorFromRect(&r, MONITOR_DEFAULTTONULL));
    DestroyWindow(dlg.m_hWnd);
}

TEST_F(ResizingTest, ClosingWhileMinimisedKeepsTheRectangleOfTheMomentOfMinimising)
{
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get());
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    HWND h = dlg.m_hWnd;
    ShowWindow(h, SW_SHOWNOACTIVATE);
    SetWindowPos(h, nullptr, 40, 50, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT before = WindowRectOf(h);
    // Sent as a system command, because ShowWindow minimises without one. The rectangle to be
    // saved at this moment is 40, 50, 540, 450.
    SendMessageW(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ExpectRect(before, SavedRect(), "saved when minimised");
    ASSERT_TRUE(IsIconic(h));
    DestroyWindow(h);
    // Windows parks a minimised window off the screen, so saving again on destruction would
    // replace the good rectangle with that position.
    ExpectRect(before, SavedRect(), "not saved again when closed minimised");
}

TEST_F(ResizingTest, TheGripIsDrawnInTheCornerAndSizesTheWindow)
{
    TemplateBuilder t = AnchorTemplate();
    AnchorDlg dlg(t.Get());
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    HWND h = dlg.m_hWnd;
    ShowWindow(h, SW_SHOWNOACTIVATE);
    UpdateWindow(h);
    RECT client;
    GetClientRect(h, &client);
    const RECT grip = dlg.GripRect();
    EXPECT_EQ(client.right, grip.right);
    EXPECT_EQ(client.bottom, grip.bottom);
    // The system's scroll bar arrow sizes give the grip its width and height, so the expected
    // numbers are asked from the system as well.
    EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), grip.right - grip.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYVSCROLL), grip.bottom - grip.top);

    // A point of the client area inside the window's bottom-right square sizes the window.
    POINT corner = {client.right - 2, client.bottom - 2};
    ClientToScreen(h, &corner);
    POINT middle = {client.right / 2, client.bottom / 2};
    ClientToScreen(h, &middle);
    // Hit testing takes screen coordinates, hence the conversions above. Answering the corner as a
    // sizing border lets Windows do the sizing itself.
    EXPECT_EQ(HTBOTTOMRIGHT, SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));
    EXPECT_EQ(HTCLIENT, SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)));
    dlg.SetGrip(0);
    EXPECT_EQ(HTCLIENT, SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)));
    DestroyWindow(h);
}

// ---------------------------------------------------------------------------------------
// The resizing page in a property sheet

namespace {

// Places the controls by their distance from the right and bottom edges, so the margins are known
// beforehand. The multi-line edit leaves 10 on the right and cy - (30 + cy - 60) = 30 below; the
// button leaves cx - (cx - 50 + 40) = 10 and cy - (cy - 24 + 14) = 10.
TemplateBuilder PageTemplate(short cx, short cy, bool withControls)
{
    TemplateBuilder t(true, DS_CONTROL | WS_CHILD | WS_CAPTION, L"MS Shell Dlg", 8, cx, cy);
    if (withControls) {
        t.Add(0x0081, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, IDC_NUMBER, 10, 10, 60, 12, L"")
            .Add(0x0081, WS_BORDER | ES_MULTILINE, IDC_GROW, 10, 30, cx - 20, cy - 60, L"")
            .Add(0x0080, BS_PUSHBUTTON, IDC_DIAGONAL, cx - 50, cy - 24, 40, 14, L"Corner");
    }
    return t;
}

// Counts the sheet's calls, so the test can tell a refused OK from an accepted one. The activation
// still goes through the base class.
class NumberPage : public CResizingPage {
public:
    explicit NumberPage(const DLGTEMPLATE* t)
    {
        SetTemplate(t);
        AddControl(IDC_GROW, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
        AddControl(IDC_DIAGONAL, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    }
    int m_nValue = 7;
    int m_nApplied = 0;
    int m_nCancelled = 0;
    int m_nActivated = 0;

protected:
    // Works in both directions: fills the field from the member and reads it back on OK. Text that
    // is no integer fails here, which keeps the sheet open.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NUMBER, m_nValue); }
    BOOL OnSetActive() override
    {
        ++m_nActivated;
        return CResizingPage::OnSetActive();
    }
    void OnOK() override { ++m_nApplied; }
    void OnCancel() override { ++m_nCancelled; }
};

class PlainPage : public CPropertyPage {
public:
    explicit PlainPage(const DLGTEMPLATE* t) { SetTemplate(t); }
};

// The margin of a rectangle's right and bottom edges from the page's client area.
SIZE Margin(HWND page, int id)
{
    RECT client, r = ChildRect(page, id);
    GetClientRect(page, &client);
    return {client.right - r.right, client.bottom - r.bottom};
}

SIZE DialogUnits(HWND dialog, int x, int y)
{
    RECT r = {0, 0, x, y};
    MapDialogRect(dialog, &r);
    return {r.right, r.bottom};
}

}  // namespace

TEST_F(ResizingTest, ResizingPageInASheetExchangesDataAndFollowsItsSize)
{
    // Must be set before the sheet runs, since both the page and the frame are expected to use
    // this font.
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    record.SetFace(L"Courier New");
    record.m_wSize = 11;
    // The second page is larger: the sheet makes the first page as large, and its
    // anchored controls keep their margins to the page's edges.
    TemplateBuilder small = PageTemplate(150, 90, true);
    TemplateBuilder large = PageTemplate(260, 160, false);
    NumberPage page(small.Get());
    PlainPage other(large.Get());
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxSheetTestOwner";
    RegisterClassW(&wc);
    HWND ownerWindow = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                       200, nullptr, nullptr, wc.hInstance, nullptr);
    CWnd owner;
    owner.Attach(ownerWindow);
    CPropertySheet sheet(L"Sheet", &owner);
    sheet.AddPage(&page);
    sheet.AddPage(&other);

    CString pageFace, frameFace;
    // True, like the -2 of the active index below, is a value the checks reject, so steps that did
    // not run cannot pass.
    bool ownerEnabled = true;
    SIZE growMargin = {}, cornerMargin = {}, expectedGrow = {}, expectedCorner = {};
    RECT cornerBefore = {}, cornerAfter = {}, cornerShrunk = {};
    bool stayedOpen = false;
    int activeIndex = -2;
    DialogDriver driver([&](HWND h) {
        HWND p = page.m_hWnd;
        ASSERT_NE(nullptr, p);
        activeIndex = sheet.GetActiveIndex();
        LOGFONTW lf = {};
        GetObjectW((HFONT)SendMessageW(p, WM_GETFONT, 0, 0), sizeof lf, &lf);
        pageFace = lf.lfFaceName;
        GetObjectW((HFONT)SendMessageW(h, WM_GETFONT, 0, 0), sizeof lf, &lf);
        frameFace = lf.lfFaceName;
        ownerEnabled = IsWindowEnabled(ownerWindow) != FALSE;
        growMargin = Margin(p, IDC_GROW);
        cornerMargin = Margin(p, IDC_DIAGONAL);
        expectedGrow = DialogUnits(p, 10, 30);
        expectedCorner = DialogUnits(p, 10, 10);
        // Sized by hand: moved by the change, nothing clamped.
        cornerBefore = ChildRect(p, IDC_DIAGONAL);
        RECT pr = WindowRectOf(p);
        SetWindowPos(p, nullptr, 0, 0, SizeOf(pr).cx + 20, SizeOf(pr).cy + 10, SWP_NOMOVE | SWP_NOZORDER);
        cornerAfter = ChildRect(p, IDC_DIAGONAL);
        // Going from 20 above the original width to 500 below it is a change of -520, which
        // carries the button's left edge below zero. Unlike the dialog, the page does not clamp
        // it.
        SetWindowPos(p, nullptr, 0, 0, SizeOf(pr).cx - 500, SizeOf(pr).cy, SWP_NOMOVE | SWP_NOZORDER);
        cornerShrunk = ChildRect(p, IDC_DIAGONAL);

        // A refused value keeps the sheet open on the page.
        SetDlgItemTextW(p, IDC_NUMBER, L"abc");
        Click(h, IDOK);
        stayedOpen = IsWindow(h) && IsWindowVisible(h);
        SetDlgItemTextW(p, IDC_NUMBER, L"42");
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, sheet.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(0, activeIndex);
    EXPECT_EQ(CString(L"Courier New"), pageFace);
    EXPECT_EQ(CString(L"Courier New"), frameFace);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));
    // The measured margin is a difference of separately rounded edges, so it may be one pixel off
    // the margin converted in one step.
    EXPECT_NEAR(expectedGrow.cx, growMargin.cx, 1);
    EXPECT_NEAR(expectedGrow.cy, growMargin.cy, 1);
    EXPECT_NEAR(expectedCorner.cx, cornerMargin.cx, 1);
    EXPECT_NEAR(expectedCorner.cy, cornerMargin.cy, 1);
    EXPECT_EQ(cornerBefore.left + 20, cornerAfter.left);
    EXPECT_EQ(cornerBefore.top + 10, cornerAfter.top);
    EXPECT_EQ(cornerAfter.left - 520, cornerShrunk.left);
    EXPECT_LT(cornerShrunk.left, 0);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Enter an integer."), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ(42, page.m_nValue);
    // One call for two clicks on OK: the refused one did not reach the page's OnOK.
    EXPECT_EQ(1, page.m_nApplied);
    EXPECT_EQ(0, page.m_nCancelled);
    EXPECT_EQ(nullptr, page.m_hWnd);
    EXPECT_EQ(nullptr, sheet.m_hWnd);

    // Cancel keeps the member and tells the page; the same sheet runs again.
    DialogDriver cancel([&](HWND h) {
        SetDlgItemTextW(page.m_hWnd, IDC_NUMBER, L"99");
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, sheet.DoModal());
    EXPECT_FALSE(cancel.TimedOut());
    EXPECT_EQ(42, page.m_nValue);
    EXPECT_EQ(1, page.m_nCancelled);
    EXPECT_EQ(2, page.m_nActivated);
    owner.Detach();
    DestroyWindow(ownerWindow);
}

// Both sheets return -1 and leave no dialog in the thread: one has no pages, the other a page
// whose template id has no resource.
TEST_F(ResizingTest, SheetWithoutPagesOrWithAMissingTemplateIsNotShown)
{
    CPropertySheet empty(L"Empty");
    EXPECT_EQ(-1, empty.DoModal());
    CPropertyPage missing(4711);
    CPropertySheet sheet(L"Missing");
    sheet.AddPage(&missing);
    EXPECT_EQ(-1, sheet.DoModal());
    EXPECT_TRUE(LxTest::ThreadDialogs().empty());
}
