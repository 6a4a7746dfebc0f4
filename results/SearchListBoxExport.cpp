// Exports of the results list: the report head, copying the results or the names of
// their files to the clipboard, saving them as text or HTML, printing them and the HTML
// view. Every export takes the visible lines only (lines hidden in collapsed groups are
// not in the control) and starts with the search header the run stored.
#include "results/SearchListBox.h"
#include "results/PrintText.h"
#include "results/Viewers.h"
#include "files/FolderUtils.h"
#include "framework/LxException.h"
#include "framework/LxFile.h"
#include "ui/KSFileDialog.h"
#include "resource.h"

namespace {

CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

bool EndsWithNoCase(const CString& text, const wchar_t* suffix)
{
    const int n = lstrlenW(suffix);
    return text.GetLength() >= n && text.Right(n).CompareNoCase(suffix) == 0;
}

const unsigned int kExportFileFlags = CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareDenyNone;

}  // namespace

// ---------------------------------------------------------------------------------------
// Report head

void CSearchListBox::WriteHeaderTo(CFile& file, bool html)
{
    if (!html) {
        if (!m_strHeaderInfo.IsEmpty()) WriteWideTextAsAnsi(file, m_strHeaderInfo);
        return;
    }
    CString title = LoadedText(IDS_SEARCH_RESULTS_LABEL, L"Search Res&ults:");
    int at = title.Find(L'&');
    if (at >= 0) title.Delete(at);
    at = title.Find(L':');
    if (at >= 0) title.Delete(at);
    // A translated title is text, never markup.
    EscapeHtmlText(title);

    // The header info ends in its own line break, which the block's last <BR> stands for.
    CString block = m_strHeaderInfo.GetLength() > 2 ? m_strHeaderInfo.Left(m_strHeaderInfo.GetLength() - 2) : CString();
    ResultLineToHtml(block);
    block.Remove(L'\r');
    block.Replace(L"\n", L"</NOBR><BR><NOBR>");

    CString head = L"<html>\r\n<head><title>";
    head += title;
    head += L"</title></head>\r\n<body vlink=\"#ff0080\">\r\n";
    head += block;
    head += L"\r\n</body>\r\n</html>\r\n";
    WriteWideTextAsAnsi(file, head);
}

void CSearchListBox::WriteOutputHeader(CFile* report)
{
    if (!report) return;
    const CString path = report->GetFilePath();
    m_bHtmlOutput = EndsWithNoCase(path, L".htm") || EndsWithNoCase(path, L".html");
    try {
        WriteHeaderTo(*report, m_bHtmlOutput != 0);
    } catch (const CFileException&) {
        // A head that cannot be written is missing from the report, as a line would be.
    }
}

// ---------------------------------------------------------------------------------------
// Lines

void CSearchListBox::GetSelectedIndices(CArray<int>& indices) const
{
    indices.RemoveAll();
    if (!m_hWnd) return;
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    if (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) {
        const int count = GetSelCount();
        if (count <= 0) return;
        indices.SetSize(count);
        const int got = (int)SendMessage(LB_GETSELITEMS, (WPARAM)count, (LPARAM)&indices[0]);
        indices.SetSize(got > 0 ? got : 0);
    } else {
        const int current = GetCurSel();
        if (current >= 0) indices.Add(current);
    }
}

