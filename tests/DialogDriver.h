// Drives the dialogs of the test's own thread while a modal run (or any message loop)
// is going: a timer waits for a visible dialog, hands it to the test's steps once, and
// ends every dialog of the thread when the time runs out, so that no test can hang.
#pragma once
#include <windows.h>
#include <functional>
#include <vector>

namespace LxTest {

// The visible dialog windows ("#32770") of this thread, topmost first.
inline std::vector<HWND> ThreadDialogs()
{
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM lp) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(hwnd, name, 16);
            if (lstrcmpW(name, L"#32770") == 0 && IsWindowVisible(hwnd))
                ((std::vector<HWND>*)lp)->push_back(hwnd);
            return TRUE;
        },
        (LPARAM)&found);
    return found;
}

// Clicks a button of a dialog as the user would (the button's own notification follows).
inline void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

class DialogDriver {
public:
    // steps runs once, with the first visible dialog of the thread, from inside the
    // message loop; after timeoutMs every dialog of the thread is cancelled, and destroyed
    // if that does not end it.
    explicit DialogDriver(std::function<void(HWND)> steps, DWORD timeoutMs = 20000)
        : m_steps(std::move(steps)), m_timeout(timeoutMs), m_start(GetTickCount())
    {
        s_current = this;
        m_timer = SetTimer(nullptr, 0, 30, Tick);
    }
    ~DialogDriver()
    {
        KillTimer(nullptr, m_timer);
        if (s_current == this) s_current = nullptr;
    }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    bool Acted() const { return m_acted; }
    bool TimedOut() const { return m_timedOut; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogDriver* self = s_current;
        if (!self || self->m_busy) return;
        self->m_busy = true;
        const DWORD elapsed = GetTickCount() - self->m_start;
        if (elapsed > self->m_timeout) {
            self->m_timedOut = true;
            for (HWND dialog : ThreadDialogs()) {
                if (elapsed > self->m_timeout + 2000) DestroyWindow(dialog);
                else PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        } else if (!self->m_acted) {
            std::vector<HWND> dialogs = ThreadDialogs();
            if (!dialogs.empty()) {
                self->m_acted = true;
                self->m_steps(dialogs.front());
            }
        }
        self->m_busy = false;
    }

    static inline DialogDriver* s_current = nullptr;
    std::function<void(HWND)> m_steps;
    DWORD m_timeout;
    DWORD m_start;
    UINT_PTR m_timer = 0;
    bool m_acted = false;
    bool m_timedOut = false;
    bool m_busy = false;
};

}  // namespace LxTest
