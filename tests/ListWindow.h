// A hidden top-level window to be the parent of the lists the tests make.
#pragma once
#include <windows.h>

namespace LxTest {

class ParentWindow {
public:
    ParentWindow()
    {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LxTestListParent";
            RegisterClassW(&wc);
            registered = true;
        }
        m_hWnd = CreateWindowExW(0, L"LxTestListParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~ParentWindow() { DestroyWindow(m_hWnd); }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;
    HWND m_hWnd;
};

// Holds Ctrl down (or not) in the thread's key state for its lifetime.
class ControlKey {
public:
    explicit ControlKey(bool down)
    {
        GetKeyboardState(m_saved);
        BYTE state[256];
        memcpy(state, m_saved, sizeof state);
        state[VK_CONTROL] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~ControlKey() { SetKeyboardState(m_saved); }
    ControlKey(const ControlKey&) = delete;
    ControlKey& operator=(const ControlKey&) = delete;

private:
    BYTE m_saved[256];
};

}  // namespace LxTest
