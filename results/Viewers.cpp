// Opening the file of the caret line: the View Context dialog or the hex editor, the
// associated program, the default viewer and a program the user chooses. Archive members
// are extracted again first (GetFilePath), so every program receives a real file.
#include "results/Viewers.h"
#include "results/SearchListBox.h"
#include "engine/TextHelpers.h"
#include "framework/LxMessageBox.h"
#include "ui/KSFileDialog.h"
#include "resource.h"
#include <shellapi.h>

const wchar_t kHexEditorProgram[] = L"Byteward";
const wchar_t kHexEditorMakerAddress[] = L"https://www.lexarion.com/";
const wchar_t kHexEditorDownloadPage[] = L"https://www.lexarion.com/byteward/";

ResultsShellExecuteFn g_pfnResultsShellExecute = nullptr;
ResultsFindExecutableFn g_pfnResultsFindExecutable = nullptr;
ResultsFileDialogFn g_pfnResultsFileDialog = nullptr;
ViewContextFn g_pfnViewContext = nullptr;

namespace {

CResultsHost* g_pResultsHost = nullptr;

CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

CString DecimalText(int64_t value)
{
    CString text;
    text.Format(L"%I64d", (long long)value);
    return text;
}

// Replaces the first occurrence of the placeholder, letters compared without case.
bool ReplaceFirstNoCase(CString& text, const wchar_t* placeholder, const CString& replacement)
{
    CString upper(text);
    upper.MakeUpper();
    const int at = upper.Find(placeholder);
    if (at < 0) return false;
    text.Delete(at, lstrlenW(placeholder));
    text.Insert(at, replacement);
    return true;
}

}  // namespace

void SetResultsHost(CResultsHost* host) { g_pResultsHost = host; }
CResultsHost* GetResultsHost() { return g_pResultsHost; }

INT_PTR ResultsShellExecute(HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                            const wchar_t* folder, int show)
{
    if (g_pfnResultsShellExecute) return g_pfnResultsShellExecute(owner, verb, file, parameters, folder, show);
    return (INT_PTR)::ShellExecuteW(owner, verb, file, parameters, folder, show);
}

INT_PTR ResultsFindExecutable(const wchar_t* file, const wchar_t* folder, CString& program)
{
    if (g_pfnResultsFindExecutable) return g_pfnResultsFindExecutable(file, folder, program);
    wchar_t found[MAX_PATH] = {};
    const INT_PTR result = (INT_PTR)::FindExecutableW(file, folder, found);
    program = result > 32 ? CString(found) : CString();
    return result;
}

int RunResultsFileDialog(CKSFileDialog& dialog)
{
    if (g_pfnResultsFileDialog) return g_pfnResultsFileDialog(dialog);
    return dialog.DoModal();
}

int ShowViewContext(CSearchListBox& list, const CString& path, const CHitInfo& hit, int allowSave)
{
    return g_pfnViewContext ? g_pfnViewContext(list, path, hit, allowSave) : 0;
}

void SplitSearchPathText(const CString& text, CStringArray& out)
{
    out.RemoveAll();
    // A leading ';' marks a path list that is taken whole.
    if (!text.IsEmpty() && text[0] == L';') {
        out.Add(text);
        return;
    }
    int start = 0;
    for (;;) {
        const int semicolon = text.Find(L';', start);
        if (semicolon < 0) {
            if (start < text.GetLength()) out.Add(text.Mid(start));
            break;
        }
        out.Add(text.Mid(start, semicolon - start));
        start = semicolon + 1;
    }
}

void BuildSearchPaths(CStringArray& out)
{
    out.RemoveAll();
    CResultsHost* host = GetResultsHost();
    if (!host) return;
    CString pathText;
    CStringArray scriptPaths;
    if (host->GetSearchPathSource(pathText, scriptPaths))
        out.Copy(scriptPaths);
    else
        SplitSearchPathText(pathText, out);
}

// ---------------------------------------------------------------------------------------

