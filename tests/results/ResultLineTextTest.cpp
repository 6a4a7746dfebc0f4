#include "results/ResultLineText.h"
#include "results/CachedHit.h"
#include <gtest/gtest.h>

namespace {

std::string CW2A(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s) out += c < 128 ? (char)c : '?';
    return out;
}

#define HDR L"Processing file : " MARK_FILE_HEADER
#define B MARK_FOUND_BEGIN
#define E MARK_FOUND_END
#define FOUND_OPEN L"<B><FONT COLOR=\"#dc3403\">"
#define FOUND_CLOSE L"</FONT></B>"

TEST(ResultLineText, PlainForm)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* before;
        const wchar_t* after;
        const wchar_t* expected;
    } cases[] = {
        {L"Error reading file C:\\a.txt", L"<", L">", L"Error reading file C:\\a.txt"},
        {HDR L"C:\\Texts\\a.txt", L"<", L">", L"Processing file : C:\\Texts\\a.txt"},
        // A header loses its marker and nothing else.
        {HDR L"C:\\a" B L"b" E, L"<", L">", L"Processing file : C:\\a" B L"b" E},
        {MARK_FILE_HEADER L"Searched 2 file(s)", L"<", L">", L"Searched 2 file(s)"},
        {MARK_FILE_INFO L"12/19/2026 10:30 AM, 1234 bytes", L"<", L">", L"12/19/2026 10:30 AM, 1234 bytes"},
        {L"Found 3 occurrences." MARK_FILE_INFO, L"<", L">", L"Found 3 occurrences."},
        {L"Line   7 - a " B L"foo" E L" b", L"<", L">", L"Line   7 - a <foo> b"},
        {L"Line   7 - " B L"a" E L"-" B L"b" E L"-" B L"c" E, L"<", L">", L"Line   7 - <a>-<b>-<c>"},
        {L"Line   7 - " B L"a" E L"-" B L"b" E, L"", L"", L"Line   7 - a-b"},
        {L"x" B L"y" E L"z", L"[[hit:", L":]]", L"x[[hit:y:]]z"},
        // Only the first MARK_FILE_INFO goes; a second one is an empty segment.
        {MARK_FILE_INFO L"a" MARK_FILE_INFO, L"<", L">", L"a<>"},
        // Unmatched markers: a cut-off segment is opened only; an end with no begin stays;
        // each begin takes the first end still left, wherever it stands.
        {L"Line 1 - " B L"cut off", L"<", L">", L"Line 1 - <cut off"},
        {L"a" E L"b", L"<", L">", L"a" E L"b"},
        {L"a" E L"b" B L"c", L"<", L">", L"a>b<c"},
        {L"a" B L"b" E L"c" E, L"<", L">", L"a<b>c" E},
        // Delimiters holding markers are put in as they are (taking them up again never ends).
        {L"x" B L"y" E, B, E, L"x" B L"y" E},
        {L"lone \x01 lead, \x01\x04 and \x01", L"<", L">", L"lone \x01 lead, \x01\x04 and \x01"},
        {L"", L"<", L">", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CString text(c.text);
        ResultLineToPlainText(text, c.before, c.after);
        EXPECT_EQ(CString(c.expected), text);
    }
}

TEST(ResultLineText, EscapeHtmlTextTable)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"Abc 09 !\"", L"Abc 09 !\""},
        {L"<script>alert(1)</script>", L"&#60;script&#62;alert&#40;1&#41;&#60;&#47;script&#62;"},
        {L"a & b 'c' #d", L"a &#38; b &#39;c&#39; &#35;d"},
        {L"C:\\x_y.txt", L"C&#58;&#92;x&#95;y&#46;txt"},
        {L"{|}~\x7f", L"&#123;&#124;&#125;&#126;&#127;"},
        {L"\x80\x9f\xa0\xe9\x20ac", L"\x80\x9f&#160;&#233;&#8364;"},
        {L"\t\x01\x02\x01\x03\r\n", L"\t\x01\x02\x01\x03\r\n"},
        // One character beyond the basic plane is one entity; a lone half stays a unit.
        {L"\xd83d\xde00!", L"&#128512;!"},
        {L"\xd83d!\xde00", L"&#55357;!&#56832;"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CString text(c.text);
        EscapeHtmlText(text);
        EXPECT_EQ(CString(c.expected), text);
    }
}

