// CAboutBox: the program's name and version beside its icon drawn large, links to the
// maker's web site and e-mail address, the machine's physical memory and the free space
// of the current drive.
#pragma once
#include "ui/HLinkCtrl.h"
#include "ui/KSDialog.h"

// The maker's addresses that the two links open.
extern const wchar_t* const kMakerWebAddress;
extern const wchar_t* const kMakerMailAddress;

// The application icon drawn at twice its size in a frame with a shadow; an owner-drawn
// button whose background is never erased.
class CBigIcon : public CSubclassWnd {
public:
    ~CBigIcon() override;
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class CAboutBox : public CKSDialog {
public:
    explicit CAboutBox(CWnd* parent = nullptr);

    CHLinkCtrl m_WebLink;
    CHLinkCtrl m_MailLink;
    CBigIcon m_BigIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

// The bytes available to the caller on the drive of the path (a drive letter alone is
// that drive's root), 0 on failure; total, when given, receives the drive's size.
ULONGLONG GetFreeDiskSpace(const wchar_t* path, ULONGLONG* total = nullptr);
// The same with the path taken from the string table.
ULONGLONG GetFreeDiskSpace(UINT pathStringId, ULONGLONG* total = nullptr);

// The texts of the About box's value lines: memory from the total physical bytes, disk
// space from the free bytes.
CString FormatAboutMemory(ULONGLONG totalPhysicalBytes);
CString FormatAboutDiskSpace(double freeBytes);
// "Lexarion Version major.minor.build" from the version resource of the resource module
// (the name alone when there is none).
CString AboutProductText();
