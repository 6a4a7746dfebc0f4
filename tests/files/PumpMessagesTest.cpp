#include "files/FolderUtils.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

int g_received = 0;
WPARAM g_lastValue = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP + 7) {
        ++g_received;
        g_lastValue = wParam;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class MessageWindow {
public:
    MessageWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = CountingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"LxPumpTestWindow";
        RegisterClassW(&wc);
        m_hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
    }
    ~MessageWindow() { DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Empties the thread's queue of whatever an earlier test left behind.
void DrainQueue()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace

TEST(PumpMessages, DispatchesEveryWaitingMessage)
{
    MessageWindow window;
    ASSERT_NE(nullptr, window.Get());
    DrainQueue();
    g_received = 0;
    EXPECT_EQ(0, PumpMessages());  // nothing waiting: returns at once
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 41, 0));
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 42, 0));
    EXPECT_EQ(0, PumpMessages());
    EXPECT_EQ(2, g_received);
    EXPECT_EQ(42u, g_lastValue);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST(PumpMessages, StopsAtTheQuitMessageAndLeavesItForTheProgramsLoop)
{
    MessageWindow window;
    DrainQueue();
    g_received = 0;
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 1, 0));
    PostQuitMessage(23);
    EXPECT_EQ(0, PumpMessages());
    // The message before the quit was handled; the quit is still waiting with its exit code,
    // so a long loop cannot swallow the end of the program.
    EXPECT_EQ(1, g_received);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_QUIT, msg.message);
    EXPECT_EQ(23u, msg.wParam);
    // A second call after the quit was taken pumps normally again.
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 2, 0));
    EXPECT_EQ(0, PumpMessages());
    EXPECT_EQ(2, g_received);
}
