// Dialog templates built in memory for the tests of the dialog classes.
#pragma once
#include <windows.h>
#include <cstring>
#include <vector>

namespace LxTest {

// Builds a dialog template in memory, in the classic or the extended form.
class TemplateBuilder {
public:
    TemplateBuilder(bool extended, DWORD style, const wchar_t* face, WORD pointSize, short cx = 200, short cy = 120)
        : m_extended(extended)
    {
        // A face turns on DS_SETFONT before the style is written, because that bit tells the
        // dialog manager that a point size and a face name follow the title.
        if (face) style |= DS_SETFONT;
        if (extended) {
            // The words 1 and 0xFFFF mark the extended layout, in which the help id and the
            // extended style come before the style; the classic layout starts with the style.
            Word(1);
            Word(0xFFFF);
            Dword(0);       // help id
            Dword(0);       // extended style
            Dword(style);
        } else {
            Dword(style);
            Dword(0);
        }
        // Kept as an offset and not a pointer, since the vector may move as it grows; Add raises
        // the count here.
        m_countAt = m_bytes.size();
        Word(0);
        Word(10); Word(10); Word((WORD)cx); Word((WORD)cy);
        Word(0);            // no menu
        Word(0);            // standard class
        String(L"Test");
        if (face) {
            Word(pointSize);
            if (extended) {
                Word(FW_NORMAL);
                Word(MAKEWORD(0, DEFAULT_CHARSET));
            }
            String(face);
        }
    }
    // classAtom: 0x0080 button, 0x0081 edit, 0x0082 static.
    TemplateBuilder& Add(WORD classAtom, DWORD style, int id, short x, short y, short cx, short cy,
                         const wchar_t* text)
    {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
        style |= WS_CHILD | WS_VISIBLE;
        if (m_extended) {
            Dword(0);
            Dword(0);
            Dword(style);
            Word(x); Word(y); Word(cx); Word(cy);
            // The id takes 32 bits in the extended layout but 16 in the classic one.
            Dword((DWORD)id);
        } else {
            Dword(style);
            Dword(0);
            Word(x); Word(y); Word(cx); Word(cy);
            Word((WORD)id);
        }
        // 0xFFFF announces that a class atom follows in place of a class name.
        Word(0xFFFF);
        Word(classAtom);
        String(text);
        Word(0);            // no creation data
        WORD count;
        memcpy(&count, &m_bytes[m_countAt], 2);
        ++count;
        memcpy(&m_bytes[m_countAt], &count, 2);
        return *this;
    }
    const DLGTEMPLATE* Get()
    {
        // A template must start on a DWORD boundary, so the bytes are copied into DWORDs: 50 bytes
        // need 50 / 4 + 1 = 13 of them. The pointer lasts until the next Get or the builder's end,
        // and a later Add shows only after another Get.
        m_aligned.assign(m_bytes.size() / 4 + 1, 0);
        memcpy(m_aligned.data(), m_bytes.data(), m_bytes.size());
        return (const DLGTEMPLATE*)m_aligned.data();
    }
    size_t Size() const { return m_bytes.size(); }

private:
    void Word(WORD w) { m_bytes.push_back(LOBYTE(w)); m_bytes.push_back(HIBYTE(w)); }
    void Dword(DWORD d) { Word(LOWORD(d)); Word(HIWORD(d)); }
    void String(const wchar_t* s)
    {
        for (; *s; ++s) Word(*s);
        Word(0);
    }
    bool m_extended;
    size_t m_countAt = 0;
    std::vector<BYTE> m_bytes;
    std::vector<DWORD> m_aligned;
};

}  // namespace LxTest
