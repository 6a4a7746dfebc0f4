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
#include <cwchar>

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

// A path as one argument of a command line: in double quotes, so that blanks in it do not
// split it (a path holds no double quote).
CString QuotedPath(const CString& path)
{
    return L"\"" + path + L"\"";
}

struct Placeholder {
    const wchar_t* name;   // upper case
    CString value;
    bool isPath;           // goes in quotes unless the command has it inside quotes already
    bool firstOnly;
    bool used;
};

// Replaces the placeholders (letters compared without case) in one pass over the command's
// arguments: what is put in (a file name may hold "%END%") is never read again as a
// placeholder. The path goes in double quotes unless the user's command already has the
// placeholder between quotes.
CString ExpandPlaceholders(const CString& arguments, Placeholder* placeholders, int count)
{
    CString upper(arguments);
    upper.MakeUpper();
    CString out;
    bool quoted = false;
    for (int i = 0; i < arguments.GetLength();) {
        bool replaced = false;
        for (int k = 0; k < count && !replaced; ++k) {
            Placeholder& p = placeholders[k];
            const int length = lstrlenW(p.name);
            if ((p.firstOnly && p.used) || wcsncmp((const wchar_t*)upper + i, p.name, (size_t)length) != 0) continue;
            out += p.isPath && !quoted ? QuotedPath(p.value) : p.value;
            p.used = true;
            i += length;
            replaced = true;
        }
        if (replaced) continue;
        if (arguments[i] == L'"') quoted = !quoted;
        out += arguments[i++];
    }
    return out;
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
            Placeholder placeholders[] = {
                {L"%PATH%", path, true, false, false},
                {L"%START%", DecimalText(offset), false, false, false},
                {L"%LENGTH%", DecimalText(length), false, false, false},
                {L"%END%", DecimalText(offset + length), false, false, false},
            };
            arguments = ExpandPlaceholders(arguments, placeholders, 4);
        } else {
            program = kHexEditorProgram;
            arguments = QuotedPath(path) + L" /s" + DecimalText(offset) + L" /l" + DecimalText(length);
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
    // Besides the four program kinds, the kinds the system runs rather than shows (scripts,
    // installers, screen savers, shortcuts, registry files) are programs too.
    static const wchar_t* const kPrograms[] = {L"EXE", L"COM", L"BAT", L"PIF", L"CMD", L"SCR", L"CPL", L"MSI",
                                               L"MSP", L"MSC", L"HTA", L"JS",  L"JSE", L"VBS", L"VBE", L"WS",
                                               L"WSF", L"WSH", L"PS1", L"LNK", L"REG"};
    bool program = false;
    for (const wchar_t* kind : kPrograms) program = program || extension == kind;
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

    CString line = L"1";
    if (split) {
        CCachedHit record;
        const int caret = GetCaretIndex();
        if (caret >= 0 && caret < m_Lines.GetSize()) {
            GetLineKind(caret, record);
            if (record.m_Hits.GetSize() > 0) line.Format(L"%I64d", record.m_Hits[0].m_nLineNumber);
        }
    }
    // "%LINE%" only where arguments were split off; each placeholder's first occurrence.
    Placeholder placeholders[] = {
        {L"%PATH%", path, true, true, false},
        {L"%LINE%", line, false, true, false},
    };
    arguments = ExpandPlaceholders(arguments, placeholders, split ? 2 : 1);
    if (!placeholders[0].used && arguments.IsEmpty()) arguments = QuotedPath(path);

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
    // The user cannot quote the file here: it goes quoted, so that the program gets it as
    // one argument whatever it holds.
    const INT_PTR result = StartProgram(program, QuotedPath(path));
    // 32 and below are the shell's failures.
    if (result <= 32) ShowShellError(result, program);
}
