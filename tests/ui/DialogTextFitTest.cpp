// Every dialog template of the program, made as a window with the template's own font
// and with the dialog font the program's modal runs and property pages put in its place:
// the text of each static text, check box, radio button, push button and group box fits
// its control, every control lies inside the dialog (and inside the group box it starts
// in), and no two controls that show side by side overlap.
#include "framework/LxDialog.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Room a control takes around its text, in pixels, as the system's controls draw them.
const int kPushMargin = 4;       // the button's 3-D edge and the focus frame, each side
const int kCheckGlyph = 13 + 4;  // the check box or radio circle and the gap after it
const int kCheckSlack = 1;       // the focus frame drawn around the text
const int kGroupMargin = 8;      // the frame's corner before the title and after it

std::vector<UINT> DialogIds()
{
    std::vector<UINT> ids;
    EnumResourceNamesW(
        GetModuleHandleW(nullptr), (LPCWSTR)RT_DIALOG,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR lp) -> BOOL {
            if (IS_INTRESOURCE(name)) ((std::vector<UINT>*)lp)->push_back((UINT)(UINT_PTR)name);
            return TRUE;
        },
        (LONG_PTR)&ids);
    return ids;
}

INT_PTR CALLBACK QuietProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring TextOf(HWND window)
{
    std::wstring text((size_t)GetWindowTextLengthW(window) + 1, L'\0');
    text.resize((size_t)GetWindowTextW(window, &text[0], (int)text.size()));
    return text;
}

RECT RectIn(HWND parent, HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, (POINT*)&rect, 2);
    return rect;
}

// One control's text and the room it has.
struct Measured {
    bool measured = false;
    int needWidth = 0, needHeight = 0;   // pixels
    int width = 0, height = 0;
};

// The size the text takes in the control's font: wrapped at the room it has when the
// control wraps (a word too long for a line makes the width grow), else on one line.
SIZE TextSize(HWND control, const std::wstring& text, int room, bool wraps, bool prefix)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageW(control, WM_GETFONT, 0, 0));
    RECT rect = {0, 0, room > 0 ? room : 1, 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
    if (!prefix) flags |= DT_NOPREFIX;
    DrawTextW(dc, text.c_str(), (int)text.size(), &rect, flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

Measured Measure(HWND control)
{
    Measured m;
    const std::wstring text = TextOf(control);
    if (text.empty()) return m;
    const std::wstring cls = ClassOf(control);
    const DWORD style = (DWORD)GetWindowLongW(control, GWL_STYLE);
    RECT client;
    GetClientRect(control, &client);
    m.width = client.right;
    m.height = client.bottom;
    if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
        const DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
            return m;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        const SIZE size = TextSize(control, text, m.width, wraps, !(style & SS_NOPREFIX));
        m.needWidth = size.cx;
        m.needHeight = size.cy;
        m.measured = true;
        return m;
    }
    if (lstrcmpiW(cls.c_str(), L"Button") != 0) return m;
    const DWORD type = style & BS_TYPEMASK;
    const bool wraps = (style & BS_MULTILINE) != 0;
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: {
        const SIZE size = TextSize(control, text, m.width - 2 * kPushMargin, wraps, true);
        m.needWidth = size.cx + 2 * kPushMargin;
        m.needHeight = size.cy + 2;
        break;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        if (style & BS_PUSHLIKE) {
            const SIZE size = TextSize(control, text, m.width - 2 * kPushMargin, wraps, true);
            m.needWidth = size.cx + 2 * kPushMargin;
            m.needHeight = size.cy + 2;
            break;
        }
        const SIZE size = TextSize(control, text, m.width - kCheckGlyph - kCheckSlack, wraps, true);
        m.needWidth = size.cx + kCheckGlyph + kCheckSlack;
        m.needHeight = size.cy;
        break;
    }
    case BS_GROUPBOX: {
        const SIZE size = TextSize(control, text, 0, false, true);
        m.needWidth = size.cx + 2 * kGroupMargin;
        m.needHeight = 0;
        break;
    }
    default:
        return m;
    }
    m.measured = true;
    return m;
}

