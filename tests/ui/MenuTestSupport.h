// What the owner-drawn menu tests share: menu templates built in memory, the look forced
// for one test (and put back after it), and the menu font's text widths.
#pragma once
#include "framework/LxGdi.h"
#include "ui/MenuImages.h"
#include "ui/OrvoMenu.h"
#include "ui/WindowsClass.h"
#include <string>
#include <vector>

namespace LxTest {

// A standard menu template: items are added in order, each level ended by End().
class MenuTemplate {
public:
    MenuTemplate() : m_words{0, 0} {}
    MenuTemplate& Popup(const wchar_t* text, bool last = false)
    {
        m_words.push_back((WORD)(MF_POPUP | (last ? MF_END : 0)));
        Text(text);
        return *this;
    }
    MenuTemplate& Item(const wchar_t* text, WORD id, bool last = false, WORD flags = 0)
    {
        m_words.push_back((WORD)(flags | (last ? MF_END : 0)));
        m_words.push_back(id);
        Text(text);
        return *this;
    }
    MenuTemplate& Separator(bool last = false) { return Item(L"", 0, last); }
    const void* Data() const { return m_words.data(); }
    DWORD Size() const { return (DWORD)(m_words.size() * sizeof(WORD)); }
    std::vector<WORD>& Words() { return m_words; }

private:
    void Text(const wchar_t* text)
    {
        for (const wchar_t* p = text; *p; p++) m_words.push_back((WORD)*p);
        m_words.push_back(0);
    }
    std::vector<WORD> m_words;
};

// Forces the Windows class and the theme for the object's life; the theme then counts as
// read, so no test depends on what the registry holds at the moment.
class ForcedLook {
public:
    ForcedLook(int windowsClass, bool classicTheme)
        : m_class(g_WindowsClass), m_classic(g_bClassicTheme), m_read(g_bThemeRead), m_full(g_bFullColorImages)
    {
        g_WindowsClass = windowsClass;
        g_bClassicTheme = classicTheme ? 1 : 0;
        g_bThemeRead = 1;
        g_bFullColorImages = 0;
    }
    ~ForcedLook()
    {
        g_WindowsClass = m_class;
        g_bClassicTheme = m_classic;
        g_bThemeRead = m_read;
        g_bFullColorImages = m_full;
    }

private:
    int m_class, m_classic, m_read, m_full;
};

// The width of a text in the system's menu font on the screen.
inline int MenuTextWidth(const wchar_t* text)
{
    LOGFONTW logFont;
    CFont font;
    if (GetMenuLogFont(logFont)) font.CreateFontIndirect(logFont);
    CClientDC dc(nullptr);
    CSelectObject select(dc, font.m_hObject);
    return dc.GetTextExtent(text, (int)wcslen(text)).cx;
}

}  // namespace LxTest
