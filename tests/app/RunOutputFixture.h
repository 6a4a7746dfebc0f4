// The main dialog without a window, as the run's output steps see it: a profile of the
// test process's own, a temporary folder, no tree, answers of the message boxes
// recorded. Shared by the tests of the file-list cache, the list-files mode, the replace
// output and the run report.
#pragma once
#include "app/LxDlg.h"
#include "engine/EngineGlobals.h"
#include "files/DownLoadFile.h"
#include "framework/LxApp.h"
#include "TestSupport.h"
#include "ListWindow.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>

class RunOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        CWinApp* app = LxGetApp();
        m_savedProfile = app->m_pszProfileName;
        CString name;
        name.Format(L"LX32 run output test %lu", (unsigned long)GetCurrentProcessId());
        app->SetProfileName(name);
        RegDeleteTreeW(HKEY_CURRENT_USER, app->GetRegistryBase());
        LxTest::MessageBoxes().Clear();
        m_dlg = new CLxDlg;
        m_dlg->m_ResultsList.m_bTreeMode = 0;
        // A list window, so that every line reaches the list as in a run with a window.
        m_dlg->m_ResultsList.Create(WS_CHILD | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                                        LBS_EXTENDEDSEL,
                                    RECT{0, 0, 300, 200}, m_parent.m_hWnd, 1002);
        m_dlg->m_Options.m_nPromptMode = 2;
        m_dlg->m_Options.m_strBackupPath.Empty();
        m_dlg->m_Options.m_bWriteToBackupDir = 0;
        m_dlg->m_Options.m_bKeepFileTime = 0;
        m_dlg->m_Options.m_strOutputFile.Empty();
        m_dlg->m_Options.m_bAppendOutput = 0;
        m_dlg->m_Options.m_bSearchSubdirs = 1;
        m_dlg->m_Options.m_nSortKind = 1;
        m_dlg->m_Options.m_bSortAscending = 1;
        m_dlg->m_Options.m_Filter = CFileFilterRecord();
        m_dlg->m_bCopyHeaderInfo = 0;
        m_dlg->m_bQuietMode = 0;
    }
    void TearDown() override
    {
        CleanRunFiles();
        if (m_dlg->m_ResultsList.m_hWnd) DestroyWindow(m_dlg->m_ResultsList.m_hWnd);
        delete m_dlg;
        LxTest::MessageBoxes().Clear();
        RegDeleteTreeW(HKEY_CURRENT_USER, LxGetApp()->GetRegistryBase());
        LxGetApp()->SetProfileName(m_savedProfile);
    }

    // What the run's end does with the file objects.
    void CleanRunFiles()
    {
        for (CDownLoadFile** temp : {&m_dlg->m_pTempFileA, &m_dlg->m_pTempFileB}) {
            if (*temp) {
                (*temp)->CloseAndRemove();
                delete *temp;
                *temp = nullptr;
            }
        }
        delete m_dlg->m_pOriginalFile;
        m_dlg->m_pOriginalFile = nullptr;
        m_dlg->m_pInputFile = m_dlg->m_pOutputFile = nullptr;
        delete m_dlg->m_pUndoFile;
        m_dlg->m_pUndoFile = nullptr;
    }

    // The texts of the results lines, in order.
    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        const CCachedHitArray& all = m_dlg->m_ResultsList.m_Lines;
        for (int i = 0; i < all.GetSize(); ++i) lines.push_back(all[i].m_strText.GetString());
        return lines;
    }
    std::vector<std::wstring> Boxes() const
    {
        std::vector<std::wstring> boxes;
        for (const LxTest::ShownBox& b : LxTest::MessageBoxes().Shown()) boxes.push_back(b.text.GetString());
        return boxes;
    }

    LxTest::TempFolder m_folder;
    LxTest::ParentWindow m_parent;
    CLxDlg* m_dlg = nullptr;
    const wchar_t* m_savedProfile = nullptr;
};

inline std::wstring W(const CString& s) { return std::wstring(s.GetString()); }
