// The four-way prompt: each answer by its button and by the keyboard, the question text
// (the template's own when none is set, kept between runs of one object).
#include "results/KsMessageDlg.h"
#include "DialogDriver.h"
#include <gtest/gtest.h>

using LxTest::Click;
using LxTest::DialogDriver;

namespace {

// Runs the prompt with the steps; the text of its question as it was shown goes to shown.
int Ask(CKsMessageDlg& dlg, std::function<void(HWND)> steps, CString* shown = nullptr)
{
    DialogDriver driver([&](HWND hwnd) {
        if (shown) *shown = CWnd::TextOf(GetDlgItem(hwnd, IDC_KS_MESSAGE_TEXT));
        steps(hwnd);
    });
    const int answer = dlg.DoModal();
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut());
    return answer;
}

TEST(KsMessageDlg, EachButtonGivesItsAnswer)
{
    struct Case {
        int button, answer;
    } cases[] = {
        {IDYES, IDYES}, {IDC_KS_MESSAGE_YES_TO_ALL, CKsMessageDlg::KS_YES_TO_ALL}, {IDNO, IDNO}, {IDCANCEL, IDCANCEL},
    };
    CKsMessageDlg dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(c.answer, Ask(dlg, [&](HWND hwnd) { Click(hwnd, c.button); }));
    }
    // The two yes answers are told apart by these values.
    EXPECT_EQ(6, IDYES);
    EXPECT_EQ(1, (int)CKsMessageDlg::KS_YES_TO_ALL);
}

TEST(KsMessageDlg, KeysAnswerAsTheButtons)
{
    struct Case {
        const char* name;
        UINT msg;
        WPARAM key;
        int answer;
    } cases[] = {
        {"Enter: the default button", WM_KEYDOWN, VK_RETURN, IDYES},
        {"Esc", WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
        {"Alt+A", WM_SYSCHAR, L'a', CKsMessageDlg::KS_YES_TO_ALL},
        {"N", WM_CHAR, L'n', IDNO},
        {"Y", WM_CHAR, L'y', IDYES},
    };
    CKsMessageDlg dlg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer, Ask(dlg, [&](HWND hwnd) {
            HWND focus = GetFocus();
            if (!focus || !IsChild(hwnd, focus)) focus = GetDlgItem(hwnd, IDYES);
            PostMessageW(focus, c.msg, c.key, c.msg == WM_SYSCHAR ? (1 | (1 << 29)) : 1);
        }));
    }
}

TEST(KsMessageDlg, TheCloseBoxCancels)
{
    CKsMessageDlg dlg;
    EXPECT_EQ(IDCANCEL, Ask(dlg, [](HWND hwnd) { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }));
}

TEST(KsMessageDlg, QuestionTextAndTitle)
{
    CKsMessageDlg dlg;
    EXPECT_TRUE(dlg.m_strMessage.IsEmpty());
    EXPECT_EQ(0, dlg.m_nKind);

    CString shown, title;
    Ask(dlg, [&](HWND hwnd) {
        title = CWnd::TextOf(hwnd);
        Click(hwnd, IDNO);
    }, &shown);
    EXPECT_EQ(CString(L"File is Read-Only, System or Hidden.\nReplace anyway?"), shown);
    EXPECT_EQ(CString(L"Confirmation Required"), title);

    dlg.m_strMessage = L"Replace in binary file C:\\x.bin?";
    dlg.m_nKind = 103;
    for (int run = 0; run < 2; ++run) {
        shown.Empty();
        EXPECT_EQ(IDYES, Ask(dlg, [](HWND hwnd) { Click(hwnd, IDYES); }, &shown));
        EXPECT_EQ(CString(L"Replace in binary file C:\\x.bin?"), shown);
    }
    EXPECT_EQ(CString(L"Replace in binary file C:\\x.bin?"), dlg.m_strMessage);
}

}  // namespace
