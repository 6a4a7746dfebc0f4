// The built program as its users start it: lx64.exe run windowless from a command line
// over generated text files, once with the default Buffer Size and once with a small
// one (a script's "[Options]" block sets it, so nothing is changed in the profile). The
// report, and after a replace every file, must be the same byte for byte: results must
// not depend on where the buffers end.
#include "framework/Framework.h"
#include "TestSupport.h"
#include "ProgramRunner.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A text whose lines of every length cross the ends of 1 KiB and 32 KiB buffers in each
// encoding: words with and without accents, words that contain the whole-word terms,
// runs of digits, runs of "abc", lines that start with "delta", empty lines, CR LF and
// LF line ends, and two very long digit lines where the first 32 KiB buffer ends in
// ANSI and in UTF-16.
std::wstring MakeText(unsigned seed)
{
    static const wchar_t* const kWords[] = {
        L"alpha", L"Alpha", L"ALPHA", L"alphabet", L"beta", L"BETA", L"Beta", L"gamma", L"gammas", L"xgamma",
        L"_gamma", L"gamma_", L"gamma-ray", L"caf\x00e9", L"\x00e9gamma", L"gamma\x00e9", L"na\x00efve", L"abc",
        L"abcabc", L"ab", L"x", L"delta", L"Stra\x00dfe", L"(gamma)", L"42", L"7"};
    std::mt19937 rng(seed);
    std::wstring text;
    auto digits = [&](int n) {
        for (int i = 0; i < n; ++i) text += (wchar_t)(L'0' + rng() % 10);
    };
    while (text.size() < 36000) {
        if (text.size() > 15800 && text.size() < 16100) {
            digits(900);   // over byte 32768 of the UTF-16 file
        } else if (text.size() > 31800 && text.size() < 32100) {
            digits(1500);   // over byte 32768 of the ANSI and UTF-8 files
        } else {
            switch (rng() % 9) {
            case 0: digits(50 + (int)(rng() % 150)); break;
            case 1:
                for (int n = 20 + (int)(rng() % 60); n > 0; --n) text += L"abc";
                text += L"d";
                break;
            case 2: text += L"delta gamma"; break;
            case 3: break;   // an empty line
            case 4:
                for (int n = 150 + (int)(rng() % 250); n > 0; --n) {
                    text += kWords[rng() % (sizeof kWords / sizeof *kWords)];
                    text += L' ';
                }
                break;
            default:
                for (int n = 3 + (int)(rng() % 30); n > 0; --n) {
                    text += kWords[rng() % (sizeof kWords / sizeof *kWords)];
                    text += rng() % 5 ? L" " : L", ";
                }
                break;
            }
        }
        text += rng() % 6 ? L"\r\n" : L"\n";
    }
    return text;
}

std::string Encode(const std::wstring& text, int encoding)
{
    std::string out;
    if (encoding == 3) {
        out = "\xFF\xFE";
        for (wchar_t c : text) {
            out += (char)(c & 0xFF);
            out += (char)(c >> 8);
        }
        return out;
    }
    const UINT page = encoding == 2 ? CP_UTF8 : 1252;
    if (encoding == 2) out = "\xEF\xBB\xBF";
    const int n = WideCharToMultiByte(page, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes((size_t)n, '\0');
    WideCharToMultiByte(page, 0, text.data(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    return out + bytes;
}

// The first report line that differs, from both reports, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    auto lineAt = [at](const std::string& s) {
        size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
        from = from == std::string::npos ? 0 : from + 1;
        size_t to = s.find('\n', at);
        std::string line = s.substr(from, (to == std::string::npos ? s.size() : to) - from);
        return line.size() > 300 ? line.substr(0, 300) + "..." : line;
    };
    return "the reports differ at byte " + std::to_string(at) + ":\n  default: " + lineAt(a) + "\n  small:   " +
           lineAt(b);
}

// The text with a run of 100 digits that starts 40 characters before the end of the
// first 32 KiB buffer of the file in its encoding, after a line without digits: a pattern
// match found that late in a full buffer reaches past its end.
std::wstring WithMatchesAtTheFirstBufferEnd(std::wstring text, int encoding)
{
    const std::wstring insert = L"\r\n" + std::wstring(400, L'z') + L"\r\n";
    const size_t unit = encoding == 3 ? 2 : 1;
    // File bytes before each character: the byte-order mark, then the characters.
    size_t bytes = encoding == 1 ? 0 : encoding == 2 ? 3 : 2;
    auto width = [encoding, unit](wchar_t c) -> size_t {
        if (encoding != 2) return unit;
        return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    };
    const size_t target = 32768 - (40 + insert.size()) * unit;
    size_t at = 0;
    while (at < text.size() && bytes + width(text[at]) <= target) bytes += width(text[at++]);
    std::wstring digits;
    for (int i = 0; i < 100; ++i) digits += (wchar_t)(L'0' + i % 10);
    // The filler takes the bytes the walk could not place, so that the digits start
    // exactly 40 characters before the buffer's end.
    const std::wstring pad((target - bytes) / unit, L'z');
    text.insert(at, pad + insert + digits + L"\r\n");
    return text;
}

struct Item {
    const char* name;
    const wchar_t* search;    // the s switch and the switches of the item's mode
    const wchar_t* replace;   // the text of the r switch
};

const Item kItems[] = {
    {"literal", L"/salpha", L"OMEGA"},
    {"literal_nocase", L"/sBeta /i", L"b"},
    {"whole_word", L"/sgamma /w", L"G"},
    {"pattern_star", L"/sabc* /x", L"X"},
    {"pattern_digits", L"/s+[0-9] /x", L"#"},
    {"pattern_line_start", L"/s^delta /x", L"D"},
};

struct Row {
    const Item* item;
    bool replace;
    unsigned bufferSize;
    std::string Name() const
    {
        return std::string(replace ? "replace_" : "search_") + item->name + "_" + std::to_string(bufferSize);
    }
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.Name(); }

// The report with each hit line reduced to its prefix (the line number or offset) and its
// found texts between the hit delimiters: what was found where, whatever text around it
// the line shows.
std::string HitsOf(const std::string& report)
{
    std::string out;
    size_t from = 0;
    while (from < report.size()) {
        size_t end = report.find('\n', from);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(from, end - from);
        const size_t prefix = line.find(" - ");
        if (prefix == std::string::npos || line.find('<') == std::string::npos) {
            out += line;
        } else {
            out += line.substr(0, prefix + 3);
            for (size_t open = line.find('<', prefix); open != std::string::npos; open = line.find('<', open + 1)) {
                const size_t close = line.find('>', open);
                out += line.substr(open, close == std::string::npos ? std::string::npos : close + 1 - open);
            }
        }
        out += '\n';
        from = end + 1;
    }
    return out;
}

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    for (const Item& item : kItems)
        for (bool replace : {false, true})
            for (unsigned size : {1024u, 32768u}) rows.push_back({&item, replace, size});
    return rows;
}

