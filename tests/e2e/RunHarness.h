// Runs the built lx64.exe as its own process, the way a user's script or scheduled job
// does: a command line, a current folder, a time limit, and a watch on every top-level
// window the process shows while it runs. Folders and profile values the rows need are
// made by the tests themselves.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace LxRun {

struct Result {
    bool ended = false;          // ended by itself within the limit
    DWORD exitCode = 0;
    double seconds = 0;
    std::vector<std::wstring> windows;   // class and title of each visible window seen
};

// The program under test, as Wine names the path the build wrote.
std::wstring ProgramPath();

// Environment values given to the started process in place of the test's own.
typedef std::vector<std::pair<std::wstring, std::wstring>> Environment;

// Starts the program with the command line (the text after its name) in the folder and
// waits up to limitSeconds; a process still running then is killed. killAfterSeconds
// (when above 0) kills it on purpose after that long.
Result Run(const std::wstring& commandLine, const std::wstring& folder, double limitSeconds = 20,
           const Environment& environment = Environment(), double killAfterSeconds = 0,
           const std::wstring& program = std::wstring());
// A path the build wrote on the Linux side, as Wine names it.
std::wstring WinePath(const char* unixPath);
// Any program with its whole command line (Wine's cmd, a Unix tool by its Z: path); its
// exit code, or 9999 when it did not start or end in time.
DWORD RunProgram(const std::wstring& commandLine, const std::wstring& folder = std::wstring(), double limitSeconds = 20);
// The Unix name of a Windows path (Wine's own conversion), and the output of a shell line.
std::string UnixPath(const std::wstring& path);
std::string Shell(const std::string& line);

// A fresh folder below the temporary folder, removed with everything in it.
class Folder {
public:
    Folder();
    ~Folder();
    const std::wstring& Path() const { return m_path; }   // with its trailing backslash
    std::wstring operator/(const std::wstring& relative) const { return m_path + relative; }
    // Writes bytes to a file below the folder (folders made as needed); its full name.
    std::wstring Write(const std::wstring& relative, const std::string& bytes) const;
    std::wstring MakeFolder(const std::wstring& relative) const;

private:
    std::wstring m_path;
};

// Whole-file read; empty when the file cannot be read (see Exists).
std::string Read(const std::wstring& path);
bool Exists(const std::wstring& path);
void RemoveTree(const std::wstring& folder);
// Last write time as a 64-bit count; 0 when it cannot be read.
ULONGLONG WriteTime(const std::wstring& path);
void SetWriteTime(const std::wstring& path, int year);

// The program's profile (HKCU "Software\Kestrand Software Inc.\LX32"): emptied, and
// single values set.
void ClearProfile();
void SetProfileInt(const wchar_t* section, const wchar_t* name, DWORD value);
void SetProfileText(const wchar_t* section, const wchar_t* name, const std::wstring& value);

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

}  // namespace LxRun
