/*
 * Turns failures into exceptions and into text a user can read. Each exception class supplies its
 * own message, which ReportError shows through a virtual call. For files, a Win32 error code is
 * sorted into a cause, and both are thrown with the file's name; when the text is needed, the
 * system's wording for the code comes first and the cause fills in when there is none.
 */
#include "LxException.h"
#include "LxMessageBox.h"
#include <windows.h>

int CException::ReportError(unsigned int nType) const
{
    return LxMessageBox(GetErrorMessage(), nType);
}

CString CMemoryException::GetErrorMessage() const
{
    return L"Out of memory.";
}

CString CInvalidArgException::GetErrorMessage() const
{
    return m_strWhat.IsEmpty() ? CString(L"Invalid argument.") : m_strWhat;
}

CString CFileException::GetSystemMessage() const
{
    // Codes of 0 and the default -1 name no system error, so the cause alone decides the text. A
    // failed lookup ends at that switch as well.
    if (m_lOsError > 0) {
        wchar_t* buf = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of a new buffer in buf,
        // hence the cast of &buf. LocalFree has to release it, after the text has been copied.
        DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, (DWORD)m_lOsError, 0, (LPWSTR)&buf, 0, nullptr);
        if (n && buf) {
            CString s(buf, (int)n);
            LocalFree(buf);
            // System messages end in a line break, which would split the text from the file name
            // added to it later.
            s.TrimRight();
            return s;
        }
    }
    switch (m_cause) {
    case fileNotFound: return L"The file was not found.";
    case badPath: return L"The path is invalid.";
    case tooManyOpenFiles: return L"Too many files are open.";
    case accessDenied: return L"Access to the file was denied.";
    case invalidFile: return L"The file handle is invalid.";
    case removeCurrentDir: return L"The current folder cannot be removed.";
    case directoryFull: return L"The folder is full.";
    case badSeek: return L"The file position could not be set.";
    case hardIO: return L"A hardware error occurred.";
    case sharingViolation: return L"The file is in use by another program.";
    case lockViolation: return L"A locked region of the file was accessed.";
    case diskFull: return L"The disk is full.";
    case endOfFile: return L"The end of the file was reached unexpectedly.";
    default: return L"An unknown error occurred while accessing the file.";
    }
}

CString CFileException::GetErrorMessage() const
{
    CString msg = GetSystemMessage();
    if (!m_strFileName.IsEmpty() && msg.Find(m_strFileName) < 0)
        msg += L" " + m_strFileName;
    return msg;
}

// Several codes fold into one cause: ERROR_FILE_EXISTS becomes accessDenied, and an unlisted code
// genericException. The exact code is not lost, since ThrowOsError stores it beside the cause.
int CFileException::OsErrorToCause(long osError)
{
    switch (osError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE: case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: case ERROR_CANNOT_MAKE:
    case ERROR_ALREADY_EXISTS: case ERROR_FILE_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NO_MORE_FILES: return directoryFull;
    case ERROR_SEEK: case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_CRC: case ERROR_READ_FAULT: case ERROR_WRITE_FAULT: case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY: case ERROR_SECTOR_NOT_FOUND:
        return hardIO;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(long osError, const CString& fileName)
{
    throw CFileException(OsErrorToCause(osError), osError, fileName);
}

void CFileException::Throw(int cause, long osError, const CString& fileName)
{
    throw CFileException(cause, osError, fileName);
}

void LxThrowMemoryException()
{
    throw CMemoryException();
}
