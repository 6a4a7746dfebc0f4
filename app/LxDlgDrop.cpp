// Files and folders dropped on the main window become Path and Mask, or the generated
// script "EXPLORER.LXS"; the Script command opens the script editor, with Ctrl after
// writing the current fields as "LXDUMP.LXS". Both files go into the work folder.
#include "app/LxDlg.h"
#include "app/ScriptPathLine.h"
#include "engine/EngineGlobals.h"
#include "files/FileData.h"
#include "files/FolderUtils.h"
#include "framework/LxControls.h"
#include "framework/LxException.h"
#include "framework/LxMessageBox.h"
#include "ui/ScriptDlg.h"
#include "resource.h"

namespace {

const char kScriptHeader[] = "[Script for Lexarion]\r\n";
const char kPathHeader[] = "[Path]\r\n";
const char kScriptEnd[] = "[End of Lexarion Script]\r\n";

bool HasCharAfterLastBackslash(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash < path.GetLength() - 1;
}

// A copy of the item with its counters back at 0, as a generated script stores it.
CSearchItem* FreshItemCopy(const CSearchItem& item)
{
    CSearchItem* copy = new CSearchItem(item);
    copy->m_nHitsInFile = 0;
    copy->m_nReplacedInFile = 0;
    copy->m_nTotalHits = 0;
    copy->m_nTotalReplaced = 0;
    copy->m_nFilesWithHits = 0;
    return copy;
}

// Whether a dropped item exists, and whether it is a folder. The find functions do not
// take a path that ends in a backslash (a drive root, a folder given so): those are
// asked for their attributes instead.
bool ReadDroppedItem(const CString& path, bool& folder)
{
    CFileData data;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    if (data.ReadFromFile(path)) attributes = data.m_dwAttributes;
    else if (!path.IsEmpty() && path[path.GetLength() - 1] == L'\\') attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

}  // namespace

int CLxDlg::WriteDropScript(const wchar_t* fileName, const CStringArray& paths)
{
    CFile file(fileName, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    WriteNarrowText(file, kScriptHeader);
    int blocks = 0;
    CString leftOut;
    for (int i = 0; i < paths.GetSize(); ++i) {
        bool isFolder = false;
        if (!ReadDroppedItem(paths[i], isFolder)) continue;   // gone since it was picked up
        CString name = paths[i];
        if (isFolder && HasCharAfterLastBackslash(name)) name += L'\\';
        // In the code page the script is read in, and only in a form that reads back as
        // this one name: a name that would start a section, split at ';' or turn into a
        // wildcard goes by its short name, or not at all.
        std::string line;
        if (!ScriptPathLine::MakeLine(name.Str(), (UINT)g_CodePage, line)) {
            leftOut += L"\n" + paths[i];
            continue;
        }
        if (isFolder) line += "*.*";
        line += "\r\n";
        WriteNarrowText(file, kPathHeader);
        WriteNarrowText(file, line.c_str());
        ++blocks;
    }
    WriteNarrowText(file, kScriptEnd);
    file.Close();
    if (!leftOut.IsEmpty()) {
        CString text;
        if (!text.LoadString(IDS_DROP_NAMES_LEFT_OUT) || text.IsEmpty())
            text = L"These items cannot be named in the script and were left out:";
        LxMessageBox(text + leftOut, MB_OK | MB_ICONEXCLAMATION);
    }
    return blocks;
}

void CLxDlg::OnDropFiles(HDROP drop)
{
    // A run reads the fields' settings and walks the script's items while it pumps
    // messages: a drop then would pull the items from under it. It is finished unused.
    if (IsRunInProgress()) {
        ::DragFinish(drop);
        return;
    }
    if (m_hWnd) ::SetActiveWindow(m_hWnd);
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    try {
        if (count == 1) {
            wchar_t buffer[MAX_PATH + 1] = {};
            ::DragQueryFileW(drop, 0, buffer, MAX_PATH);
            CString path(buffer);
            bool isFolder = false;
            if (ReadDroppedItem(path, isFolder) && isFolder) {
                if (HasCharAfterLastBackslash(path)) path += L'\\';
                m_strPath = IsKeyDown(VK_CONTROL) ? m_cbPath.GetWindowText() + L";" + path : path;
                m_strMask = L"*.*";
            } else {
                const int slash = path.ReverseFind(L'\\');
                if (slash >= 0) {
                    m_strMask = path.Mid(slash + 1);
                    m_strPath = path.Left(slash + 1);
                }
            }
            PushHistory(m_cbMask, m_strMask);
            PushHistory(m_cbPath, m_strPath);
        } else if (count > 1) {
            CStringArray paths;
            for (UINT i = 0; i < count; ++i) {
                const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
                std::wstring buffer(length + 1, L'\0');
                ::DragQueryFileW(drop, i, &buffer[0], length + 1);
                buffer.resize(length);
                paths.Add(CString(buffer));
            }
            CString work;
            GetWorkFolder(work);
            const CString file = work + L"EXPLORER.LXS";
            // A script file that cannot be written leaves the script as it was, name and
            // all: the name must not point at a file that holds something else.
            WriteDropScript(file, paths);
            m_Script.m_strFile = file;
            m_Script.LoadScript(&m_Item, file);
            ShowScriptInFields();
        }
    } catch (const CException& e) {
        e.ReportError();
    }
    UpdateFilterPane();
    ::DragFinish(drop);
}

void CLxDlg::WriteFieldsDump()
{
    CString work;
    GetWorkFolder(work);
    CSearchScript dump;
    dump.m_pTemplateOptions = &m_Options;
    dump.GetOptions();
    dump.m_Items.Add(FreshItemCopy(m_Item));
    dump.m_PathMasks.Add(m_strPath);
    dump.m_PathMasks.Add(m_strMask);
    dump.SaveScript(work + L"LXDUMP.LXS");
}

void CLxDlg::OnScript()
{
    m_strReplace = m_cbReplace.GetWindowText();
    m_strMask = m_cbMask.GetWindowText();
    m_strSearch = m_cbSearch.GetWindowText();
    m_strPath = m_cbPath.GetWindowText();
    m_Item.m_strReplace = m_strReplace;
    m_Item.m_strSearch = m_strSearch;
    if (IsKeyDown(VK_CONTROL)) WriteFieldsDump();
    RunScriptEditor();
}

void CLxDlg::RunScriptEditor()
{
    // The editor works on a copy: the dialog's script changes only when it is accepted.
    CScriptDlg editor(this);
    editor.m_Script.CopyFrom(m_Script);
    editor.m_SearchPage.m_pTemplateItem = &m_Item;
    editor.m_PathMaskPage.m_strMainPath = m_strPath;
    editor.m_PathMaskPage.m_strMainMask = m_strMask;
    const int result = editor.DoModal();
    delete editor.m_pSheet;
    editor.m_pSheet = nullptr;
    if (result != IDOK) return;
    m_Script.CopyFrom(editor.m_Script);
    ShowScriptInFields();
}
