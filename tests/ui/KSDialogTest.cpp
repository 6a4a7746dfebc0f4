// The dialog layer and the dialog base: modal and modeless runs from templates, the
// font put into the template, data exchange with its refusals, the owner's state during
// a modal run, and the focus when a control is disabled.
#include "ui/KSDialog.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using LxTest::Click;
using LxTest::DialogDriver;
using LxTest::TemplateBuilder;

namespace {

// The three radio ids follow one another, because CheckRadioButton works on a range of ids.
// DDX_Radio is given the first of them.
enum { IDC_NUMBER = 100, IDC_TRISTATE = 101, IDC_RADIO1 = 102, IDC_RADIO2 = 103, IDC_RADIO3 = 104, IDC_TEXT = 105,
       IDC_AFTER = 106 };

// Builds the dialog that the tests share, in the classic or the extended template format. Class
// 0x0081 is the system's edit control and 0x0080 its button. WS_GROUP on the first radio opens the
// group and WS_GROUP on IDC_TEXT closes it, which keeps the IDC_AFTER box out of it. The order of
// the calls is the tab order that the focus test relies on. A null face makes a template without a
// font.
TemplateBuilder StandardTemplate(bool extended, const wchar_t* face = L"MS Shell Dlg", WORD size = 8,
                                 DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
{
    TemplateBuilder t(extended, style, face, size);
    t.Add(0x0081, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, IDC_NUMBER, 10, 10, 60, 12, L"")
        .Add(0x0080, BS_AUTO3STATE | WS_TABSTOP, IDC_TRISTATE, 10, 26, 80, 10, L"Three")
        .Add(0x0080, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IDC_RADIO1, 10, 40, 80, 10, L"One")
        .Add(0x0080, BS_AUTORADIOBUTTON, IDC_RADIO2, 10, 52, 80, 10, L"Two")
        .Add(0x0080, BS_AUTORADIOBUTTON, IDC_RADIO3, 10, 64, 80, 10, L"Three")
        .Add(0x0081, WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, IDC_TEXT, 10, 78, 100, 12, L"")
        .Add(0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, IDC_AFTER, 10, 92, 80, 10, L"After")
        .Add(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 100, 100, 40, 14, L"OK")
        .Add(0x0080, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 150, 100, 40, 14, L"Cancel");
    return t;
}

// A dialog with a member for each kind of exchange and with hooks for the tests. The base gets
// template id 0, since the template comes from memory: it is handed over in the constructor for
// DoModal, or later to CreateIndirect for a modeless window.
class TestDlg : public CKSDialog {
public:
    explicit TestDlg(const DLGTEMPLATE* t = nullptr, CWnd* parent = nullptr) : CKSDialog(0, parent)
    {
        if (t) InitModalIndirect(t, parent);
    }
    using CDialog::CreateIndirect;

    int m_nNumber = 7;
    // 2 is the third state of the box, the same value as BST_INDETERMINATE.
    int m_nCheck = 2;
    // A zero-based place in the group, so 1 is the second button; -1 means that none is checked.
    int m_nRadio = 1;
    CString m_strText = L"abc";
    // Called at the end of OnInitDialog, for tests that end the dialog or throw while it is still
    // being set up.
    std::function<void(TestDlg&)> m_onInit;
    // A copy of the font's description taken while the window exists, so it can still be read
    // after the dialog has closed. It stays zero if the dialog reports no font.
    LOGFONTW m_font = {};
    int m_nHelp = 0;
    // When set, the dialog answers WM_HELP itself and the base does not get to see it.
    bool m_bOwnHelp = false;

protected:
    // Counts the request and does not call the base, so no help is opened during a test.
    void OnHelp() override { ++m_nHelp; }
    BOOL OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (msg == WM_HELP && m_bOwnHelp) {
            result = TRUE;
            return TRUE;
        }
        return CKSDialog::OnMessage(msg, wParam, lParam, result);
    }
    // The order matters to the tests: the exchange stops at the first field that is refused, so a
    // bad number leaves the members after it untouched.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NUMBER, m_nNumber);
        DDX_Check(pDX, IDC_TRISTATE, m_nCheck);
        DDX_Radio(pDX, IDC_RADIO1, m_nRadio);
        DDX_Text(pDX, IDC_TEXT, m_strText);
    }
    BOOL OnInitDialog() override
    {
        // The base does its part first, so that m_onInit meets a dialog that has been through it.
        CKSDialog::OnInitDialog();
        // WM_GETFONT gives null for a window that uses the system font.
        HFONT font = (HFONT)SendMessage(WM_GETFONT);
        if (font) GetObjectW(font, sizeof m_font, &m_font);
        if (m_onInit) m_onInit(*this);
        return TRUE;
    }
};

