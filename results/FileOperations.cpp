/*
 * Copies, moves, deletes or drags out files named in the results. The list box gathers the names
 * and search paths and opens the dialog; OK hands each selected row to one CFileOperation, which
 * works out the destination and copies by way of a temporary file. That object remembers what it
 * has written, so a single one must serve the whole batch. A drag goes another way: the names are
 * packed into a CF_HDROP block that the drop source owns during the drag, while the COM data
 * object holds a copy of its own.
 */
#include "results/FileOperations.h"
#include "results/SearchListBox.h"
#include "results/Viewers.h"
#include "files/FolderUtils.h"
#include "files/ZipArchive.h"
#include "framework/LxApp.h"
#include "framework/LxException.h"
#include "framework/LxFile.h"
#include "framework/LxMessageBox.h"
#include "ui/DirDlg.h"
#include "resource.h"
#include <ole2.h>
#include <shlobj.h>

namespace {

// The same text that MakeArchiveHeaderLine puts between archive and member. Process skips its
// three characters by number, so both have to change together.
const wchar_t kMemberSeparator[] = L" | ";
const wchar_t kProfileSection[] = L"Options";
const wchar_t kTargetValue[] = L"File Operations Path";

CString LoadedText(UINT id, const wchar_t* fallback)
{
    CString text;
    if (!text.LoadString(id)) text = fallback;
    return text;
}

void AddBackslash(CString& path)
{
    // An empty path stays empty; a backslash added to it would name the root of the current drive.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L'\\';
}

bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    // An empty prefix would otherwise fit every text, and the length test keeps the comparison
    // below within the text.
    if (prefix.IsEmpty() || text.GetLength() < prefix.GetLength()) return false;
    return ::CompareStringOrdinal(text, prefix.GetLength(), prefix, prefix.GetLength(), TRUE) == CSTR_EQUAL;
}