CString CSearchListBox::BuildExportText(bool html, bool selectedOnly)
{
    CArray<int> indices;
    if (selectedOnly) GetSelectedIndices(indices);
    const bool all = indices.GetSize() == 0;
    const int count = all ? m_Lines.GetSize() : indices.GetSize();
    CString out;
    CString line;
    for (int i = 0; i < count; ++i) {
        const int index = all ? i : indices[i];
        GetText(index, line);
        if (html)
            ResultLineToHtml(line);
        else
            ToPlainText(line);
        out += line;
        out += L"\r\n";
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Clipboard

bool CSearchListBox::PutOnClipboard(const CString& text)
{
    const SIZE_T bytes = ((SIZE_T)text.GetLength() + 1) * sizeof(wchar_t);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return false;
    void* data = ::GlobalLock(block);
    if (!data) {
        ::GlobalFree(block);
        return false;
    }
    memcpy(data, (const wchar_t*)text, bytes);
    ::GlobalUnlock(block);
    if (!::OpenClipboard(m_hWnd)) {
        ::GlobalFree(block);
        return false;
    }
    ::EmptyClipboard();
    const bool given = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    // The clipboard owns the block only once it took it.
    if (!given) ::GlobalFree(block);
    ::CloseClipboard();
    return given;
}

void CSearchListBox::CopyResults()
{
    if (m_Lines.GetSize() == 0) return;
    PutOnClipboard(m_strHeaderInfo + BuildExportText(false, true));
}

void CSearchListBox::CopyFileNames(int mode)
{
    CStringArray files;
    if (GetSelectedFiles(files) == 0) return;
    CString out;
    bool first = true;
    for (int i = 0; i < files.GetSize(); ++i) {
        const CString& path = files[i];
        CString part;
        const int slash = path.ReverseFind(L'\\');
        if (mode == 2)
            part = path;
        else if (slash < 0)
            continue;   // a path without a folder has neither a name part nor a folder part
        else
            part = mode == 0 ? path.Mid(slash + 1) : path.Left(slash);
        if (!first) out += L"\r\n";
        out += part;
        first = false;
    }
    if (!out.IsEmpty()) PutOnClipboard(out);
}

// ---------------------------------------------------------------------------------------
// Printing

void CSearchListBox::PrintResults()
{
    if (m_Lines.GetSize() == 0) return;
    CString name;
    if (!GetPrintTempFileName(name)) return;
    try {
        CFile file(name, kExportFileFlags);
        WriteHeaderTo(file, false);
        WriteWideTextAsAnsi(file, BuildExportText(false, false));
        file.Close();
    } catch (const CFileException&) {
        ::DeleteFileW(name);
        return;
    }
    CPrintDialog dialog(FALSE,
                        PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE,
                        m_hWnd);
    if (dialog.DoModal() == IDOK) PrintTextFile(name, dialog);
    // The document is spooled once PrintTextFile returns: the file has done its work.
    ::DeleteFileW(name);
}

// ---------------------------------------------------------------------------------------
// Saving

BOOL CSearchListBox::WriteResultsFile(const CString& path, bool html)
{
    // The results are written beside the chosen file and put in its place only when
    // complete, so a failed save never leaves a half-written file or spoils the old one.
    CString folder = path.Left(path.ReverseFind(L'\\') + 1);
    if (folder.IsEmpty()) folder = L".\\";
    wchar_t temp[MAX_PATH * 2];
    if (!::GetTempFileNameW(folder, L"LXS", 0, temp)) return FALSE;
    try {
        CFile file(temp, kExportFileFlags);
        WriteHeaderTo(file, html);
        WriteWideTextAsAnsi(file, BuildExportText(html, false));
        file.Close();
    } catch (const CFileException&) {
        ::DeleteFileW(temp);
        return FALSE;
    }
    if (!::MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        ::DeleteFileW(temp);
        return FALSE;
    }
    return TRUE;
}

int CSearchListBox::SaveResults()
{
    if (m_Lines.GetSize() == 0) return 0;
    CString name = LoadedText(IDS_RESULTS_DEFAULT_NAME, L"results.txt");
    const int dot = name.ReverseFind(L'.');
    if (dot >= 0) name = name.Left(dot);
    const CString extension = LoadedText(IDS_RESULTS_DEFAULT_EXT, L"txt");
    const CString filter = LoadedText(IDS_RESULTS_FILTER, L"Text Files|*.txt|HTML Files|*.htm||");
    CKSFileDialog dialog(FALSE, extension, name, OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, filter, this);
    if (RunResultsFileDialog(dialog) != IDOK) return 0;
    // Only ".htm" makes an HTML file; ".html" is saved as text.
    const bool html = dialog.GetFileExt().CompareNoCase(L"htm") == 0;
    const BOOL saved = WriteResultsFile(dialog.GetPathName(), html);
    m_bHtmlOutput = 0;
    return saved ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// HTML view

CString CSearchListBox::GetHtmlViewPath()
{
    CString path;
    GetWorkFolder(path);
    return path + L"LxOut.htm";
}

void CSearchListBox::ViewAsHtml()
{
    if (m_Lines.GetSize() == 0) return;
    const CString path = GetHtmlViewPath();
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive);
        m_bHtmlOutput = 1;
        WriteHeaderTo(file, true);
        WriteWideTextAsAnsi(file, BuildExportText(true, false));
        m_bHtmlOutput = 0;
        file.Close();
    } catch (const CFileException& error) {
        m_bHtmlOutput = 0;
        error.ReportError(MB_OK);
        return;
    }
    ResultsShellExecute(m_hWnd, nullptr, path, nullptr, L"", SW_SHOWNORMAL);
}
