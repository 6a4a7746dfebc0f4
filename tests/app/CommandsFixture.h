// The main window for the tests of its commands: a profile of this test process's own
// (with the work folder and the favourites folder inside a temporary folder), and the
// window made modeless from its template so that the commands can be sent to it.
#pragma once
#include "app/LxDlg.h"
#include "files/FilesGlobals.h"
#include "framework/LxApp.h"
#include "resource.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>

namespace LxTest {

class CommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedName = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 commands test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        m_temp.reset(new TempFolder);
        app->WriteProfileString(L"Settings", L"Work Path", m_temp->Path());
        app->WriteProfileString(L"Options", L"Favorites Path", m_temp->Path() + L"Fav\\");
        MessageBoxes().Clear();
    }
    void TearDown() override
    {
        CloseWindow();
        CWinApp* app = LxGetApp();
        app->m_hMainWnd = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        app->SetProfileName(m_savedName);
        m_temp.reset();
        MessageBoxes().Clear();
        g_bStopExtraction = 0;
        BYTE keys[256] = {};
        SetKeyboardState(keys);
    }
    // The window, made on first use.
    CLxDlg& Dlg()
    {
        if (!m_dlg) {
            m_dlg.reset(new CLxDlg);
            EXPECT_TRUE(m_dlg->Create(IDD_LX_DIALOG));
        }
        return *m_dlg;
    }
    void CloseWindow()
    {
        if (m_dlg && m_dlg->m_hWnd) DestroyWindow(m_dlg->m_hWnd);
        m_dlg.reset();
    }
    // Sends a command as the menu does.
    void Command(UINT id) { SendMessageW(Dlg().m_hWnd, WM_COMMAND, id, 0); }
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Holds Ctrl (or releases it) for the thread's key state, which the commands read.
    static void HoldCtrl(bool held)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = held ? 0x80 : 0;
        keys[VK_LCONTROL] = held ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    // A header line of the results list for the file.
    void AddHeaderLine(const CString& path)
    {
        CString line = CString(L"Processing file : ") + L"\x01\x01" + path;
        Dlg().m_ResultsList.AddTextLine(nullptr, line);
    }
    const TempFolder& Temp() const { return *m_temp; }

    std::unique_ptr<CLxDlg> m_dlg;
    std::unique_ptr<TempFolder> m_temp;
    CString m_savedName;
};

}  // namespace LxTest