INT_PTR CSearchListBox::StartProgram(const CString& program, const CString& arguments)
{
    return ResultsShellExecute(m_hWnd, nullptr, program, arguments.IsEmpty() ? nullptr : (const wchar_t*)arguments,
                               nullptr, SW_SHOW);
}

void CSearchListBox::ShowShellError(INT_PTR code, const CString& what)
{
    CString format = LoadedText(IDS_ERROR_SHELLING, L"Error %d shelling\n %s");
    CString text;
    // A translated text is used only when it has the two conversions in this order.
    const int d = format.Find(L"%d"), s = format.Find(L"%s");
    if (d < 0 || s < d || format.Find(L'%', d + 2) != s) format = L"Error %d shelling\n %s";
    text.Format(format, (int)code, (const wchar_t*)what);
    LxMessageBox(text, MB_OK);
}

int CSearchListBox::ViewHit(const CString& binaryEditor, int allowSave)
{
    if (!m_hWnd || GetCount() <= 0) return 0;
    const int caret = GetCaretIndex();
    if (caret < 0) return 0;
    CCachedHit record;
    const int kind = GetLineKind(caret, record);
    if (kind == LineKindBinary) {
        CString path;
        GetFilePath(path, caret);
        if (path.IsEmpty()) return 0;
        const CHitInfo& hit = record.m_Hits[0];
        const int64_t offset = hit.m_nFileOffset;
        const int64_t length = hit.m_FoundBytes.GetLength();

        CString program, arguments;
        CString command(binaryEditor);
        command.TrimLeft();
        if (!command.IsEmpty()) {
            if (command[0] == L'"') {
                const int close = command.Find(L'"', 1);
                if (close > 0) {
                    program = command.Mid(1, close - 1);
                    arguments = command.Mid(close + 1);
                }
            } else {
                const int blank = command.Find(L' ');
                if (blank > 0) {
                    program = command.Left(blank);
                    arguments = command.Mid(blank);
                } else {
                    // A program without arguments is started as it is.
                    program = command;
                }
            }
            arguments.TrimLeft();
            ReplaceSubstrings(arguments, L"%PATH%", path, 0);
            ReplaceSubstrings(arguments, L"%START%", DecimalText(offset), 0);
            ReplaceSubstrings(arguments, L"%LENGTH%", DecimalText(length), 0);
            ReplaceSubstrings(arguments, L"%END%", DecimalText(offset + length), 0);
        } else {
            program = kHexEditorProgram;
            arguments = L"\"" + path + L"\" /s" + DecimalText(offset) + L" /l" + DecimalText(length);
        }
        if (program.IsEmpty() || StartProgram(program, arguments) <= 32) {
            CString question = LoadedText(
                IDS_HEX_EDITOR_MISSING, L"Byteward could not be found.\nYou can download Byteward(Freeware) from:\n");
            question += kHexEditorMakerAddress;
            if (LxMessageBox(question, MB_YESNO) == IDYES)
                ResultsShellExecute(m_hWnd, L"open", kHexEditorDownloadPage, nullptr, nullptr, SW_SHOW);
        }
        return 1;
    }
    if (kind == LineKindText) {
        CString path;
        GetFilePath(path, caret);
        if (path.IsEmpty()) return 0;
        ShowViewContext(*this, path, record.m_Hits[0], allowSave);
        return 1;
    }
    return 0;
}

