#include "PrintText.h"
#include "framework/Framework.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include <windows.h>
#include <string>

bool GetPrintTempFileName(CString& out)
{
    out.Empty();
    wchar_t folder[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH)
        return false;
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(folder, L"LXP", 0, name))
        return false;
    out = name;
    return true;
}

namespace {

// The printer's form of the page: the context's default font and GDI's tabbed text.
class CGdiPrintSurface : public CPrintSurface {
public:
    explicit CGdiPrintSurface(HDC dc) : m_dc(dc) {}
    int GetLineHeight() override
    {
        TEXTMETRICW metrics;
        if (!GetTextMetricsW(m_dc, &metrics))
            return 0;
        return metrics.tmHeight + metrics.tmExternalLeading;
    }
    int GetPageHeight() override { return GetDeviceCaps(m_dc, VERTRES); }
    int GetPageWidth() override { return GetDeviceCaps(m_dc, HORZRES); }
    long GetTabbedWidth(const wchar_t* text, int count, const int* tabStops) override
    {
        if (count <= 0)
            return 0;
        DWORD extent = GetTabbedTextExtentW(m_dc, text, count, 4, tabStops);
        // The tabbed extent comes in 16 bits: on a fine printer a long line is wider
        // than that and would look narrow enough to fit.
        SIZE plain;
        if (GetTextExtentPoint32W(m_dc, text, count, &plain) && plain.cx >= 0xFFFF)
            return plain.cx;
        return (long)LOWORD(extent);
    }
    void DrawTabbed(int x, int y, const wchar_t* text, int count, const int* tabStops) override
    {
        if (count > 0)
            TabbedTextOutW(m_dc, x, y, text, count, 4, tabStops, 0);
    }
    bool StartPage() override { return ::StartPage(m_dc) > 0; }
    bool EndPage() override { return ::EndPage(m_dc) > 0; }

private:
    HDC m_dc;
};

class CTextLayout {
public:
    explicit CTextLayout(CPrintSurface& surface) : m_surface(surface)
    {
        m_nLineHeight = surface.GetLineHeight();
        if (m_nLineHeight <= 0)
            m_nLineHeight = 1;
        m_nLinesPerPage = surface.GetPageHeight() / m_nLineHeight - 1;
        m_nWidth = surface.GetPageWidth();
        m_tabStops[0] = m_nWidth / 4;
        m_tabStops[1] = (2 * m_nWidth) / 5;
        m_tabStops[2] = (3 * m_nWidth) / 5;
        m_tabStops[3] = m_nWidth;
    }

    bool Begin() { return m_surface.StartPage(); }
    bool End() { return m_surface.EndPage(); }

    // Places one line, cut into pieces that fit the width.
    bool PlaceLine(const wchar_t* text, int count)
    {
        for (;;) {
            if (m_nLine > m_nLinesPerPage) {
                if (!m_surface.EndPage() || !m_surface.StartPage())
                    return false;
                m_nLine = 1;
            }
            if (Width(text, count) + kPrintLeftMargin <= m_nWidth) {
                m_surface.DrawTabbed(kPrintLeftMargin, m_nLine * m_nLineHeight, text, count, m_tabStops);
                ++m_nLine;
                return true;
            }
            int piece = LongestNarrowerPrefix(text, count);
            m_surface.DrawTabbed(kPrintLeftMargin, m_nLine * m_nLineHeight, text, piece, m_tabStops);
            ++m_nLine;
            if (piece >= count)
                return true;
            text += piece;
            count -= piece;
        }
    }

private:
    long Width(const wchar_t* text, int count) { return m_surface.GetTabbedWidth(text, count, m_tabStops); }

    static bool SplitsPair(const wchar_t* text, int count, int at)
    {
        return at > 0 && at < count && IS_HIGH_SURROGATE(text[at - 1]) && IS_LOW_SURROGATE(text[at]);
    }

    // The longest prefix (shorter than the text) strictly narrower than the width
    // less the margin. The width of a prefix never shrinks as it grows, so halving
    // finds the same prefix as trying every length from the longest down. When not
    // even the first character is narrow enough it is placed alone all the same, so
    // that the line still ends.
    int LongestNarrowerPrefix(const wchar_t* text, int count)
    {
        int good = 0, bad = count;
        while (bad - good > 1) {
            int mid = good + (bad - good) / 2;
            if (Width(text, mid) + kPrintLeftMargin < m_nWidth)
                good = mid;
            else
                bad = mid;
        }
        // A character outside the basic plane is never cut in two.
        if (SplitsPair(text, count, good))
            --good;
        if (good == 0)
            good = SplitsPair(text, count, 1) ? 2 : 1;
        return good;
    }

    CPrintSurface& m_surface;
    int m_nLineHeight;
    int m_nLinesPerPage;
    int m_nWidth;
    int m_tabStops[4];
    int m_nLine = 1;
};

}  // namespace

bool PrintTextLines(CStdioFile& file, CPrintSurface& surface)
{
    CTextLayout layout(surface);
    if (!layout.Begin())
        return false;
    std::string bytes;
    CString line;
    // The file was written in the configured ANSI code page; it is read back in it.
    while (file.ReadLineBytes(bytes)) {
        NarrowToWide(bytes.data(), (int)bytes.size(), line, TE_ANSI);
        const wchar_t* text = line.GetString();
        int count = line.GetLength();
        // Lines are read in pieces of a bounded length; each piece starts a line.
        do {
            int piece = count < kPrintMaxLineRead ? count : kPrintMaxLineRead;
            if (piece < count && IS_HIGH_SURROGATE(text[piece - 1]))
                --piece;
            if (!layout.PlaceLine(text, piece))
                return false;
            text += piece;
            count -= piece;
        } while (count > 0);
    }
    return layout.End();
}

BOOL PrintTextFile(const wchar_t* filePath, const CPrintDialog& printDialog)
{
    CStdioFile file;
    CFileException error;
    if (!file.Open(filePath, CFile::modeRead | CFile::shareDenyNone | CFile::typeText, &error)) {
        error.ReportError();
        return FALSE;
    }
    HDC dc = printDialog.CreatePrinterDC();
    if (!dc)
        return FALSE;

    BOOL printed = FALSE;
    bool readFailed = false;
    {
        CWaitCursor wait;
        DOCINFOW document;
        ZeroMemory(&document, sizeof document);
        document.cbSize = sizeof document;
        document.lpszDocName = filePath;
        if (StartDocW(dc, &document) > 0) {
            CGdiPrintSurface surface(dc);
            bool laidOut = false;
            try {
                laidOut = PrintTextLines(file, surface);
            } catch (const CFileException& e) {
                error = e;
                readFailed = true;
            } catch (...) {
                AbortDoc(dc);
                DeleteDC(dc);
                throw;
            }
            // A document that stopped half-way is withdrawn, not sent as if complete.
            if (laidOut)
                printed = EndDoc(dc) > 0;
            else
                AbortDoc(dc);
        }
    }
    DeleteDC(dc);
    if (readFailed)
        error.ReportError();
    return printed;
}