int ScreenDpi()
{
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi;
}

// Turns points into the height a LOGFONT carries. It is negative because it means the height of
// the characters and not of the cell. At 96 dpi, 9 points give 9 * 96 / 72 = 12, thus -12, and 11
// points give 14.67, which MulDiv rounds to 15, thus -15.
int HeightOfPoints(int points)
{
    return -MulDiv(points, ScreenDpi(), 72);
}

// Holds the shared font record as a test sets it and puts the empty record back after.
class FontRecordReset {
public:
    // The record belongs to the whole process, so a font left in it would show up in the dialogs
    // of the tests that follow.
    ~FontRecordReset() { LxGetPropPageFontInfo().Empty(); }
};

// A profile of this process's own for the "Dialog Font" values, removed afterwards.
class OwnProfile {
public:
    // The old name is copied before it is replaced, and the destructor sets it again.
    OwnProfile() : m_saved(LxGetApp()->m_pszProfileName)
    {
        static int counter = 0;
        CString name;
        // The process id keeps test programs that run side by side apart, and the counter does the
        // same for several objects in one program.
        name.Format(L"LX32 dialog test %lu.%d", GetCurrentProcessId(), ++counter);
        LxGetApp()->SetProfileName(name);
    }
    ~OwnProfile()
    {
        // The section is cleared before the key above it, since RegDeleteKeyW refuses a key that
        // still has subkeys. The old name comes back last, so that both deletions are made under
        // the test's own name.
        LxGetApp()->DeleteProfileValue(L"Settings", nullptr);
        RegDeleteKeyW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_saved);
    }

private:
    CString m_saved;
};

// Starts each test with no message boxes on record, so that the counts in it are its own. The font
// record is emptied when the fixture is destroyed, also after a test that an ASSERT has cut short.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { LxTest::MessageBoxes().Clear(); }
    FontRecordReset m_fontReset;
};

}  // namespace

TEST_F(DialogTest, MissingTemplateEndsTheModalRunWithMinusOne)
{
    CKSDialog base(4711);
    // The run has to report failure through its result; nothing is thrown and no window may be
    // left behind, which the last check of the test confirms.
    EXPECT_EQ(-1, base.DoModal());
    CDialog plain(4711);
    EXPECT_EQ(-1, plain.DoModal());
    EXPECT_FALSE(plain.Create(4711));
    EXPECT_EQ(nullptr, plain.m_hWnd);
    EXPECT_TRUE(LxTest::ThreadDialogs().empty());
}

TEST_F(DialogTest, DataExchangeShowsAndTakesBackTheMembers)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended template" : "classic template");
        TemplateBuilder t = StandardTemplate(extended);
        TestDlg dlg;
        // A modeless dialog needs no driver: the call returns with the window made and
        // OnInitDialog done, and the test can work on the controls directly.
        ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
        HWND h = dlg.m_hWnd;
        // The members' start values must already be in the controls: 7, the third state, the
        // second radio and "abc".
        EXPECT_EQ(CString(L"7"), CWnd::TextOf(GetDlgItem(h, IDC_NUMBER)));
        EXPECT_EQ((UINT)BST_INDETERMINATE, IsDlgButtonChecked(h, IDC_TRISTATE));
        EXPECT_EQ((UINT)BST_UNCHECKED, IsDlgButtonChecked(h, IDC_RADIO1));
        EXPECT_EQ((UINT)BST_CHECKED, IsDlgButtonChecked(h, IDC_RADIO2));
        EXPECT_EQ(CString(L"abc"), CWnd::TextOf(GetDlgItem(h, IDC_TEXT)));

        // The blanks round the number are accepted and do not become part of the value.
        SetDlgItemTextW(h, IDC_NUMBER, L" -42 ");
        CheckDlgButton(h, IDC_TRISTATE, BST_CHECKED);
        CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, IDC_RADIO3);
        SetDlgItemTextW(h, IDC_TEXT, L"typed");
        // The box outside the group must not count as a member of it.
        CheckDlgButton(h, IDC_AFTER, BST_CHECKED);
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(-42, dlg.m_nNumber);
        EXPECT_EQ(1, dlg.m_nCheck);
        EXPECT_EQ(2, dlg.m_nRadio);
        EXPECT_EQ(CString(L"typed"), dlg.m_strText);

        // The id 0 lies outside the range, so no radio of the group is left checked, and the
        // exchange has to report that as -1.
        CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, 0);
        CheckDlgButton(h, IDC_RADIO3, BST_UNCHECKED);
        EXPECT_TRUE(dlg.UpdateData(TRUE));
        EXPECT_EQ(-1, dlg.m_nRadio);
    }
}

