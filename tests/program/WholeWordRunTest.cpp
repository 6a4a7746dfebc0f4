// Whole words as the built program finds them: the characters on both sides are judged
// as characters of the file's encoding (an accented letter in UTF-8 or UTF-16 is a letter
// as it is in ANSI), also where a buffer ends between a word and the character next to
// it.
#include "framework/Framework.h"
#include "TestSupport.h"
#include "ProgramRunner.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

std::string Encode(const std::wstring& text, int encoding)
{
    if (encoding == 3) {
        std::string out = "\xFF\xFE";
        for (wchar_t c : text) {
            out += (char)(c & 0xFF);
            out += (char)(c >> 8);
        }
        return out;
    }
    const UINT page = encoding == 2 ? CP_UTF8 : 1252;
    const int n = WideCharToMultiByte(page, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string bytes((size_t)n, '\0');
    WideCharToMultiByte(page, 0, text.data(), (int)text.size(), &bytes[0], n, nullptr, nullptr);
    return (encoding == 2 ? std::string("\xEF\xBB\xBF") : std::string()) + bytes;
}

class WholeWordRun : public testing::Test {
protected:
    std::string Run(const wchar_t* switches, unsigned bufferSize)
    {
        const CString report = m_work / L"report.txt";
        DeleteFileW(report);
        CString args;
        args.Format(L"%s /p\"%s;*.txt\" /o\"%s\" /u", switches, m_data.Path().GetString(), report.GetString());
        if (bufferSize) {
            const CString script = m_work.Write(
                L"buffer.lxs", "[Script for Lexarion]\r\n[Options]\r\nBuffer Size=" + std::to_string(bufferSize) +
                                   "\r\nNum Buffers To Process=1000000\r\n[Search]\r\nunused\r\n[Replace]\r\nunused\r\n"
                                   "[Path]\r\nC:\\nowhere;*.none\r\n[End of Lexarion Script]\r\n");
            args += L" /c\"" + script + L"\"";
        }
        EXPECT_EQ(0, RunProgram(args));
        return LxTest::ReadFile(report);
    }
    LxTest::TempFolder m_data;
    LxTest::TempFolder m_work;
};

// "éx x": only the second x is a word, in every encoding.
TEST_F(WholeWordRun, AnAccentedLetterInFrontIsALetterInEveryEncoding)
{
    for (int encoding : {1, 2, 3}) {
        const std::wstring text = L"\x00e9x x\r\nx\x00e9 \x0436x x_ (x)\r\n";
        m_data.Write((L"e" + std::to_wstring(encoding) + L".txt").c_str(),
                     Encode(encoding == 1 ? L"\x00e9x x\r\nx\x00e9 x_ (x)\r\n" : text, encoding));
    }
    const std::string report = Run(L"/sx /w", 0);
    // Per file: "x" after the blank and "(x)"; the Cyrillic letter is one too.
    EXPECT_NE(std::string::npos, report.find("found 6 occurrences in 3 file(s)")) << report;
}

// Words at every place against the ends of 1 KiB buffers: the counts and the report are
// those of the default buffer.
TEST_F(WholeWordRun, WordsAtBufferEndsAreJudgedByTheirNeighbours)
{
    int words = 0;
    for (int encoding : {1, 2, 3}) {
        std::wstring text;
        for (int k = 0; text.size() < 3000; ++k) {
            text += L"\x00e9x x ";   // one word, one non-word
            text += std::wstring((size_t)(k % 7), L' ');
            if (k % 5 == 0) text += L"\x0436x\x00e9 x\r\n";
            words += k % 5 == 0 ? 2 : 1;
        }
        m_data.Write((L"w" + std::to_wstring(encoding) + L".txt").c_str(), Encode(text, encoding));
    }
    const std::string whole = Run(L"/sx /w", 0);
    const std::string small = Run(L"/sx /w", 1024);
    EXPECT_NE(std::string::npos, whole.find("found " + std::to_string(words) + " occurrences in 3 file(s)"))
        << whole.substr(whole.size() > 300 ? whole.size() - 300 : 0);
    EXPECT_TRUE(whole == small) << whole.substr(0, 400) << "\n----\n" << small.substr(0, 400);
}

}  // namespace
