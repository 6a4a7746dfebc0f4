// The two forms in which a results line leaves the program: the plain form (text reports,
// the clipboard, the printout, saved text) and the HTML form (HTML reports, saved HTML,
// the HTML view). Both are computed from the line's text alone, each in one pass.
#pragma once
#include "framework/LxString.h"

// The plain form, in place. A header loses its first MARK_FILE_HEADER and nothing else.
// Any other line loses its first MARK_FILE_INFO; then every MARK_FOUND_BEGIN becomes
// before, and as many MARK_FOUND_END as there were begin markers, first ones first,
// become after. The two texts are put in as they are: markers inside them are not
// taken up again.
void ResultLineToPlainText(CString& text, const CString& before, const CString& after);
// The same with the caller's scratch text, which the line's old text is swapped into: a
// caller that keeps both texts turns line after line into the plain form without
// allocating once their buffers are large enough.
void ResultLineToPlainText(CString& text, const CString& before, const CString& after, std::wstring& scratch);

// Escapes every UTF-16 unit in 0x23-0x2F, 0x3A-0x40, 0x5B-0x60, 0x7B-0x7F and above 0x9F
// as "&#<decimal>;"; a well-formed surrogate pair is one entity of its code point.
// Letters, digits, blank, '!', '"', control characters (the markers with them) and the
// units 0x80-0x9F stay.
void EscapeHtmlText(CString& text);

// The HTML form, in place. A header (prefix, MARK_FILE_HEADER, path) becomes a line with
// the path as a file link, or only the bold coloured path when the prefix is empty; any
// other line is escaped, its found segments become coloured bold spans and the whole is
// enclosed in <NOBR>...</NOBR><BR>. Nothing of the line's own text can become markup:
// the header's prefix and path are escaped too, and a found span still open at the end
// of the line is closed there.
void ResultLineToHtml(CString& text);
