// The modeless find dialogs of the lists and of the context text answer the dialog keys
// while a modal dialog's loop runs (the program's windows all live inside one): Tab
// moves on from the text, Enter finds, Esc closes the dialog; also while a loop the
// system runs (a property sheet's, a message box's) is going.
#include "results/ContextRichEdit.h"
#include "results/HorizScrListBox.h"
#include "ui/KsListView.h"
#include "DialogDriver.h"
#include "resource.h"
#include "framework/LxDialog.h"
#include "ui/TemplateBuilder.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the queued steps one by one, each from its own posted message, so that every
// key posted by a step has gone through the message loop before the next step looks.
class StepRunner {
public:
    // The window class is registered once per process, while each runner gets its own window.
    StepRunner()
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LxTestStepRunner";
            RegisterClassW(&wc);
            registered = true;
        }
        // A message-only window is never shown or activated, so it cannot disturb the focus that
        // the steps examine.
        m_hWnd = CreateWindowExW(0, L"LxTestStepRunner", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // Messages that arrive during creation find no object yet, and Proc passes them to the
        // default procedure.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~StepRunner() { DestroyWindow(m_hWnd); }
    // Not copyable: the window holds this object's address, and a copy would destroy the same
    // window a second time.
    StepRunner(const StepRunner&) = delete;
    StepRunner& operator=(const StepRunner&) = delete;

    void Then(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    void Start() { PostMessageW(m_hWnd, WM_APP, 0, 0); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        StepRunner* self = (StepRunner*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (msg != WM_APP || !self) return DefWindowProcW(hwnd, msg, wParam, lParam);
        if (self->m_next < self->m_steps.size()) {
            // The index moves on before the step runs, so a step that pumps messages itself would
            // not start over. The next message is posted after the step and therefore queues
            // behind the keys it posted. After the last step one more message arrives, finds
            // nothing left and ends the chain.
            self->m_steps[self->m_next++]();
            PostMessageW(hwnd, WM_APP, 0, 0);
        }
        return 0;
    }
    HWND m_hWnd;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
};

void PostKey(HWND window, WPARAM key)
{
    // Posted rather than sent, because dialog keys are recognised by the message loop, which a
    // sent message bypasses.
    PostMessageW(window, WM_KEYDOWN, key, 0);
    // The two top bits mark a key that was down and is now being released, as a real WM_KEYUP
    // carries them.
    PostMessageW(window, WM_KEYUP, key, 0xC0000000);
}

// One owner of a find dialog: made inside the host, asked to open its dialog, and asked
// whether the last find selected what it should.
struct Owner {
    const char* name;
    std::function<void(HWND host)> make;
    std::function<void()> openFind;
    // Asked anew each time instead of being stored, since it turns null when the dialog closes.
    std::function<CFindReplaceDialog*()> dialog;
    std::function<bool()> foundTarget;
};

// The third of four rows in both lists, so index 2, and away from the start so that a find has to
// move.
const wchar_t kTarget[] = L"gamma";

}  // namespace

TEST(FindDialogKeys, TabEnterAndEscWorkInTheFindDialogsOfListsAndContextText)
{
    ASSERT_TRUE(InitRichEditLibrary());
    // The controls outlive the loop because the owners' functions hold references to them.
    CKsListView listView;
    CHorizScrListBox listBox;
    CCompCtrl text;
    const RECT area = {5, 5, 200, 120};
    Owner owners[] = {
        {"list view",
         [&](HWND host) {
             ASSERT_TRUE(listView.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, area, host, 1001));
             listView.InitStyle();
             listView.InsertColumn(0, L"Name", LVCFMT_LEFT, 100);
             const wchar_t* rows[] = {L"alpha", L"beta", kTarget, L"delta"};
             for (int r = 0; r < 4; ++r) listView.InsertItem(r, rows[r], 0);
         },
         [&] { SendMessageW(listView.m_hWnd, WM_COMMAND, ID_EDIT_FIND, 0); },
         [&] { return listView.m_Find.m_pDialog; },
         [&] { return listView.GetNextItem(-1, LVNI_SELECTED) == 2; }},
        {"results list",
         [&](HWND host) {
             ASSERT_TRUE(listBox.Create(WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOTIFY, area, host,
                                        1002));
             for (const wchar_t* line : {L"alpha", L"beta", kTarget, L"delta"}) listBox.AddString(line);
         },
         [&] { SendMessageW(listBox.m_hWnd, WM_COMMAND, ID_EDIT_FIND, 0); },
         [&] { return listBox.m_Find.m_pDialog; },
         [&] { return listBox.m_nFoundLine == 2; }},
        {"context text",
         [&](HWND host) {
             ASSERT_TRUE(text.CreateControl(L"RICHEDIT", WS_CHILD | WS_VISIBLE | ES_MULTILINE, area, host, 1038));
             text.SetTextW(L"alpha beta gamma delta");
             // The search starts at the caret, so the caret is put before the target.
             text.SetSel(0, 0);
         },
         [&] { text.OnEditFindReplace(TRUE); },
         [&] { return text.m_Find.m_pDialog; },
         [&] {
             CHARRANGE range;
             text.GetSel(range);
             // "alpha beta " takes 11 characters and gamma takes 5, which gives the range 11 to
             // 16.
             return range.cpMin == 11 && range.cpMax == 16;
         }},
    };

    for (Owner& owner : owners) {
        SCOPED_TRACE(owner.name);
        LxTest::TemplateBuilder t(false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, L"MS Shell Dlg", 8, 220, 140);
        CDialog host;
        host.InitModalIndirect(t.Get());
        StepRunner steps;
        // Filled in while DoModal runs and checked after it returns, when the windows may already
        // be gone.
        HWND find = nullptr, edit = nullptr;
        bool tabMovedOn = false, foundByEnter = false, goneAfterEsc = false;
        LxTest::DialogDriver driver([&](HWND dialog) {
            owner.make(dialog);
            owner.openFind();
            CFindReplaceDialog* open = owner.dialog();
            if (!open) {
                // Without a find dialog no step would ever end the host. Ending it with IDCANCEL
                // makes the check on DoModal fail instead of waiting for the timeout.
                host.EndDialog(IDCANCEL);
                return;
            }
            find = open->m_hWnd;
            edit = GetDlgItem(find, 0x480);   // the "Find what" field
            SetWindowTextW(edit, kTarget);
            SetFocus(edit);
            PostKey(edit, VK_TAB);
            steps.Then([&] {
                const HWND focus = GetFocus();
                // The focus must have left the field yet still be inside the find dialog; landing
                // in the host would mean its loop took the Tab for itself.
                tabMovedOn = focus != edit && IsChild(find, focus);
                // Back to the field, so that Enter is pressed from the text as a user would do it.
                SetFocus(edit);
                PostKey(edit, VK_RETURN);
            });
            steps.Then([&] {
                foundByEnter = owner.foundTarget();
                PostKey(GetFocus(), VK_ESCAPE);
            });
            steps.Then([&] {
                // Both halves count: the owner has dropped its pointer, and the window is really
                // destroyed.
                goneAfterEsc = owner.dialog() == nullptr && !IsWindow(find);
                host.EndDialog(IDOK);
            });
            // This message queues behind the Tab posted above, so the first step already sees its
            // effect.
            steps.Start();
        });
        EXPECT_EQ(IDOK, host.DoModal());
        EXPECT_FALSE(driver.TimedOut());
        ASSERT_NE(find, nullptr);
        EXPECT_TRUE(tabMovedOn);
        EXPECT_TRUE(foundByEnter);
        EXPECT_TRUE(goneAfterEsc);
        // Reached with a live window only when Esc failed; it must not linger into the next
        // owner's round.
        if (IsWindow(find)) DestroyWindow(find);
    }
}

