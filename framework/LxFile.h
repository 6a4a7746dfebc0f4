// CFile: a file opened through the Win32 file calls, with the open flags the
// program's records store as numbers (modeRead|shareDenyNone|typeBinary is 0x8040).
// Every failure raises CFileException with the system error and the file's name.
#pragma once
#include "LxString.h"
#include "LxException.h"
#include <cstdint>

typedef void* LxHandle;

class CFile {
public:
    enum OpenFlags : unsigned int {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002,
        shareCompat = 0x0000, shareExclusive = 0x0010, shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030, shareDenyNone = 0x0040, modeNoInherit = 0x0080,
        modeCreate = 0x1000, modeNoTruncate = 0x2000, typeText = 0x4000, typeBinary = 0x8000,
        osNoBuffer = 0x10000, osWriteThrough = 0x20000, osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
        // The system deletes the file when its handle closes, also when the process ends
        // without closing it: for files nobody must find after the program.
        osDeleteOnClose = 0x100000
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens or raises CFileException.
    CFile(const wchar_t* fileName, unsigned int openFlags);
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // false and *error filled (when given) on failure; never raises.
    virtual bool Open(const wchar_t* fileName, unsigned int openFlags, CFileException* error = nullptr);
    virtual void Close();
    // Closes without raising.
    virtual void Abort();

    // Returns the bytes read (fewer at the end of the file).
    virtual unsigned int Read(void* buf, unsigned int count);
    virtual void Write(const void* buf, unsigned int count);
    virtual void Flush();
    virtual uint64_t Seek(int64_t offset, unsigned int from);
    void SeekToBegin() { Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
    virtual uint64_t GetPosition() const;
    virtual uint64_t GetLength() const;
    virtual void SetLength(uint64_t newLength);

    bool IsOpen() const { return m_hFile != nullptr; }
    LxHandle GetHandle() const { return m_hFile; }
    CString GetFileName() const;      // the last component
    CString GetFilePath() const { return m_strFileName; }
    CString GetFileTitle() const;     // the last component without its extension

    static void Remove(const wchar_t* fileName);
    static void Rename(const wchar_t* oldName, const wchar_t* newName);

protected:
    [[noreturn]] void ThrowLastError() const;
    LxHandle m_hFile = nullptr;
    CString m_strFileName;
    bool m_bCloseOnDelete = true;
};

// Line-oriented text reading and writing over CFile, with the bytes of the file
// taken as ANSI text. A line ends at a line feed; a carriage return before it is dropped.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(const wchar_t* fileName, unsigned int openFlags) : CFile(fileName, openFlags) {}
    // false at the end of the file with nothing read.
    bool ReadString(CString& line);
    // Bytes of one line without its line end; false at the end of the file.
    bool ReadLineBytes(std::string& line);
    // Writes the text in the system ANSI code page; in text mode "\n" is written as CR LF.
    void WriteString(const wchar_t* text);
    void Close() override { m_buf.clear(); m_pos = 0; CFile::Close(); }
    uint64_t Seek(int64_t offset, unsigned int from) override { m_buf.clear(); m_pos = 0; return CFile::Seek(offset, from); }

private:
    bool Fill();
    std::string m_buf;
    size_t m_pos = 0;
};

// Whole-file helpers.
// Reads a whole file into bytes; raises CFileException.
std::string LxReadWholeFile(const wchar_t* fileName);
// Writes the bytes to a new or truncated file; raises CFileException.
void LxWriteWholeFile(const wchar_t* fileName, const void* data, size_t size);
bool LxFileExists(const wchar_t* path);
bool LxFolderExists(const wchar_t* path);
