// Helpers shared by the test programs: a temporary folder per test, file
// fixtures, and the record of message boxes the code under test showed.
#pragma once
#include "framework/Framework.h"
#include <string>
#include <vector>

namespace LxTest {

struct ShownBox {
    CString text;
    unsigned int type;
};

class MessageBoxRecord {
public:
    // Answers the next box with the given value (IDYES, IDNO, ...); the default button otherwise.
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    int Answer(const CString& text, unsigned int type);
    void Clear() { m_shown.clear(); m_answers.clear(); }
    const std::vector<ShownBox>& Shown() const { return m_shown; }

private:
    std::vector<ShownBox> m_shown;
    std::vector<int> m_answers;
};

MessageBoxRecord& MessageBoxes();

// A fresh folder under the temporary folder, removed with everything in it at destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder with a trailing backslash.
    const CString& Path() const { return m_path; }
    // Path of a name inside it.
    CString operator/(const wchar_t* name) const { return m_path + name; }
    // Writes bytes to a file below the folder (creating the folders on the way); returns its path.
    CString Write(const wchar_t* relative, const std::string& bytes) const;
    CString MakeFolder(const wchar_t* relative) const;

private:
    CString m_path;
};

// Removes a folder tree (files made read-only included).
void RemoveTree(const CString& folder);
std::string ReadFile(const CString& path);

// A symbolic link to a folder (both Windows paths); false when this system cannot make one
// from here. Under Wine it is made on the Linux side.
bool MakeFolderLink(const CString& link, const CString& target);
// Removes the link itself, never what it points at.
void RemoveFolderLink(const CString& link);

// A registry profile of this process's own for the object's life, named by the label,
// the process and a counter, so that nothing a test stores meets another test's; the
// profile is removed and the earlier one given back at the end.
class OwnProfile {
public:
    explicit OwnProfile(const wchar_t* label);
    ~OwnProfile();
    OwnProfile(const OwnProfile&) = delete;
    OwnProfile& operator=(const OwnProfile&) = delete;

private:
    CString m_saved;
};

}  // namespace LxTest
