// The Touch commands: a Touch run over the files the Path and Mask fields select, and
// touching the files of the selected result lines.
#include "app/LxDlg.h"
#include "files/FileListBuilder.h"
#include "files/FilesGlobals.h"
#include "framework/LxApp.h"
#include "results/CachedHit.h"
#include "ui/TouchDlg.h"
#include "resource.h"

void CLxDlg::OnTouch()
{
    if (IsRunInProgress()) {
        // Pressed during a run: it stops that run and starts nothing.
        RequestStop();
    } else {
        CRunScope run(*this);
        m_nActiveRunCommand = ID_ACTION_TOUCH;
        if (!m_bBatch) m_ResultsList.ResetContent();
        bool canRun = m_bBatch || UpdateData(TRUE);
        if (canRun) {
            m_bRunRefused = 0;
            if (!CheckRunPaths()) {
                canRun = false;
            } else if (m_bBatch) {
                // The t letter among other flag letters gives no time: without a window
                // that is "Now", as for the switch without a value.
                if (m_strTouchTime.IsEmpty()) m_strTouchTime = L"Now";
                // Without a window the Touch dialog cannot stand in for a time that does
                // not parse: nothing is touched and the run says why.
                CTouchDlg probe;
                if (!probe.ParseTouchTime(m_strTouchTime)) {
                    CString line;
                    if (!line.LoadString(IDS_RUN_INVALID_TOUCH_TIME) || line.IsEmpty()) line = L"Invalid touch time:";
                    line += L" ";
                    line += m_strTouchTime;
                    m_strTouchTime.Empty();
                    RunCannotStart(line);
                    canRun = false;
                }
            }
        }
        if (canRun) {
            m_bStopped = 0;
            CWaitCursor wait;
            {
                CFileListBuilder files(&m_bStopped);
                files.m_nSortKind = SORT_NONE;
                files.m_bSortAscending = 1;
                BuildRunFileList(files, &m_stResultsLabel);
                if (!m_bStopped) {
                    CTouchDlgPrompt prompt;
                    if (!m_strTouchTime.IsEmpty()) {
                        // The command line's time is used once.
                        const CString time = m_strTouchTime;
                        m_strTouchTime.Empty();
                        files.TouchFiles(time, prompt);
                    } else {
                        files.TouchFiles(nullptr, prompt);
                    }
                    if (!m_bBatch) {
                        CString prefix;
                        if (!prefix.LoadString(IDS_PROCESSING_FILE)) prefix = L"Processing file : ";
                        files.m_Files.m_nPos = 0;
                        for (;;) {
                            CString name;
                            files.m_Files.GetNext(name);
                            if (name.IsEmpty()) break;
                            m_strCurrentFile = name;
                            CString line = prefix + MARK_FILE_HEADER + name;
                            m_ResultsList.AddTextLine(nullptr, line);
                        }
                    }
                }
            }
            m_bStopped = 1;
            ResetResultsLabel();
        }
        EndCommandLineRun();
    }
    if (m_bCloseWhenDone && !m_bBatch && m_hWnd) PostMessage(WM_CLOSE);
}

void CLxDlg::OnTouchSelected()
{
    if (IsRunInProgress()) return;
    CStringArray files;
    CTouchDlgPrompt prompt;
    if (m_ResultsList.GetSelectedFiles(files) > 0) TouchSelectedFiles(files, prompt);
}
