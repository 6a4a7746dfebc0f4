/*
 * Answers each query from the dialog's members at call time, so nothing is cached here.
 */
#include "app/LxDlgResultsHost.h"
#include "app/LxDlg.h"

CString CLxDlgResultsHost::GetBinaryEditorCommand()
{
    return m_pDlg->m_strBinaryEditor;
}

bool CLxDlgResultsHost::GetSearchPathSource(CString& pathText, CStringArray& scriptPaths)
{
    scriptPaths.RemoveAll();
    if (!m_pDlg->m_bPathsFromScript) {
        pathText = m_pDlg->m_strPath;
        return false;
    }
    const CStringArray& pairs = m_pDlg->m_Script.m_PathMasks;
    // Paths sit at even indexes, their masks at odd ones: four entries yield the paths at 0 and 2.
    for (int i = 0; i < pairs.GetSize(); i += 2)
        scriptPaths.Add(pairs[i]);
    pathText.Empty();
    return true;
}

HWND CLxDlgResultsHost::GetToolBarWindow()
{
    return m_pDlg->m_ToolBar.m_hWnd;
}