TEST(ResultLineText, EscapeHtmlTextMatchesTheRuleForEveryUnit)
{
    for (unsigned c = 1; c <= 0xFFFF; ++c) {
        bool escaped = (c >= 0x23 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
                       (c >= 0x7B && c <= 0x7F) || c > 0x9F;
        CString expected;
        if (escaped) expected.Format(L"&#%d;", (int)c);
        else expected = CString((wchar_t)c);
        CString text((wchar_t)c);
        EscapeHtmlText(text);
        if (text != expected) {
            ADD_FAILURE() << "unit " << c;
            break;
        }
    }
}

TEST(ResultLineText, HtmlForm)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"Error: 5 < 6", L"<NOBR>Error&#58; 5 &#60; 6</NOBR><BR>"},
        {L"x" B L"y" E L"z", L"<NOBR>x" FOUND_OPEN L"y" FOUND_CLOSE L"z</NOBR><BR>"},
        {L"Line 7 - " B L"a" E L" " B L"b" E L" " B L"c" E,
         L"<NOBR>Line 7 &#45; " FOUND_OPEN L"a" FOUND_CLOSE L" " FOUND_OPEN L"b" FOUND_CLOSE L" " FOUND_OPEN
         L"c" FOUND_CLOSE L"</NOBR><BR>"},
        {MARK_FILE_INFO L"1 bytes", L"<NOBR>" FOUND_OPEN FOUND_CLOSE L"1 bytes</NOBR><BR>"},
        {HDR L"C:\\a&b.txt",
         L"<BR><NOBR>Processing file &#58; <A HREF=\"file://C&#58;&#92;a&#38;b&#46;txt\"><B><FONT "
         L"COLOR=\"#0000ff\">C&#58;&#92;a&#38;b&#46;txt</FONT></B></A></NOBR><BR>"},
        {MARK_FILE_HEADER L"Searched 3 file(s)",
         L"<BR><NOBR><B><FONT COLOR=\"#0000ff\">Searched 3 file&#40;s&#41;</FONT></B></NOBR><BR>"},
        // '#' and '%' in a path would break the link: percent-encoded in the link only.
        {HDR L"C:\\a#1\\100%",
         L"<BR><NOBR>Processing file &#58; <A HREF=\"file://C&#58;&#92;a&#37;231&#92;100&#37;25\"><B><FONT "
         L"COLOR=\"#0000ff\">C&#58;&#92;a&#35;1&#92;100&#37;</FONT></B></A></NOBR><BR>"},
        // A segment cut before its end is closed at the end of its line; an end without
        // a begin is left as characters.
        {L"a" B L"b", L"<NOBR>a" FOUND_OPEN L"b" FOUND_CLOSE L"</NOBR><BR>"},
        {L"a" E L"b", L"<NOBR>a" E L"b</NOBR><BR>"},
        {L"\xd83d\xde00" B L"\xe9" E, L"<NOBR>&#128512;" FOUND_OPEN L"&#233;" FOUND_CLOSE L"</NOBR><BR>"},
        {L"", L"<NOBR></NOBR><BR>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        CString text(c.text);
        ResultLineToHtml(text);
        EXPECT_EQ(CString(c.expected), text);
    }
}

// Whatever a file holds, only the form's own tags reach the page, and the link's
// attribute cannot be closed from inside.
TEST(ResultLineText, FileTextNeverBecomesMarkup)
{
    const wchar_t* hostile[] = {
        L"<script>alert('x')</script>",
        L"\"><img src=x onerror=alert(1)>",
        L"&lt;b&gt; <!-- --> <![CDATA[ ]]>",
        L"</NOBR></FONT></B><B>",
    };
    const wchar_t* ownTags[] = {L"<BR>", L"<NOBR>", L"</NOBR>", FOUND_OPEN, FOUND_CLOSE,
                                L"<B><FONT COLOR=\"#0000ff\">", L"<A HREF=\"file://", L"\">", L"</A>"};
    for (const wchar_t* h : hostile) {
        CString lines[] = {CString(h), CString(L"Line 1 - ") + h + B + h + E + h,
                           CString(L"Line 1 - ") + B + h, CString(HDR) + L"C:\\a.zip | " + h,
                           CString(h) + MARK_FILE_HEADER + h, CString(MARK_FILE_HEADER) + h};
        for (CString& line : lines) {
            SCOPED_TRACE(testing::Message() << "line " << (&line - lines));
            bool header = IsFileHeaderLine(line);
            ResultLineToHtml(line);
            std::wstring rest = line.Str();
            // Inside the link's attribute: exactly one quote, the closing one.
            size_t href = rest.find(L"HREF=\"");
            if (href != std::wstring::npos) {
                size_t close = rest.find(L'"', href + 6);
                ASSERT_NE(std::wstring::npos, close);
                EXPECT_EQ(0, rest.compare(close, 2 + 25, L"\"><B><FONT COLOR=\"#0000ff\">"));
                EXPECT_EQ(std::wstring::npos, rest.substr(href + 6, close - href - 6).find_first_of(L"<>"));
            }
            for (const wchar_t* tag : ownTags)
                for (size_t at; (at = rest.find(tag)) != std::wstring::npos;) rest.erase(at, wcslen(tag));
            EXPECT_EQ(std::wstring::npos, rest.find_first_of(L"<>")) << (header ? "header: " : "line: ")
                                                                      << CW2A(rest);
        }
    }
}

}  // namespace