namespace {

// The runner comes in as the dialog's creation parameter. Returning TRUE leaves the initial focus
// to the system.
INT_PTR CALLBACK SystemRunDialog(HWND, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg != WM_INITDIALOG) return FALSE;
    // The steps run once the system's own loop takes the messages.
    ((StepRunner*)lParam)->Start();
    return TRUE;
}

}  // namespace

TEST(FindDialogKeys, EscClosesTheFindDialogWhileTheSystemRunsAModalLoop)
{
    LxTest::TemplateBuilder frame(false, WS_POPUP | WS_CAPTION | DS_MODALFRAME, L"MS Shell Dlg", 8, 220, 140);
    CDialog host;
    // Created modeless, so the program runs no loop of its own here and the keys can pass only
    // through the system's loop below.
    ASSERT_TRUE(host.CreateIndirect(frame.Get()));
    CHorizScrListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_NOTIFY, RECT{5, 5, 200, 120}, host.m_hWnd, 1002));
    list.AddString(kTarget);
    SendMessageW(list.m_hWnd, WM_COMMAND, ID_EDIT_FIND, 0);
    ASSERT_TRUE(list.m_Find.m_pDialog != nullptr);
    // The handle is kept because the pointer is expected to be null by the time the window is
    // checked.
    const HWND find = list.m_Find.m_pDialog->m_hWnd;

    // A dialog the system runs itself, as it runs a message box or a property sheet.
    LxTest::TemplateBuilder other(false, WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME, L"MS Shell Dlg", 8, 120, 60);
    StepRunner steps;
    HWND systemDialog = nullptr;
    bool gone = false;
    steps.Then([&] {
        // Read before the focus moves, since focusing the find dialog's field makes that dialog
        // the active window.
        systemDialog = GetActiveWindow();
        SetFocus(GetDlgItem(find, 0x480));
        PostKey(GetDlgItem(find, 0x480), VK_ESCAPE);
    });
    steps.Then([&] {
        gone = list.m_Find.m_pDialog == nullptr && !IsWindow(find);
        EndDialog(systemDialog, IDOK);
    });
    // If Esc or a step fails, the system's loop would run on. After ten seconds this timer ends
    // the active dialog with IDCANCEL, which the result check reports.
    const UINT_PTR guard = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND active = GetActiveWindow()) EndDialog(active, IDCANCEL);
    });
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), other.Get(), host.m_hWnd, SystemRunDialog,
                                                   (LPARAM)&steps);
    // A timer without a window is known only by the id that SetTimer returned.
    KillTimer(nullptr, guard);
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(gone);
    if (IsWindow(find)) DestroyWindow(find);
    DestroyWindow(host.m_hWnd);
}