class DifferentialRun : public testing::TestWithParam<Row> {
protected:
    const wchar_t* kNames[3] = {L"ansi.txt", L"utf8.txt", L"utf16.txt"};

    void WriteInputs()
    {
        for (int i = 0; i < 3; ++i)
            m_data.Write(kNames[i], Encode(WithMatchesAtTheFirstBufferEnd(MakeText(11 + i), i + 1), i + 1));
    }

    // One run over the data folder; the report and the files afterwards.
    struct Result {
        int exitCode;
        std::string report;
        std::vector<std::string> files;
    };
    Result Run(const Row& row, const wchar_t* script, const wchar_t* reportName)
    {
        WriteInputs();
        const CString report = m_work / reportName;
        CString args;
        args.Format(L"%s /p\"%s;*.txt\" /o\"%s\" /u", row.item->search, m_data.Path().GetString(),
                    report.GetString());
        if (row.replace) args += CString(L" /r") + row.item->replace + L" /n";
        if (script) args += CString(L" /c\"") + script + L"\"";
        Result r;
        r.exitCode = RunProgram(args);
        r.report = LxTest::ReadFile(report);
        for (const wchar_t* name : kNames) r.files.push_back(LxTest::ReadFile(m_data / name));
        return r;
    }

    // A script that holds only what the run needs from it: its options, with the buffer
    // size; its item and pair are not used (the command line gives search text and path).
    CString Script(unsigned bufferSize)
    {
        std::string text = "[Script for Lexarion]\r\n[Options]\r\nBuffer Size=" + std::to_string(bufferSize) + "\r\n";
        // Below 32 KiB a buffer size holds only with a count of buffers, set far above
        // what the files need.
        if (bufferSize < 32768) text += "Num Buffers To Process=1000000\r\n";
        text += "[Search]\r\nunused\r\n[Replace]\r\nunused\r\n[Path]\r\nC:\\nowhere;*.none\r\n[End of Lexarion Script]\r\n";
        return m_work.Write(L"buffer.lxs", text);
    }

    void Compare(const Row& row, bool wholeReport)
    {
        const Result whole = Run(row, nullptr, L"default.txt");
        ASSERT_EQ(0, whole.exitCode);
        ASSERT_FALSE(whole.report.empty()) << "no report from the run with the default buffer";
        // The items find something in every file.
        ASSERT_NE(std::string::npos, whole.report.find("Searched 3 file(s)")) << whole.report.substr(0, 2000);
        ASSERT_EQ(std::string::npos, whole.report.find("found 0 occurrences")) << whole.report.substr(0, 2000);
        const Result small = Run(row, Script(row.bufferSize), L"small.txt");
        ASSERT_EQ(0, small.exitCode);
        if (wholeReport) {
            EXPECT_TRUE(whole.report == small.report) << FirstDifference(whole.report, small.report);
        } else {
            const std::string a = HitsOf(whole.report), b = HitsOf(small.report);
            EXPECT_TRUE(a == b) << FirstDifference(a, b);
            for (size_t i = 0; i < whole.files.size(); ++i)
                EXPECT_TRUE(whole.files[i] == small.files[i]) << kNames[i] << " differs after the replace";
        }
    }

    LxTest::TempFolder m_data;
    LxTest::TempFolder m_work;
};

// The hits (where and what), the counts and every replaced file are the same as with the
// default buffer.
TEST_P(DifferentialRun, SameHitsAndFilesAsWithTheDefaultBuffer)
{
    Compare(GetParam(), false);
}

// The whole report, hit-line texts included, is the same byte for byte.
TEST_P(DifferentialRun, SameReportByteForByte)
{
    Compare(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Rows, DifferentialRun, testing::ValuesIn(AllRows()),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.Name(); });

}  // namespace
