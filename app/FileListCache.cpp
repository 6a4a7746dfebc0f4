#include "app/FileListCache.h"
#include "resource.h"

CString ScriptReferenceFile(const CString& text)
{
    CString prefix;
    if (!prefix.LoadString(IDS_USE_SCRIPT_FILE) || prefix.IsEmpty()) prefix = L"Use Script file: ";
    if (text.GetLength() <= prefix.GetLength() || text.Left(prefix.GetLength()) != prefix) return CString();
    return text.Mid(prefix.GetLength());
}

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

bool SameFilter(const CFileFilterRecord& a, const CFileFilterRecord& b)
{
    return SameTime(a.m_ftMinDate, b.m_ftMinDate) && SameTime(a.m_ftMaxDate, b.m_ftMaxDate) &&
           a.m_nMinSize == b.m_nMinSize && a.m_nMaxSize == b.m_nMaxSize && a.m_nAttrValue == b.m_nAttrValue &&
           a.m_nFilterMode == b.m_nFilterMode && a.m_nAttrIgnore == b.m_nAttrIgnore;
}

}  // namespace

int CFileListCache::Reuse(CFileListBuilder& builder, const CString& mask, const CString& path,
                          const CSearchOptions& options)
{
    if (!m_bHoldsList) return 0;
    if (mask != m_strMaskKey || path != m_strPathKey || options.m_bSearchSubdirs != m_bSubdirKey) return 0;
    if (!SameFilter(options.m_Filter, m_FilterKey) || options.m_nSortKind != m_nSortKindKey ||
        options.m_bSortAscending != m_bSortAscendingKey)
        return 0;
    if (m_ScriptKey.GetPath() && *m_ScriptKey.GetPath()) {
        // The script may have been saved with other pairs since: a new time or size, or
        // a script that is gone, means the folders are walked again.
        CFileData now;
        if (!now.ReadFromFile(m_ScriptKey.GetPath())) return 0;
        if (now.m_nSize != m_ScriptKey.m_nSize ||
            now.m_ftLastWrite.dwLowDateTime != m_ScriptKey.m_ftLastWrite.dwLowDateTime ||
            now.m_ftLastWrite.dwHighDateTime != m_ScriptKey.m_ftLastWrite.dwHighDateTime)
            return 0;
    }
    // The move takes the stop flag along; the run's list keeps its own.
    int* const stop = builder.m_pStop;
    builder.MoveFrom(*this);
    builder.m_pStop = stop;
    m_bHoldsList = 0;
    return 1;
}

void CFileListCache::Store(CFileListBuilder& builder, const CString& mask, const CString& path,
                           const CSearchOptions& options)
{
    MoveFrom(builder);
    m_FilterKey = options.m_Filter;
    m_nSortKindKey = options.m_nSortKind;
    m_bSortAscendingKey = options.m_bSortAscending;
    // A kept list is never walked again, and the run's stop flag dies with the run.
    m_pStop = nullptr;
    m_bHoldsList = 1;
    m_strMaskKey = mask;
    m_strPathKey = path;
    m_bSubdirKey = options.m_bSearchSubdirs;
    const CString script = ScriptReferenceFile(path);
    m_ScriptKey = CFileData();
    if (script.IsEmpty() || !m_ScriptKey.ReadFromFile(script)) {
        // A script that cannot be read now is kept by its name with no time or size, so
        // that the next run finds it changed rather than taking the list unchecked.
        m_ScriptKey = CFileData();
        if (!script.IsEmpty()) m_ScriptKey.SetPath(script);
    }
}

void CFileListCache::Clear()
{
    CFileListBuilder::Clear();
    m_bHoldsList = 0;
    m_strMaskKey.Empty();
    m_strPathKey.Empty();
    m_ScriptKey = CFileData();
    m_bSubdirKey = 0;
    m_FilterKey = CFileFilterRecord();
    m_nSortKindKey = 0;
    m_bSortAscendingKey = 1;
}