void CSearchListBox::OpenAssociated(const CString* defaultViewer)
{
    CString path;
    GetFilePath(path, -1);
    if (path.IsEmpty()) return;
    const CString drive = path.Left(2);

    const int dot = path.ReverseFind(L'.');
    CString extension = dot >= 0 ? path.Mid(dot + 1) : CString();
    extension.MakeUpper();
    // Programs are never started by association: a hit in one opens it as a file to view.
    const bool program = extension == L"EXE" || extension == L"COM" || extension == L"BAT" || extension == L"PIF";
    if (dot >= 0 && !program) {
        CString associated;
        const INT_PTR found = ResultsFindExecutable(path, drive, associated);
        if (found != SE_ERR_NOASSOC) {
            INT_PTR result = found;
            // Any answer above "no association" starts the file: the shell's own start
            // then says what went wrong, if anything.
            if (found > SE_ERR_NOASSOC) {
                const int slash = path.ReverseFind(L'\\');
                const CString folder = slash >= 0 ? path.Left(slash) : CString();
                result = ResultsShellExecute(m_hWnd, nullptr, path, nullptr, folder, SW_SHOW);
            }
            if (result == SE_ERR_NOASSOC)
                LxMessageBox(LoadedText(IDS_NO_ASSOCIATION, L"Could not find association"), MB_OK);
            else if (result <= 32)
                ShowShellError(result, associated);
            return;
        }
    }
    if (defaultViewer)
        OpenDefaultViewer(*defaultViewer);
    else
        LxMessageBox(LoadedText(IDS_NO_ASSOCIATION, L"Could not find association"), MB_OK);
}

void CSearchListBox::OpenDefaultViewer(const CString& defaultViewer)
{
    CString path;
    GetFilePath(path, -1);
    if (path.IsEmpty()) return;
    if (defaultViewer.IsEmpty()) {
        ShowShellError(0, L" ");
        return;
    }

    CString program(defaultViewer), arguments;
    bool split = false;
    CString upper(defaultViewer);
    upper.MakeUpper();
    const int exe = upper.Find(L".EXE");
    if (exe >= 0) {
        int end = exe + 4;
        if (end < defaultViewer.GetLength() && defaultViewer[end] == L'"') ++end;
        program = defaultViewer.Left(end);
        arguments = defaultViewer.Mid(end);
        split = true;
    } else if (!defaultViewer.IsEmpty() && defaultViewer[0] == L'"') {
        const int close = defaultViewer.Find(L'"', 1);
        if (close > 0) {
            program = defaultViewer.Left(close + 1);
            arguments = defaultViewer.Mid(close + 1);
            split = true;
        }
    }
    arguments.Trim();

    if (split) {
        CCachedHit record;
        const int caret = GetCaretIndex();
        CString line = L"1";
        if (caret >= 0 && caret < m_Lines.GetSize()) {
            GetLineKind(caret, record);
            if (record.m_Hits.GetSize() > 0) line.Format(L"%I64d", record.m_Hits[0].m_nLineNumber);
        }
        ReplaceFirstNoCase(arguments, L"%LINE%", line);
    }
    if (!ReplaceFirstNoCase(arguments, L"%PATH%", path) && arguments.IsEmpty()) arguments = path;

    const INT_PTR result = StartProgram(program, arguments);
    if (result <= 32) ShowShellError(result, program + L" " + arguments);
}

void CSearchListBox::OpenWith()
{
    CString path;
    GetFilePath(path, -1);
    if (path.IsEmpty()) return;
    wchar_t windows[1025] = {};
    const UINT n = ::GetWindowsDirectoryW(windows, 1024);
    if (n == 0 || n > 1024) windows[0] = 0;
    CString start(windows);
    if (!start.IsEmpty() && start[start.GetLength() - 1] != L'\\') start += L'\\';
    CKSFileDialog dialog(TRUE, nullptr, start, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR,
                         LoadedText(IDS_PROGRAMS_FILTER, L"Programs|*.exe;*.pif;*.com;*.bat|All Files|*.*||"), this);
    const CString title = LoadedText(IDS_SELECT_VIEWER, L"Select Viewer");
    dialog.m_ofn.lpstrTitle = title;
    if (RunResultsFileDialog(dialog) != IDOK) return;
    const CString program = dialog.GetPathName();
    // The user cannot quote the file here: a path with blanks goes quoted, so that the
    // program gets it as one argument.
    const CString argument = path.Find(L' ') >= 0 ? L"\"" + path + L"\"" : path;
    const INT_PTR result = StartProgram(program, argument);
    if (result < 32) ShowShellError(result, program);
}
