#include "files/FolderUtils.h"
#include "files/PumpGate.h"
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

TEST(PumpGate, LooksOnlyOnceTheIntervalHasPassed)
{
    // (clock, due) in call order for a gate of 40 ms.
    const struct { uint64_t now; bool due; } steps[] = {
        {1000, true},   // the first look is never held back
        {1000, false}, {1020, false}, {1039, false},
        {1040, true},   // exactly the interval
        {1041, false},
        {5000, true},   // long after
        {4000, true},   // a clock that went back does not silence the pump
        {4039, false},
    };
    CPumpGate gate(40);
    for (const auto& s : steps) EXPECT_EQ(s.due, gate.Due(s.now)) << "at " << s.now;
}

TEST(PumpMessages, PumpingNowDispatchesEveryWaitingMessage)
{
    MessageWindow window;
    ASSERT_NE(nullptr, window.Get());
    DrainQueue();
    g_received = 0;
    EXPECT_EQ(0, PumpMessagesNow());  // nothing waiting: returns at once
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 41, 0));
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 42, 0));
    EXPECT_EQ(0, PumpMessagesNow());
    EXPECT_EQ(2, g_received);
    EXPECT_EQ(42u, g_lastValue);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// A loop that calls the pump per item still hands a waiting message on, within the
// interval and not only at its end.
TEST(PumpMessages, ALoopThatPumpsSeesAWaitingMessageWithinTheInterval)
{
    MessageWindow window;
    DrainQueue();
    g_received = 0;
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 5, 0));
    const ULONGLONG start = GetTickCount64();
    int calls = 0;
    while (g_received == 0 && GetTickCount64() - start < 5000) {
        PumpMessages();
        ++calls;
    }
    EXPECT_EQ(1, g_received);
    EXPECT_GT(calls, 0);
    // Once the interval has passed the next call looks at once.
    Sleep(kPumpIntervalMs + 10);
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 6, 0));
    PumpMessages();
    EXPECT_EQ(2, g_received);
}

TEST(PumpMessages, StopsAtTheQuitMessageAndLeavesItForTheProgramsLoop)
{
    MessageWindow window;
    DrainQueue();
    g_received = 0;
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 1, 0));
    PostQuitMessage(23);
    EXPECT_EQ(0, PumpMessagesNow());
    // The message before the quit was handled; the quit is still waiting with its exit code,
    // so a long loop cannot swallow the end of the program.
    EXPECT_EQ(1, g_received);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ((UINT)WM_QUIT, msg.message);
    EXPECT_EQ(23u, msg.wParam);
    // A second call after the quit was taken pumps normally again.
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 2, 0));
    EXPECT_EQ(0, PumpMessagesNow());
    EXPECT_EQ(2, g_received);
}

// Windowless: nothing is dispatched, the quit message stays for the program's loop.
TEST(PumpMessages, QuitOnlyDispatchesNothingAndLeavesTheQuit)
{
    MessageWindow window;
    DrainQueue();
    g_received = 0;
    ASSERT_TRUE(PostMessageW(window.Get(), WM_APP + 7, 1, 0));
    PostQuitMessage(7);
    SetPumpQuitOnly(true);
    EXPECT_EQ(0, PumpMessagesNow());
    SetPumpQuitOnly(false);
    EXPECT_EQ(0, g_received);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
    EXPECT_EQ(0, PumpMessagesNow());
    EXPECT_EQ(1, g_received);
}
