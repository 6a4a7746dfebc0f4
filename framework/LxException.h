// Exceptions of the framework layer: thrown by value, caught by reference
// (catch (const CException&)). CFileException carries the system error and the
// file's name so that a run can turn it into a report line.
#pragma once
#include "LxString.h"

class CException {
public:
    virtual ~CException() = default;
    // The user-readable text of the failure.
    virtual CString GetErrorMessage() const = 0;
    // Shows the text in a message box (silenced in quiet mode) and returns the box's result.
    int ReportError(unsigned int nType = 0x30 /* MB_OK|MB_ICONEXCLAMATION */) const;
};

class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

// An index or argument outside what an object holds (a caller error).
class CInvalidArgException : public CException {
public:
    explicit CInvalidArgException(const CString& what = CString()) : m_strWhat(what) {}
    CString GetErrorMessage() const override;
    CString m_strWhat;
};

class CFileException : public CException {
public:
    enum Cause {
        none = 0, genericException, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO, sharingViolation,
        lockViolation, diskFull, endOfFile
    };
    CFileException(int cause = none, long osError = -1, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The system's message for m_lOsError (or a text for the cause), the file's name appended
    // when the system text does not already hold it.
    CString GetErrorMessage() const override;
    // The system's message text alone, without the file's name.
    CString GetSystemMessage() const;

    static int OsErrorToCause(long osError);
    [[noreturn]] static void ThrowOsError(long osError, const CString& fileName = CString());
    [[noreturn]] static void Throw(int cause, long osError = -1, const CString& fileName = CString());

    int m_cause;
    long m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void LxThrowMemoryException();