// Whether both names lead to one file (the same volume and file index), so that a copy
// onto itself is never made and a move never deletes the only copy.
bool IsSameFile(const wchar_t* a, const wchar_t* b)
{
    auto identify = [](const wchar_t* path, BY_HANDLE_FILE_INFORMATION& info) {
        // Access 0 asks for information only, so the file's data is not opened for reading.
        // FILE_FLAG_BACKUP_SEMANTICS lets the call open folders too.
        HANDLE h = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = ::GetFileInformationByHandle(h, &info) != FALSE;
        ::CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION first, second;
    // A name that cannot be opened counts as a different file. This is the usual case for a
    // destination that does not exist yet.
    if (!identify(a, first) || !identify(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// Gives one spelling to names of the same place, for comparison with m_Written: "C:\Out\.\A.txt"
// becomes "c:\out\a.txt". A path that cannot be expanded into the buffer is only put into lower
// case.
CString LowerFullPath(const CString& path)
{
    wchar_t full[MAX_PATH * 4];
    const DWORD n = ::GetFullPathNameW(path, MAX_PATH * 4, full, nullptr);
    CString out = n > 0 && n < MAX_PATH * 4 ? CString(full) : path;
    out.MakeLower();
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The name list and the drop block

void AppendNulTerminated(CString& list, const wchar_t* text)
{
    // A null text still adds its NUL and so makes an empty entry. In a drop list an empty entry
    // marks the end, and names after it would not be read.
    if (text) list += text;
    list.AppendChar(L'\0');
}

HGLOBAL BuildDropFilesBlock(const CString& names)
{
    const SIZE_T n = (SIZE_T)names.GetLength();
    // "C:\a" and "C:\b" take 5 characters each with their NULs, so n is 10. The block is then 20
    // bytes of DROPFILES and 2 * 11 bytes of text, 42 in all.
    const SIZE_T bytes = sizeof(DROPFILES) + 2 * (n + 1);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    auto* header = (DROPFILES*)::GlobalLock(block);
    if (!header) {
        ::GlobalFree(block);
        return nullptr;
    }
    // The offset from the start of the block to the first name. Together with fWide it tells the
    // receiver where the names are and that they are UTF-16.
    header->pFiles = sizeof(DROPFILES);
    header->pt.x = 0;
    header->pt.y = 0;
    header->fNC = FALSE;
    header->fWide = TRUE;
    // The names with their NULs, then the list's own terminator: the double NUL.
    memcpy((BYTE*)header + sizeof(DROPFILES), names.GetString(), 2 * (n + 1));
    ::GlobalUnlock(block);
    return block;
}

// ---------------------------------------------------------------------------------------
// The drag source: a data object with one CF_HDROP block, and the drop source that ends
// the drag when the mouse button is let go or Esc is pressed.

namespace {

// A copy of a global block; null when no memory could be had.
HGLOBAL CopyGlobalBlock(HGLOBAL block)
{
    const SIZE_T size = block ? ::GlobalSize(block) : 0;
    if (size == 0) return nullptr;
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy) return nullptr;
    void* to = ::GlobalLock(copy);
    void* from = ::GlobalLock(block);
    if (to && from) memcpy(to, from, size);
    // Each block that was locked is unlocked on the failure path too, before the copy is freed.
    if (from) ::GlobalUnlock(block);
    if (to) ::GlobalUnlock(copy);
    if (!to || !from) {
        ::GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

// The reference count and interface query of a COM object with one interface; the
// object deletes itself at its last release.
template <class Interface, const IID& InterfaceId>
class CSingleInterfaceObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == InterfaceId) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local variable because the member no longer exists after delete
        // this.
        const ULONG refs = --m_nRefs;
        if (refs == 0) delete this;
        return refs;
    }

protected:
    // Protected, so that outside code ends the object through Release; virtual, so that delete
    // this runs the derived destructor and its cleanup.
    virtual ~CSingleInterfaceObject() = default;

private:
    // The creator holds the first reference and gives it up with one Release, as
    // CFileDropSource::DoDragDrop does.
    ULONG m_nRefs = 1;
};

class CHDropDataObject : public CSingleInterfaceObject<IDataObject, IID_IDataObject> {
public:
    // Takes the block over: a drop target may keep the data object after the drag has
    // ended and the source has been emptied, and must still read a valid block.
    explicit CHDropDataObject(HGLOBAL block) : m_hBlock(block) {}


    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (!format || !medium) return E_INVALIDARG;
        const HRESULT can = QueryGetData(format);
        if (can != S_OK) return can;
        // The taker owns what it gets: a copy of the block.
        HGLOBAL copy = CopyGlobalBlock(m_hBlock);
        if (!copy) return E_OUTOFMEMORY;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // With no release object set, the receiver frees the memory itself, which is why it must
        // not be handed m_hBlock.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        if (!format) return E_INVALIDARG;
        if (format->cfFormat != CF_HDROP || !m_hBlock) return DV_E_FORMATETC;
        // tymed is a set of flags: a receiver that accepts several kinds of medium is served as
        // long as global memory is among them.
        if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        // The one format offered here must agree with what QueryGetData accepts, or a target would
        // be shown a format that it cannot get.
        FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return ::SHCreateStdEnumFmtEtc(1, &format, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~CHDropDataObject() override
    {
        if (m_hBlock) ::GlobalFree(m_hBlock);
    }
    HGLOBAL m_hBlock;   // the object's own copy of the source's block
};

class CButtonDropSource : public CSingleInterfaceObject<IDropSource, IID_IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        // Esc is tested first, so it cancels the drag even if the button is let go at the same
        // moment.
        if (escape) return DRAGDROP_S_CANCEL;
        // Either button keeps the drag going, so one started with the right button works as well;
        // the drop comes when both are up.
        if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ~CButtonDropSource() override = default;
};

}  // namespace

// Takes ownership of the block and frees the one held before. The caller must not free it
// afterwards, nor pass the block that is already held.
void CFileDropSource::CacheHDrop(HGLOBAL block)
{
    Empty();
    m_hDrop = block;
}

void CFileDropSource::Empty()
{
    if (m_hDrop) ::GlobalFree(m_hDrop);
    m_hDrop = nullptr;
}

// The caller owns the one reference of the returned object. The result is null when no block is
// held or when it cannot be copied.
IDataObject* CFileDropSource::CreateDataObject() const
{
    HGLOBAL copy = CopyGlobalBlock(m_hDrop);
    return copy ? new CHDropDataObject(copy) : nullptr;
}

DWORD CFileDropSource::DoDragDrop(DWORD allowedEffects)
{
    IDataObject* data = CreateDataObject();
    if (!data) return DROPEFFECT_NONE;
    IDropSource* source = new CButtonDropSource;
    DWORD effect = DROPEFFECT_NONE;
    // A cancelled or failed drag reports DROPEFFECT_NONE, whatever was left in effect.
    if (::DoDragDrop(data, source, allowedEffects, &effect) != DRAGDROP_S_DROP) effect = DROPEFFECT_NONE;
    source->Release();
    // Gives up this function's reference only: a target that still holds the data object keeps it,
    // and its block, alive.
    data->Release();
    return effect;
}

// ---------------------------------------------------------------------------------------
// One operation

CFileOperation::CFileOperation(int mode, BOOL preserve, const CString& target, const CStringArray& searchPaths)
    : m_nMode(mode), m_bPreserve(preserve), m_strTarget(target)
{
    AddBackslash(m_strTarget);
    m_SearchPaths.Copy(searchPaths);
    // Only the first path is kept in a form with a closing backslash. The entries of m_SearchPaths
    // stay as they were given, and GetDestination checks the folder boundary for them.
    if (m_SearchPaths.GetSize() > 0) {
        m_strFirstSearchPath = m_SearchPaths[0];
        AddBackslash(m_strFirstSearchPath);
    }
}

// With target "D:\Out\" and search path "C:\Src", the file "C:\Src\lib\a.c" goes to
// "D:\Out\lib\a.c" when the structure is kept and to "D:\Out\a.c" when it is not. Returns false,
// with destination empty, when the structure is to be kept and no search path contains the file.
bool CFileOperation::GetDestination(const CString& file, CString& destination) const
{
    destination.Empty();
    const int slash = file.ReverseFind(L'\\');
    // Without a backslash slash is -1, and Mid(0) takes the whole text as the name.
    const CString name = file.Mid(slash + 1);
    if (!m_bPreserve || m_SearchPaths.GetSize() == 0) {
        // Without search paths there is no structure to keep: the file goes by its name.
        if (name.IsEmpty()) return false;
        destination = m_strTarget + name;
        return true;
    }
    if (StartsWithNoCase(file, m_strFirstSearchPath)) {
        destination = m_strTarget + file.Mid(m_strFirstSearchPath.GetLength());
        return true;
    }
    for (int i = 0; i < m_SearchPaths.GetSize(); ++i) {
        const CString& path = m_SearchPaths[i];
        if (!StartsWithNoCase(file, path)) continue;
        // Only a whole folder name begins the file's path: "C:\Sr" is no folder of
        // "C:\Src\a.c".
        CString relative = file.Mid(path.GetLength());
        // path cannot be empty here, because StartsWithNoCase refuses an empty prefix; the index
        // is therefore valid.
        if (path[path.GetLength() - 1] != L'\\') {
            if (relative.IsEmpty() || relative[0] != L'\\') continue;
            relative = relative.Mid(1);
        }
        if (relative.IsEmpty()) continue;
        destination = m_strTarget + relative;
        return true;
    }
    return false;
}

FileOpResult CFileOperation::CopyOrMove(const CString& source, const CString& destination, bool deleteSource)
{
    // Two sources of one batch can lead to the same name: without structure "C:\A\x.txt" and
    // "C:\B\x.txt" both go to "x.txt" in the target. The second is refused and its source stays,
    // while a file that was there before the batch is replaced.
    const CString key = LowerFullPath(destination);
    for (int i = 0; i < m_Written.GetSize(); ++i)
        if (m_Written[i] == key) return FileOpDestinationTaken;
    // Has to come before the copy: when both names lead to one file, a move would end by deleting
    // it.
    if (IsSameFile(source, destination)) return FileOpFailed;
    if (!CreateFolderForFile(destination)) return FileOpFailed;

    // The copy is made beside the destination and put in its place when complete: a
    // failed copy leaves an existing destination as it was.
    const int slash = destination.ReverseFind(L'\\');
    // A destination without a folder part belongs to the current folder, and so does its temporary
    // file.
    const CString folder = slash >= 0 ? destination.Left(slash + 1) : CString(L".\\");
    wchar_t temp[MAX_PATH * 4];
    // With 0 as its number GetTempFileNameW picks a free name and creates an empty file under it.
    // CopyFileW must therefore be allowed to overwrite.
    if (!::GetTempFileNameW(folder, L"LXC", 0, temp)) return FileOpFailed;
    // CopyFileW carries the attributes over, so the temporary file of a read-only source is
    // read-only too. On failure the attributes are reset first, since DeleteFileW refuses a
    // read-only file.
    if (!::CopyFileW(source, temp, FALSE) ||
        !::MoveFileExW(temp, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        ::SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(temp);
        return FileOpFailed;
    }
    // Entered only after success, so a failed file does not block a later one with the same
    // destination.
    m_Written.Add(key);
    // The source goes last, when the complete copy already stands under its final name.
    if (deleteSource) ::DeleteFileW(source);
    return FileOpDone;
}

// Mode 0 copies, 1 moves and 2 deletes. The delete branch comes before the test for an archive
// member, so nothing is extracted for a delete.
FileOpResult CFileOperation::Process(const CString& file)
{
    if (m_nMode == 2) {
        try {
            CFile::Remove(file);
        } catch (const CException&) {
            return FileOpFailed;
        }
        return FileOpDone;
    }
    // A Windows file name cannot contain "|", so the first separator ends the archive's path.
    // "C:\a.zip | sub\b.txt" gives the archive "C:\a.zip" and the member "sub\b.txt", which goes
    // to "b.txt" in the target.
    const int separator = file.Find(kMemberSeparator);
    if (separator >= 0) {
        // The extracted copy goes by its name whatever the structure setting, and is
        // removed afterwards: a move of a member leaves its archive as it was.
        const CString member = file.Mid(separator + 3);
        CArchiveExtractor extractor;
        extractor.ExtractMember(file.Left(separator), member);
        CString folder;
        extractor.GetOutputFolder(folder);
        const CString source = folder + member;
        const CString destination = m_strTarget + source.Mid(source.ReverseFind(L'\\') + 1);
        const FileOpResult result = CopyOrMove(source, destination, true);
        // CopyOrMove removes the source only when it succeeds, so after any other result the
        // extracted file is deleted here.
        if (result != FileOpDone) ::DeleteFileW(source);
        return result;
    }
    CString destination;
    if (!GetDestination(file, destination)) return FileOpNoDestination;
    return CopyOrMove(file, destination, m_nMode == 1);
}

// ---------------------------------------------------------------------------------------
// The dialog

int (*CFileOpsDlg::s_pfnBrowse)(CString& pathList) = nullptr;

// Both arrays are kept as pointers, not copied, so they must live as long as the dialog. The
// target starts with the one saved when the dialog was last destroyed.
CFileOpsDlg::CFileOpsDlg(const CStringArray* files, const CStringArray* searchPaths, CWnd* parent)
    : CResizingDialog(IDD_FILE_OPERATIONS, parent), m_pFiles(files), m_pSearchPaths(searchPaths)
{
    if (CWinApp* app = LxGetApp()) m_strTarget = app->GetProfileString(kProfileSection, kTargetValue, L"");
    AddControl(IDC_FILEOPS_LIST, CTL_ANCHOR_GROW_X | CTL_ANCHOR_GROW_Y);
    AddControl(IDC_FILEOPS_COPY, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_FILEOPS_MOVE, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_FILEOPS_DELETE, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_FILEOPS_PRESERVE, CTL_ANCHOR_MOVE_Y);
    AddControl(IDOK, CTL_ANCHOR_MOVE_Y);
    AddControl(IDCANCEL, CTL_ANCHOR_MOVE_Y);
    AddControl(ID_HELP, CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_FILEOPS_TARGET, CTL_ANCHOR_GROW_X | CTL_ANCHOR_MOVE_Y);
    AddControl(IDC_FILEOPS_BROWSE, CTL_ANCHOR_MOVE_X | CTL_ANCHOR_MOVE_Y);
    m_bShowGrip = 1;
}

CFileOpsDlg::~CFileOpsDlg() = default;

BOOL CFileOpsDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    CenterWindow();
    if (HICON icon = ::LoadIconW(LxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))) {
        SendMessage(WM_SETICON, ICON_BIG, (LPARAM)icon);
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon);
    }
    m_FileList.InitStyle();
    m_FileList.SetExtendedStyle(m_FileList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_FileList.m_bCopyImageIndex = 0;
    m_FileList.InsertColumn(0, LoadedText(IDS_FILEOPS_COLUMN, L"Selected files will be processed"), LVCFMT_LEFT, 100);
    const int count = m_pFiles ? m_pFiles->GetSize() : 0;
    // Tells the list view how many rows will follow, so that it can reserve room once instead of
    // growing with each insertion.
    m_FileList.SendMessage(LVM_SETITEMCOUNT, (WPARAM)count);
    for (int i = 0; i < count; ++i) m_FileList.InsertItem(i, (*m_pFiles)[i]);
    // Comes after the rows, because the automatic width is measured from the texts already in the
    // list.
    m_FileList.SendMessage(LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
    return TRUE;
}

void CFileOpsDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_FILEOPS_TARGET, m_TargetEdit);
    DDX_Control(pDX, IDC_FILEOPS_LIST, m_FileList);
    // The position in the radio group is the mode itself, so the order of the buttons has to stay
    // copy, move, delete to fit CFileOperation.
    DDX_Radio(pDX, IDC_FILEOPS_COPY, m_nMode);
    DDX_Check(pDX, IDC_FILEOPS_PRESERVE, m_bPreserve);
    DDX_Text(pDX, IDC_FILEOPS_TARGET, m_strTarget);
    // Checked only when values are read from the dialog, and not for a delete, which needs no
    // target. Fail ends the exchange, and OnOK then stops because UpdateData returns FALSE.
    if (pDX->m_bSaveAndValidate && m_nMode != 2 && m_strTarget.IsEmpty()) {
        LxMessageBox(LoadedText(IDS_FILEOPS_PATH_NOT_FOUND, L"Path not found"), MB_OK);
        pDX->PrepareEditCtrl(IDC_FILEOPS_TARGET);
        pDX->Fail();
    }
}

void CFileOpsDlg::GetSelectedRows(CArray<int>& rows) const
{
    rows.RemoveAll();
    // The search begins after the row it is given, so -1 finds the first selected row and each
    // result leads to the next; a negative result ends the loop.
    for (int row = m_FileList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_FileList.GetNextItem(row, LVNI_SELECTED))
        rows.Add(row);
}

void CFileOpsDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    CArray<int> rows;
    GetSelectedRows(rows);
    if (rows.GetSize() == 0) {
        LxMessageBox(LoadedText(IDS_FILEOPS_NONE_SELECTED, L"No files were selected!"), MB_OK);
        return;
    }
    // A mode outside the three (no radio button chosen) does nothing at all.
    if (m_nMode < 0 || m_nMode > 2) return;
    // Any answer but Yes returns before a file is touched and leaves the dialog open.
    if (m_nMode == 2 &&
        LxMessageBox(LoadedText(IDS_FILEOPS_CONFIRM_DELETE, L"Are you sure you want to delete the file(s)?"),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    CStringArray none;
    // Created once, outside the loop: its record of written destinations is what stops one row
    // from overwriting the result of another.
    CFileOperation operation(m_nMode, m_bPreserve, m_strTarget, m_pSearchPaths ? *m_pSearchPaths : none);
    CWaitCursor wait;
    for (int i = 0; i < rows.GetSize(); ++i) {
        try {
            operation.Process(m_FileList.GetItemText(rows[i], 0));
        } catch (const CException&) {
            // One file's failure ends nothing: the next row goes on.
        }
    }
    EndDialog(IDOK);
}

void CFileOpsDlg::OnBrowse()
{
    CString list = GetDlgItemText(IDC_FILEOPS_TARGET);
    m_strTarget = list;
    int result;
    // When set, this function takes the place of the folder picker. It changes the list in place
    // and returns IDOK to have it accepted.
    if (s_pfnBrowse) {
        result = s_pfnBrowse(list);
    } else {
        CDirDlg picker(this);
        picker.SetPathList(list);
        result = picker.DoModal();
        if (result == IDOK) list = picker.GetPathList();
    }
    // Any other result leaves the edit field as the user had it.
    if (result != IDOK) return;
    m_strTarget = list;
    SetDlgItemText(IDC_FILEOPS_TARGET, m_strTarget);
}

void CFileOpsDlg::OnBeginDrag()
{
    CArray<int> rows;
    GetSelectedRows(rows);
    CString names;
    for (int i = 0; i < rows.GetSize(); ++i) AppendNulTerminated(names, m_FileList.GetItemText(rows[i], 0));
    HGLOBAL block = BuildDropFilesBlock(names);
    if (!block) return;
    // The drop source owns the block from here on, so it is not freed in this method. Emptying the
    // source right after the drag is possible because the data object has its own copy.
    m_DataSource.CacheHDrop(block);
    // Copy is the only effect offered, so a drop target is not given leave to move the files away.
    m_DataSource.DoDragDrop(DROPEFFECT_COPY);
    m_DataSource.Empty();
}

BOOL CFileOpsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_FILEOPS_BROWSE && HIWORD(wParam) == BN_CLICKED) {
        OnBrowse();
        return TRUE;
    }
    return CResizingDialog::OnCommand(wParam, lParam);
}

