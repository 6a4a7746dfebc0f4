// The file of a results line and the lists of files the results name. The list keeps no
// file per line: a line belongs to the nearest header above it, whose text carries the
// path; an archive member's header joins the archive's path and the member's name with
// " | ", and the file of such a line is the member extracted again.
#include "results/SearchListBox.h"
#include "files/FileListBuilder.h"
#include "files/ZipArchive.h"

namespace {

const wchar_t kMemberSeparator[] = L" | ";
const int kMemberSeparatorLength = 3;

}  // namespace

bool CSearchListBox::FindHeaderPath(int index, CString& path, int* headerIndex)
{
    path.Empty();
    if (index < 0 || index >= m_Lines.GetSize()) return false;
    const CString prefix = GetFileHeaderPrefix();
    for (int i = index; i >= 0; --i) {
        const CString& text = m_Lines[i].m_strText;
        if (text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix) {
            path = text.Mid(prefix.GetLength());
            if (headerIndex) *headerIndex = i;
            return true;
        }
    }
    return false;
}

void CSearchListBox::GetFilePath(CString& out, int index)
{
    out.Empty();
    if (index == -1) index = m_hWnd ? GetCaretIndex() : -1;
    if (m_Lines.GetSize() == 0 || index < 0) return;
    CString path;
    if (!FindHeaderPath(index, path)) return;
    const int separator = path.Find(kMemberSeparator);
    if (separator < 0) {
        out = path;
        return;
    }
    const CString archive = path.Left(separator);
    const CString member = path.Mid(separator + kMemberSeparatorLength);
    CArchiveExtractor extractor;
    extractor.ExtractMember(archive, member);
    CString folder;
    extractor.GetOutputFolder(folder);
    // The extraction's outcome is not asked: whatever opens the copy meets a missing
    // file in its own way.
    out = folder + member;
}

void CSearchListBox::CollectPaths(CStringArray& files, bool selectedOnly)
{
    files.RemoveAll();
    const CString prefix = GetFileHeaderPrefix();
    auto isHeader = [&](int i) {
        const CString& text = m_Lines[i].m_strText;
        return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()) == prefix;
    };
    if (!selectedOnly) {
        for (int i = 0; i < m_Lines.GetSize(); ++i)
            if (isHeader(i)) files.Add(m_Lines[i].m_strText.Mid(prefix.GetLength()));
        return;
    }
    if (m_Lines.GetSize() == 0) return;
    CArray<int> selected;
    GetSelectedIndices(selected);
    int lastHeader = -1;
    for (int s = 0; s < selected.GetSize(); ++s) {
        int i = selected[s];
        if (i < 0 || i >= m_Lines.GetSize()) continue;
        while (!isHeader(i) && i > 0) --i;
        if (i != lastHeader) {
            lastHeader = i;
            if (isHeader(i)) files.Add(m_Lines[i].m_strText.Mid(prefix.GetLength()));
        }
    }
}

int CSearchListBox::GetAllFiles(CStringArray& files)
{
    CollectPaths(files, false);
    return files.GetSize();
}

int CSearchListBox::GetSelectedFiles(CStringArray& files)
{
    CollectPaths(files, true);
    return files.GetSize();
}

namespace {

int FillBuilder(CFileListBuilder& list, const CStringArray& files)
{
    list.Clear();
    for (int i = 0; i < files.GetSize(); ++i) list.m_Files.Append(files[i]);
    // Rewound, ready for the run to read from the first entry.
    list.m_Files.m_nPos = 0;
    list.m_Files.m_nLastStart = 0;
    return (int)list.m_Files.m_nEntries;
}

}  // namespace

int CSearchListBox::CollectAllFiles(CFileListBuilder& list)
{
    CStringArray files;
    CollectPaths(files, false);
    return FillBuilder(list, files);
}

int CSearchListBox::CollectSelectedFiles(CFileListBuilder& list)
{
    CStringArray files;
    CollectPaths(files, true);
    return FillBuilder(list, files);
}
