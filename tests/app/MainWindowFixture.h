// The main window made from its template for a test, with a registry profile of the test
// process's own and no command line: the steps run once the window shows, then the
// window is closed as the user would close it.
#pragma once
#include "app/LxDlg.h"
#include "framework/LxApp.h"
#include "DialogDriver.h"
#include "TestSupport.h"
#include <functional>
#include <gtest/gtest.h>
#include <windows.h>

class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedName = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 main window test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        RemoveProfile();
        LxTest::MessageBoxes().Clear();
    }
    void TearDown() override
    {
        LxGetApp()->m_hMainWnd = nullptr;
        RemoveProfile();
        LxGetApp()->SetProfileName(m_savedName);
        LxTest::MessageBoxes().Clear();
    }
    static void RemoveProfile() { RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase()); }
    static void Put(const wchar_t* section, const wchar_t* name, const wchar_t* value)
    {
        LxGetApp()->WriteProfileString(section, name, value);
    }
    static void PutInt(const wchar_t* section, const wchar_t* name, int value)
    {
        LxGetApp()->WriteProfileInt(section, name, value);
    }
    // Runs the window; false when it did not show or did not end in time.
    static bool RunWindow(CLxDlg& dlg, const std::function<void(HWND)>& steps, const wchar_t* commandLine = L"")
    {
        dlg.m_pszInitCommandLine = commandLine;
        LxTest::DialogDriver driver([&](HWND window) {
            steps(window);
            PostMessageW(window, WM_CLOSE, 0, 0);
        });
        dlg.DoModal();
        return driver.Acted() && !driver.TimedOut();
    }
    static CString Text(HWND window, int id) { return CWnd::TextOf(GetDlgItem(window, id)); }
    static CString LastMessage()
    {
        const auto& shown = LxTest::MessageBoxes().Shown();
        return shown.empty() ? CString() : shown.back().text;
    }
    static RECT ClientRectOf(HWND parent, HWND child)
    {
        RECT rect;
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, parent, (POINT*)&rect, 2);
        return rect;
    }

    CString m_savedName;
};