BOOL CFileOpsDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* header = (const NMHDR*)lParam;
    if (header && header->idFrom == IDC_FILEOPS_LIST && header->code == LVN_BEGINDRAG) {
        OnBeginDrag();
        *result = 0;
        return TRUE;
    }
    return CResizingDialog::OnNotify(wParam, lParam, result);
}

BOOL CFileOpsDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the edit field can
    // still be read.
    if (msg == WM_DESTROY) {
        // The target is offered again next time, whether the dialog ended by OK or not.
        m_strTarget = GetDlgItemText(IDC_FILEOPS_TARGET);
        if (CWinApp* app = LxGetApp()) app->WriteProfileString(kProfileSection, kTargetValue, m_strTarget);
    }
    return CResizingDialog::OnMessage(msg, wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------

void CSearchListBox::FileOperations(int mode)
{
    CStringArray files;
    // Without a selection the command applies to all files in the results; if there are none
    // either, no dialog appears.
    if (GetSelectedFiles(files) == 0) GetAllFiles(files);
    if (files.GetSize() == 0) return;
    CStringArray searchPaths;
    BuildSearchPaths(searchPaths);
    CFileOpsDlg dialog(&files, &searchPaths, this);
    // Set before DoModal, so that the first data exchange checks the matching radio button. The
    // user can still choose another.
    dialog.m_nMode = mode;
    dialog.DoModal();
}
