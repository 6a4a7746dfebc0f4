// Printing a text file: the results list and a run's printer report write their
// lines into a temporary file and print it here, line by line on the chosen printer
// with a fixed left margin, the printer's default font, four tab stops and hard
// wrapping of lines wider than the page.
#pragma once
#include "framework/LxString.h"
#include "framework/LxFile.h"
#include "framework/LxPrintDialog.h"

// A new, empty temporary file "LXP....tmp" in the temporary folder; false (out
// empty) when the system could not make one.
bool GetPrintTempFileName(CString& out);

// Prints the file on the printer the dialog chose. TRUE when the document was
// printed to its end; FALSE when no device context or document could be made, a
// page could not be printed, or the file could not be read (after the file-error
// message).
BOOL PrintTextFile(const wchar_t* filePath, const CPrintDialog& printDialog);

// Left margin of every line, in device units.
const int kPrintLeftMargin = 50;
// Longest piece of a line read at once; a longer line goes on in the next piece.
const int kPrintMaxLineRead = 1023;

// The page a text is laid out on: its measures and drawing in device units. The
// printer's form draws through GDI; the layout rules are the same for every form.
class CPrintSurface {
public:
    virtual ~CPrintSurface() = default;
    virtual int GetLineHeight() = 0;   // tmHeight + tmExternalLeading of the font
    virtual int GetPageHeight() = 0;   // VERTRES
    virtual int GetPageWidth() = 0;    // HORZRES
    // Width of the text with tabs expanded at the given four stops.
    virtual long GetTabbedWidth(const wchar_t* text, int count, const int* tabStops) = 0;
    virtual void DrawTabbed(int x, int y, const wchar_t* text, int count, const int* tabStops) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
};

// Lays the file's lines out on pages of the surface (first page started, last one
// ended). false when a page could not be started or ended. Raises CFileException.
bool PrintTextLines(CStdioFile& file, CPrintSurface& surface);