bool IsGroupBox(HWND control)
{
    return lstrcmpiW(ClassOf(control).c_str(), L"Button") == 0 &&
           ((DWORD)GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// Controls that sit over others on purpose are left out of the overlap check: group
// boxes (frames around others), hidden controls, frames and lines, and the up-down
// controls that sit on their edit's edge.
bool ShowsSideBySide(HWND control)
{
    const DWORD style = (DWORD)GetWindowLongW(control, GWL_STYLE);
    if (!(style & WS_VISIBLE)) return false;
    const std::wstring cls = ClassOf(control);
    if (IsGroupBox(control)) return false;
    if (lstrcmpiW(cls.c_str(), L"Static") == 0) {
        const DWORD type = style & SS_TYPEMASK;
        if (type >= SS_BLACKRECT && type <= SS_WHITEFRAME) return false;
        if (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME) return false;
    }
    if (lstrcmpiW(cls.c_str(), UPDOWN_CLASSW) == 0) return false;
    return true;
}

std::wstring Describe(UINT dialogId, HWND control)
{
    wchar_t line[512];
    swprintf(line, 512, L"template %u, control %d (%ls) \"%ls\"", dialogId, GetDlgCtrlID(control),
             ClassOf(control).c_str(), TextOf(control).c_str());
    return line;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t ch : text) out += ch < 128 ? (char)ch : '?';
    return out;
}

// Makes the dialog from the template (hidden, inside a hidden owner so that child
// templates can be made too) and runs the checks over its controls.
void CheckTemplate(UINT id, const DLGTEMPLATE* dialogTemplate, const wchar_t* fontName, HWND owner,
                   std::vector<std::wstring>& cut, std::vector<std::wstring>& misplaced)
{
    CDialogTemplate copy;
    ASSERT_TRUE(copy.SetTemplate(dialogTemplate));
    DLGTEMPLATE* made = (DLGTEMPLATE*)copy.Get();
    const bool extended = CDialogTemplate::IsExtended(made);
    DWORD* style = extended ? (DWORD*)((BYTE*)made + 12) : &made->style;
    *style &= ~(DWORD)WS_VISIBLE;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), made, owner, QuietProc, 0);
    ASSERT_NE(dialog, nullptr) << "template " << id;

    RECT unit = {0, 0, 4, 8};
    MapDialogRect(dialog, &unit);
    std::vector<HWND> shown;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const Measured m = Measure(child);
        if (m.measured && (m.needWidth > m.width || m.needHeight > m.height)) {
            wchar_t need[160];
            // In dialog units the template can be given directly.
            swprintf(need, 160, L" [%ls]: needs %dx%d px (%dx%d units), has %dx%d px", fontName, m.needWidth,
                     m.needHeight, (m.needWidth * 4 + unit.right - 1) / unit.right,
                     (m.needHeight * 8 + unit.bottom - 1) / unit.bottom, m.width, m.height);
            cut.push_back(Describe(id, child) + need);
        }
        if (ShowsSideBySide(child)) shown.push_back(child);
    }
    // Every control lies inside the dialog, and one that starts inside a group box ends
    // inside it, also when it is shown only later.
    RECT client;
    GetClientRect(dialog, &client);
    std::vector<HWND> groups;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsGroupBox(child)) groups.push_back(child);
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT a = RectIn(dialog, child);
        if (a.left < 0 || a.top < 0 || a.right > client.right || a.bottom > client.bottom)
            misplaced.push_back(Describe(id, child) + L" reaches past the dialog's edge [" + fontName + L"]");
        for (HWND group : groups) {
            const RECT g = RectIn(dialog, group);
            const POINT corner = {a.left, a.top};
            if (group != child && PtInRect(&g, corner) && (a.right > g.right || a.bottom > g.bottom))
                misplaced.push_back(Describe(id, child) + L" reaches out of " + Describe(id, group) + L" [" +
                                      fontName + L"]");
        }
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        const RECT a = RectIn(dialog, shown[i]);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const RECT b = RectIn(dialog, shown[j]);
            RECT both;
            if (IntersectRect(&both, &a, &b))
                misplaced.push_back(Describe(id, shown[i]) + L" overlaps " + Describe(id, shown[j]) + L" [" + fontName +
                                    L"]");
        }
    }
    DestroyWindow(dialog);
}

}  // namespace

TEST(DialogTemplates, EveryTextFitsItsControlAndNoControlsOverlap)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    ASSERT_TRUE(LoadLibraryW(L"riched32.dll"));
    // The font the program's modal runs and property pages put in place of the template's.
    CString programFace;
    WORD programSize = 0;
    const bool programFont = LxGetPropSheetFont(programFace, programSize, FALSE) != FALSE;

    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const std::vector<UINT> ids = DialogIds();
    ASSERT_GE(ids.size(), 20u);
    std::vector<std::wstring> cut, misplaced;
    for (UINT id : ids) {
        CDialogTemplate loaded;
        ASSERT_TRUE(loaded.Load(GetModuleHandleW(nullptr), id)) << id;
        CString face;
        WORD size = 0;
        loaded.GetFont(face, size);
        CheckTemplate(id, loaded.Get(), face.IsEmpty() ? L"system font" : (const wchar_t*)face, owner, cut, misplaced);
        if (programFont && (face.CompareNoCase(programFace) != 0 || size != programSize)) {
            CDialogTemplate replaced;
            ASSERT_TRUE(replaced.SetTemplate(loaded.Get()) && replaced.SetFont(programFace, programSize));
            CheckTemplate(id, replaced.Get(), programFace, owner, cut, misplaced);
        }
    }
    DestroyWindow(owner);
    for (const std::wstring& line : cut) ADD_FAILURE() << "cut: " << Narrow(line);
    for (const std::wstring& line : misplaced) ADD_FAILURE() << "layout: " << Narrow(line);
}
