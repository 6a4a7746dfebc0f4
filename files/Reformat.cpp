#include "files/Reformat.h"
#include "engine/EngineGlobals.h"
#include "engine/TextHelpers.h"
#include "files/FolderUtils.h"
#include <cwchar>
#include <cwctype>
#include <new>
#include <string>

namespace {

// Output goes out in pieces of whole lines: one write per line would make a large file
// cost a system call per line.
class LineWriter {
public:
    explicit LineWriter(CFile& file) : m_file(file) {}

    void Add(const std::wstring& text, size_t count, bool lineEnd)
    {
        m_pending.append(text, 0, count);
        if (lineEnd) m_pending += L"\r\n";
        if (m_pending.size() >= kFlushAt) Flush();
    }
    void Add(const std::wstring& text, bool lineEnd) { Add(text, text.size(), lineEnd); }

    void Flush()
    {
        if (m_pending.empty()) return;
        // Emptied first: a failed write is not tried again by a later flush.
        std::wstring out;
        out.swap(m_pending);
        WriteWideTextAsAnsi(m_file, out.c_str(), (int)out.size());
    }

private:
    static constexpr size_t kFlushAt = 32768;
    CFile& m_file;
    std::wstring m_pending;
};

inline bool IsBreak(wchar_t c, const wchar_t* breaks) { return c && wcschr(breaks, c) != nullptr; }

void TrimTrailingSpace(std::wstring& s)
{
    size_t n = s.size();
    while (n > 0 && iswspace(s[n - 1])) --n;
    s.resize(n);
}

size_t LeadingSpace(const std::wstring& s, size_t from = 0)
{
    size_t i = from;
    while (i < s.size() && iswspace(s[i])) ++i;
    return i - from;
}

// One line of the file as text: the bytes up to a zero byte, in the ANSI code page that
// the output is written in, so that every byte of 8-bit text comes out as it went in.
void LineText(const std::string& bytes, std::wstring& out)
{
    const size_t zero = bytes.find('\0');
    const int count = (int)(zero == std::string::npos ? bytes.size() : zero);
    CString wide;
    NarrowToWide(bytes.data(), count, wide, TE_ANSI);
    out.swap(wide.Str());
}

}  // namespace

int ReformatToColumns(const wchar_t* inputPath, CFile& output, const wchar_t* breakChars, int width)
{
    const wchar_t* breaks = breakChars ? breakChars : L"";
    CStdioFile input;
    LineWriter writer(output);
    try {
        if (!input.Open(inputPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeText)) return 0;

        std::wstring acc;      // the paragraph text not yet written
        std::wstring indent;   // of the current paragraph's first line
        bool paragraphStart = true;
        std::string bytes;
        std::wstring line;
        while (input.ReadLineBytes(bytes)) {
            LineText(bytes, line);
            if (line.empty()) {
                if (!acc.empty()) writer.Add(acc, true);
                writer.Add(std::wstring(), true);
                acc.clear();
                paragraphStart = true;
                continue;
            }
            if (paragraphStart) {
                const size_t lead = wcsspn(line.c_str(), breaks);
                if (lead == line.size()) {
                    writer.Add(line, true);
                    continue;
                }
                if (width < 1) {
                    writer.Flush();
                    input.Close();
                    return 0;
                }
                // A continuation line cannot start beyond the width: an indent of the
                // whole width would leave no room for a word, and every wrap would write
                // an empty line and put the same indent back, without end.
                indent.assign(line, 0, lead < (size_t)width ? lead : (size_t)width - 1);
                acc = line;
                TrimTrailingSpace(acc);
                paragraphStart = false;
            } else {
                const size_t lead = wcsspn(line.c_str(), breaks);
                std::wstring rest(line, lead);
                TrimTrailingSpace(rest);
                // After a wrap that took the whole accumulator nothing but the paragraph's
                // indent is waiting: the next line starts there, not after a space.
                if (acc.empty()) {
                    if (!rest.empty()) acc = indent + rest;
                } else {
                    acc += L' ';
                    acc += rest;
                }
            }

            while (acc.size() >= (size_t)width) {
                size_t breakAt = 0;
                for (size_t i = (size_t)width - 1; i >= 1; --i)
                    if (IsBreak(acc[i], breaks)) {
                        breakAt = i;
                        break;
                    }
                if (breakAt <= indent.size()) {
                    breakAt = acc.size();
                    // A first line indented beyond the width keeps its indent with its
                    // first word rather than writing a line of blanks.
                    size_t from = wcsspn(acc.c_str(), breaks);
                    if (from < (size_t)width - 1) from = (size_t)width - 1;
                    for (size_t i = from; i < acc.size(); ++i)
                        if (IsBreak(acc[i], breaks)) {
                            breakAt = i;
                            break;
                        }
                }
                std::wstring out(acc, 0, breakAt);
                TrimTrailingSpace(out);
                const size_t before = acc.size();
                acc.erase(0, out.size());
                acc.erase(0, LeadingSpace(acc));
                writer.Add(out, true);
                if (acc.empty()) break;
                acc.insert(0, indent);
                if (acc.size() >= before) {
                    // Nothing was taken off (a line of white space the break characters
                    // do not name): the rest goes out as it is rather than looping.
                    writer.Add(acc, true);
                    acc.clear();
                }
            }
        }
        if (!acc.empty()) writer.Add(acc, false);
        writer.Flush();
        input.Close();
        return 1;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    // What was made before the failure still goes out, as far as the output takes it.
    try {
        writer.Flush();
    } catch (const CException&) {
    }
    input.Abort();
    return 0;
}