TEST_F(DialogTest, IntegerFieldsTakeOnlyWholeNumbersThatFit)
{
    // The value is used for accepted texts; for a refused one it has no meaning.
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // The limits of a 32-bit int are tried from both sides at the top: 2147483647 fits and
    // 2147483648 is refused. The smallest value is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit an int before the minus is applied.
    const Case cases[] = {
        {L"0", true, 0},           {L"+17", true, 17},        {L"  -3600\t", true, -3600},
        {L"2147483647", true, 2147483647}, {L"-2147483648", true, -2147483647 - 1},
        {L"", false, 0},           {L"12a", false, 0},        {L"1.5", false, 0},
        {L"- 3", false, 0},        {L"2147483648", false, 0}, {L"99999999999999999999", false, 0},
        {L"0x10", false, 0},       {L"+", false, 0},
    };
    TemplateBuilder t = StandardTemplate(true);
    TestDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text [" << c.text << "]");
        LxTest::MessageBoxes().Clear();
        // 99 is not the value of any text in the table, so a member that was not written can be
        // told from one that was. The check box is set against its member for the same purpose: 0
        // after the exchange means that it never got as far as that field.
        dlg.m_nNumber = 99;
        dlg.m_nCheck = 0;
        SetDlgItemTextW(dlg.m_hWnd, IDC_NUMBER, c.text);
        CheckDlgButton(dlg.m_hWnd, IDC_TRISTATE, BST_CHECKED);
        EXPECT_EQ(c.ok ? TRUE : FALSE, dlg.UpdateData(TRUE));
        if (c.ok) {
            EXPECT_EQ(c.value, dlg.m_nNumber);
            EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
        } else {
            // The member keeps its value, the exchange stops at the field, and the user is told.
            EXPECT_EQ(99, dlg.m_nNumber);
            EXPECT_EQ(0, dlg.m_nCheck);
            ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
            EXPECT_EQ(CString(L"Enter an integer."), LxTest::MessageBoxes().Shown()[0].text);
            // The focus has to be in the refused field, so that the user can correct it at once.
            EXPECT_EQ(dlg.GetDlgItem(IDC_NUMBER), GetFocus());
        }
    }
}

TEST_F(DialogTest, ModalRunEndsWithTheButtonAndKeepsARefusedValueOpen)
{
    TemplateBuilder t = StandardTemplate(true);
    TestDlg dlg(t.Get());
    bool stayedOpen = false;
    DialogDriver driver([&](HWND h) {
        SetDlgItemTextW(h, IDC_NUMBER, L"12a");
        // This OK must not end the run: the exchange refuses "12a", the message is recorded and
        // the focus goes to the field. The second OK, after the correction, ends it.
        Click(h, IDOK);
        stayedOpen = IsWindow(h) && IsWindowVisible(h) && GetFocus() == GetDlgItem(h, IDC_NUMBER);
        SetDlgItemTextW(h, IDC_NUMBER, L"5");
        CheckRadioButton(h, IDC_RADIO1, IDC_RADIO3, IDC_RADIO1);
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"Enter an integer."), LxTest::MessageBoxes().Shown()[0].text);
    EXPECT_EQ(5, dlg.m_nNumber);
    EXPECT_EQ(0, dlg.m_nRadio);
    // The object has let go of its window, which is what allows it to be run a second time below.
    EXPECT_EQ(nullptr, dlg.m_hWnd);

    // Cancel takes nothing back; the same object runs again.
    DialogDriver cancel([](HWND h) {
        SetDlgItemTextW(h, IDC_NUMBER, L"8");
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(cancel.TimedOut());
    EXPECT_EQ(5, dlg.m_nNumber);
}

// F1 in a control reaches the dialog as the system's help request and opens the
// dialog's own topic, as the Help button does; a dialog that answers the request
// itself keeps it (the wait for it then runs out).
TEST_F(DialogTest, F1InAControlOpensTheDialogsHelp)
{
    TemplateBuilder t = StandardTemplate(true);
    // The Help button is added by this test alone; the shared template does not have it.
    t.Add(0x0080, BS_PUSHBUTTON | WS_TABSTOP, ID_HELP, 10, 100, 40, 14, L"Help");
    for (bool own : {false, true}) {
        TestDlg dlg(t.Get());
        dlg.m_bOwnHelp = own;
        std::vector<int> counts;
        DialogDriver driver([&](HWND h) {
            // SendInput types into whichever window has the keyboard, so the dialog has to be in
            // front and the focus in one of its controls.
            SetForegroundWindow(h);
            SetFocus(GetDlgItem(h, IDC_TEXT));
            // The system makes the help request from a real key, not from a posted one.
            INPUT keys[2] = {};
            keys[0].type = keys[1].type = INPUT_KEYBOARD;
            keys[0].ki.wVk = keys[1].ki.wVk = VK_F1;
            keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, keys, sizeof(INPUT));
            // Waits up to half a second for the key to arrive and become a help request, handing
            // out the thread's messages meanwhile. If the dialog keeps the request, the counter
            // stays 0 and the whole time passes.
            for (DWORD start = GetTickCount(); GetTickCount() - start < 500 && dlg.m_nHelp == 0;) {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
                Sleep(10);
            }
            counts.push_back(dlg.m_nHelp);
            // The button reaches OnHelp by way of a command and not of WM_HELP, so it counts in
            // both rounds: 1 then 2 normally, 0 then 1 when the dialog answers the request itself.
            Click(h, ID_HELP);
            counts.push_back(dlg.m_nHelp);
            Click(h, IDCANCEL);
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(own ? (std::vector<int>{0, 1}) : (std::vector<int>{1, 2}), counts) << own;
    }
}

TEST_F(DialogTest, OwnerIsDisabledWhileTheModalRunLasts)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LxDialogTestOwner";
    RegisterClassW(&wc);
    HWND ownerWindow = CreateWindowExW(0, wc.lpszClassName, L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                       200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, ownerWindow);
    CWnd owner;
    owner.Attach(ownerWindow);

    TemplateBuilder t = StandardTemplate(false);
    TestDlg dlg(t.Get(), &owner);
    bool ownerEnabled = true;
    HWND dialogOwner = nullptr;
    DialogDriver driver([&](HWND h) {
        // The owner's state has to be read from inside the run, because it is enabled again by the
        // time DoModal returns.
        ownerEnabled = IsWindowEnabled(ownerWindow) != FALSE;
        dialogOwner = GetWindow(h, GW_OWNER);
        Click(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(ownerWindow, dialogOwner);
    EXPECT_TRUE(IsWindowEnabled(ownerWindow));

    // An owner that the caller disabled itself stays disabled.
    EnableWindow(ownerWindow, FALSE);
    DialogDriver again([](HWND h) { Click(h, IDOK); });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_FALSE(IsWindowEnabled(ownerWindow));
    // The wrapper gives up the handle before the window is destroyed.
    owner.Detach();
    DestroyWindow(ownerWindow);
}

TEST_F(DialogTest, EndingOrFailingDuringInitialisationMakesNoWindow)
{
    TemplateBuilder t = StandardTemplate(true);
    {
        TestDlg dlg(t.Get());
        // EndDialog is called before the dialog has been shown. Its value must still come out of
        // DoModal, and not the -1 of a failed start.
        dlg.m_onInit = [](TestDlg& d) { d.EndDialog(IDCANCEL); };
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }
    {
        // A framework exception is shown; the run gives -1.
        TestDlg dlg(t.Get());
        // The exception is thrown inside the system's call that creates the window, so it has to
        // be caught there and turned into the result of the run.
        dlg.m_onInit = [](TestDlg&) { CFileException::Throw(CFileException::fileNotFound, 2, L"C:\\gone.txt"); };
        EXPECT_EQ(-1, dlg.DoModal());
        EXPECT_EQ(1u, LxTest::MessageBoxes().Shown().size());
        EXPECT_EQ(nullptr, dlg.m_hWnd);
    }
    {
        // Any other exception is dropped without a word.
        LxTest::MessageBoxes().Clear();
        TestDlg dlg(t.Get());
        dlg.m_onInit = [](TestDlg&) { throw std::runtime_error("fault"); };
        EXPECT_EQ(-1, dlg.DoModal());
        EXPECT_TRUE(LxTest::MessageBoxes().Shown().empty());
    }
    EXPECT_TRUE(LxTest::ThreadDialogs().empty());
}

TEST_F(DialogTest, AnExceptionInAHandlerIsShownAndTheDialogGoesOn)
{
    // Throws from the command handler for one control and passes the other commands on, so OK
    // still works after the failure.
    class ThrowingDlg : public TestDlg {
    public:
        using TestDlg::TestDlg;

    protected:
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
        {
            if (LOWORD(wParam) == IDC_AFTER) throw CInvalidArgException(L"handler failed");
            return TestDlg::OnCommand(wParam, lParam);
        }
    };
    TemplateBuilder t = StandardTemplate(true);
    ThrowingDlg dlg(t.Get());
    bool open = false;
    DialogDriver driver([&](HWND h) {
        Click(h, IDC_AFTER);
        // Read after the throwing click and before OK, to show that the failure by itself did not
        // close the dialog.
        open = IsWindowVisible(h) != FALSE;
        Click(h, IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(open);
    ASSERT_EQ(1u, LxTest::MessageBoxes().Shown().size());
    EXPECT_EQ(CString(L"handler failed"), LxTest::MessageBoxes().Shown()[0].text);
}

TEST_F(DialogTest, TheQuitMessageEndsTheModalRunAndIsPostedAgain)
{
    TemplateBuilder t = StandardTemplate(true);
    TestDlg dlg(t.Get());
    // The quit message is taken by the dialog's own loop. If it were swallowed there, the
    // program's outer loop would never learn that it has to end, so the dialog has to post it
    // again with the same exit code.
    DialogDriver driver([](HWND) { PostQuitMessage(3); });
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    MSG msg;
    // Taking the message out of the queue also keeps it from ending a dialog of a later test.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
}

// ---------------------------------------------------------------------------------------
// The dialog font

namespace {

struct ShownFont {
    CString face;
    LONG height = 0;
};

// Runs the dialog once and cancels it. The font comes from the copy made in OnInitDialog, as the
// window is gone by the time it is read here.
ShownFont RunModalAndReadFont(const DLGTEMPLATE* t)
{
    TestDlg dlg(t);
    DialogDriver driver([](HWND h) { Click(h, IDCANCEL); });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_FALSE(driver.TimedOut());
    return {dlg.m_font.lfFaceName, dlg.m_font.lfHeight};
}

// CreateIndirect runs OnInitDialog before it returns, so the font can be read straight away and no
// driver is needed.
ShownFont CreateModelessAndReadFont(const DLGTEMPLATE* t)
{
    TestDlg dlg;
    EXPECT_TRUE(dlg.CreateIndirect(t));
    return {dlg.m_font.lfFaceName, dlg.m_font.lfHeight};
}

}  // namespace

TEST_F(DialogTest, ModalRunShowsTheUsersFontAndModelessTheTemplates)
{
    // A reference to the shared record: the values set here are the ones the modal runs below pick
    // up.
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    record.SetFace(L"Courier New");
    record.m_wSize = 11;
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended template" : "classic template");
        TemplateBuilder t = StandardTemplate(extended, L"Times New Roman", 9);
        ShownFont modal = RunModalAndReadFont(t.Get());
        EXPECT_EQ(CString(L"Courier New"), modal.face);
        EXPECT_EQ(HeightOfPoints(11), modal.height);
        // The same template is used without a modal run, so the user's font must not have been
        // written into it for good.
        ShownFont modeless = CreateModelessAndReadFont(t.Get());
        EXPECT_EQ(CString(L"Times New Roman"), modeless.face);
        EXPECT_EQ(HeightOfPoints(9), modeless.height);
    }
}

TEST_F(DialogTest, TemplateWithoutFontGetsTheSystemsGuiFont)
{
    _AFX_PROPPAGEFONTINFO& record = LxGetPropPageFontInfo();
    // A user font is set although it must not appear: a template without a font of its own is to
    // get the system's GUI font even then.
    record.SetFace(L"Courier New");
    record.m_wSize = 11;
    CString guiFace;
    WORD guiSize = 0;
    GetSystemDialogFont(guiFace, guiSize);
    ASSERT_FALSE(guiFace.IsEmpty());
    ASSERT_GT(guiSize, 0);
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended template" : "classic template");
        TemplateBuilder t = StandardTemplate(extended, nullptr);
        ShownFont modal = RunModalAndReadFont(t.Get());
        EXPECT_EQ(guiFace, modal.face);
        EXPECT_EQ(HeightOfPoints(guiSize), modal.height);
    }
}

TEST_F(DialogTest, DialogFontComesFromTheProfileOrTheSystemsPropertySheetFont)
{
    // Has to come before the first write, so that the settings go to the test's own profile and
    // not to the real one.
    OwnProfile profile;
    CWinApp* app = LxGetApp();

    // No face: nothing changes, whatever the size says.
    app->WriteProfileInt(L"Settings", L"Dialog Font Size", 14);
    // A size of 14 is stored, but without a face the load reports failure and leaves the record's
    // size at 0.
    EXPECT_FALSE(LoadDialogFont());
    EXPECT_EQ(0, LxGetPropPageFontInfo().m_wSize);
    CString sheetFace;
    WORD sheetSize = 0;
    ASSERT_TRUE(LxGetPropSheetFont(sheetFace, sheetSize, FALSE));
    EXPECT_FALSE(sheetFace.IsEmpty());
    EXPECT_NE(0, sheetSize);
    EXPECT_NE(0xFFFF, sheetSize);
    TemplateBuilder t = StandardTemplate(true, L"Times New Roman", 9);
    // With the record empty, the modal run falls back on the property-sheet font, in place of the
    // Times New Roman the template names.
    ShownFont shown = RunModalAndReadFont(t.Get());
    EXPECT_EQ(sheetFace, shown.face);
    EXPECT_EQ(HeightOfPoints(sheetSize), shown.height);

    // The size of 14 written at the start is still in the profile, so adding the face is enough to
    // make the setting complete.
    app->WriteProfileString(L"Settings", L"Dialog Font", L"Courier New");
    EXPECT_TRUE(LoadDialogFont());
    shown = RunModalAndReadFont(t.Get());
    EXPECT_EQ(CString(L"Courier New"), shown.face);
    EXPECT_EQ(HeightOfPoints(14), shown.height);

    // The size's default is 8.
    app->DeleteProfileValue(L"Settings", L"Dialog Font Size");
    EXPECT_TRUE(LoadDialogFont());
    EXPECT_EQ(8, LxGetPropPageFontInfo().m_wSize);

    // Size 0: the record counts as not loaded and is filled with the property-sheet font.
    app->WriteProfileInt(L"Settings", L"Dialog Font Size", 0);
    // The load still reports success, since a face was found; it is the later run that treats size
    // 0 as no font.
    EXPECT_TRUE(LoadDialogFont());
    shown = RunModalAndReadFont(t.Get());
    EXPECT_EQ(sheetFace, shown.face);
    EXPECT_EQ(HeightOfPoints(sheetSize), shown.height);

    // A reset puts the property-sheet font in place of the user's.
    app->WriteProfileInt(L"Settings", L"Dialog Font Size", 12);
    EXPECT_TRUE(LoadDialogFont());
    // The load just before put Courier New with 12 points into the record, so the values checked
    // below can only come from the reset.
    EXPECT_EQ(1, ResetDialogFont(FALSE));
    EXPECT_EQ(sheetFace, CString(LxGetPropPageFontInfo().m_pszFaceName));
    EXPECT_EQ(sheetSize, LxGetPropPageFontInfo().m_wSize);
}

TEST_F(DialogTest, TemplateFontCanBeReadAndReplaced)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended template" : "classic template");
        TemplateBuilder t = StandardTemplate(extended, L"MS Shell Dlg", 8);
        // The measured length has to agree with the number of bytes the builder wrote, controls
        // included.
        EXPECT_EQ(t.Size(), CDialogTemplate::Measure(t.Get()));
        // A template cut short is malformed, not read past its end.
        EXPECT_EQ(0u, CDialogTemplate::Measure(t.Get(), t.Size() - 2));

        CDialogTemplate copy;
        ASSERT_TRUE(copy.SetTemplate(t.Get()));
        CString face;
        WORD size = 0;
        ASSERT_TRUE(copy.GetFont(face, size));
        EXPECT_EQ(CString(L"MS Shell Dlg"), face);
        EXPECT_EQ(8, size);
        // The font stands in the header in front of the controls, so a name of 23 characters in
        // place of 12 moves them all. Each control has to start on a four-byte boundary again, or
        // the system would misread the rest of the template.
        ASSERT_TRUE(copy.SetFont(L"A much longer face name", 13));
        ASSERT_TRUE(copy.GetFont(face, size));
        EXPECT_EQ(CString(L"A much longer face name"), face);
        EXPECT_EQ(13, size);
        // The controls came along: the copy still makes the whole dialog.
        TestDlg dlg;
        ASSERT_TRUE(dlg.CreateIndirect(copy.Get()));
        EXPECT_NE(nullptr, dlg.GetDlgItem(IDCANCEL));
        EXPECT_EQ(CString(L"abc"), dlg.GetDlgItemText(IDC_TEXT));

        TemplateBuilder bare = StandardTemplate(extended, nullptr);
        // The same object takes a second template, and nothing of the first, its font above all,
        // may remain.
        ASSERT_TRUE(copy.SetTemplate(bare.Get()));
        EXPECT_FALSE(copy.GetFont(face, size));
        // This template has no font fields at all. They have to be inserted and the DS_SETFONT
        // style set, because the system looks for a font in the header only if that style is
        // there.
        ASSERT_TRUE(copy.SetFont(L"Arial", 10));
        ASSERT_TRUE(copy.GetFont(face, size));
        EXPECT_EQ(CString(L"Arial"), face);
        TestDlg bareDlg;
        ASSERT_TRUE(bareDlg.CreateIndirect(copy.Get()));
        EXPECT_EQ(CString(L"Arial"), CString(bareDlg.m_font.lfFaceName));
        EXPECT_NE(nullptr, bareDlg.GetDlgItem(IDCANCEL));
    }
}

// ---------------------------------------------------------------------------------------
// Enabling and disabling controls

TEST_F(DialogTest, DisablingTheFocusedControlHandsTheFocusOn)
{
    TemplateBuilder t = StandardTemplate(true);
    TestDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(t.Get()));
    // The dialog is shown and brought to the front first, so that the focus calls below act on an
    // active window.
    ShowWindow(dlg.m_hWnd, SW_SHOW);
    SetForegroundWindow(dlg.m_hWnd);
    HWND number = dlg.GetDlgItem(IDC_NUMBER);
    HWND text = dlg.GetDlgItem(IDC_TEXT);
    HWND after = dlg.GetDlgItem(IDC_AFTER);
    HWND ok = dlg.GetDlgItem(IDOK);
    HWND cancel = dlg.GetDlgItem(IDCANCEL);

    // To the next enabled tab stop after it.
    SetFocus(text);
    ASSERT_EQ(text, GetFocus());
    // IDC_AFTER comes next because it follows IDC_TEXT in the template. The text field stays
    // disabled for the rest of the test.
    EnableDlgControl(text, FALSE);
    EXPECT_FALSE(IsWindowEnabled(text));
    EXPECT_EQ(after, GetFocus());

    // Not the focused one: the focus stays.
    EnableDlgControl(number, FALSE);
    EXPECT_EQ(after, GetFocus());
    // Enabling a control must not draw the focus to it. The number field is also needed again for
    // the next step, where it is the first tab stop.
    EnableDlgControl(number, TRUE);
    EXPECT_TRUE(IsWindowEnabled(number));
    EXPECT_EQ(after, GetFocus());

    // The last control: round to the first enabled tab stop of the dialog.
    SetFocus(cancel);
    // Cancel is the last control in the template, so the search has to start over from the top and
    // finds the number field.
    EnableDlgControl(cancel, FALSE);
    EXPECT_EQ(number, GetFocus());

    // No tab stop left anywhere: the dialog itself, which hands the focus to a control
    // of its own choosing, never the disabled one.
    for (int id : {IDC_NUMBER, IDC_TRISTATE, IDC_RADIO1, IDC_AFTER})
        EnableWindow(dlg.GetDlgItem(id), FALSE);
    // The text field and Cancel are still disabled from the steps above, so with these four
    // disabled as well, OK is the last enabled control among those the template marks as tab
    // stops.
    SetFocus(ok);
    EnableDlgControl(ok, FALSE);
    HWND focus = GetFocus();
    EXPECT_NE(ok, focus);
    // Which window ends up with the focus is left to the dialog; it has to be the dialog or
    // something inside it.
    EXPECT_TRUE(focus == dlg.m_hWnd || IsChild(dlg.m_hWnd, focus));
}
