// Shrunk members: hand-built code sequences for the escapes and the code being defined,
// streams of a fixture encoder that walks the code width up to 13 bits and clears the
// table, and damaged streams, which must end without a fault.
#include "DeflateWriter.h"
#include "ZipDecodeHarness.h"
#include "files/Crc32.h"
#include <gtest/gtest.h>
#include <io.h>
#include <unordered_map>

using namespace ZipFixture;

namespace {

uint32_t Crc(const std::string& s)
{
    return Crc32Update(0, s.data(), s.size());
}

struct Code {
    uint32_t value;
    unsigned width;
};

std::string Codes(const std::vector<Code>& codes)
{
    CBitWriter w;
    for (const Code& c : codes)
        w.Put(c.value, c.width);
    return w.Finish();
}

// An LZW encoder that keeps the decoder's own tables: codes are assigned to the lowest free
// code after the last one, the width grows by an escape just before a code that does not
// fit, and when no code is free the table is partly cleared (at a moment when the code
// just written is a single byte, which a clear never frees).
class CShrinkEncoder {
public:
    std::string Encode(const std::string& data, size_t clearEvery = 0)
    {
        for (int c = 0; c < 8192; ++c)
            m_parent[c] = c < 256 ? 256 : 8192;
        if (data.empty())
            return std::string();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
        int32_t current = p[0];
        size_t emitted = 0;
        for (size_t i = 1; i < data.size(); ++i) {
            auto child = m_children.find(Key(current, p[i]));
            if (child != m_children.end()) {
                current = child->second;
                continue;
            }
            Emit((uint32_t)current);
            ++emitted;
            bool wantClear = m_full || (clearEvery && emitted % clearEvery == 0);
            if (wantClear && current < 256) {
                Emit(256, false);
                Emit(2, false);
                PartialClear();
            }
            Add(current, p[i]);
            current = p[i];
        }
        Emit((uint32_t)current);
        return m_out.Finish();
    }
    unsigned Width() const { return m_width; }
    int Clears() const { return m_clears; }

private:
    static uint32_t Key(int32_t code, unsigned char byte) { return (uint32_t)code << 8 | byte; }
    void Emit(uint32_t code, bool grow = true)
    {
        while (grow && code >= (1u << m_width)) {
            m_out.Put(256, m_width);
            m_out.Put(1, m_width);
            ++m_width;
        }
        m_out.Put(code, m_width);
    }
    void Add(int32_t prefix, unsigned char byte)
    {
        if (m_full)
            return;
        int32_t n = m_last + 1;
        while (n < 8192 && m_parent[n] != 8192)
            ++n;
        if (n == 8192) {
            m_full = true;
            return;
        }
        m_parent[n] = prefix;
        m_value[n] = byte;
        m_last = n;
        m_children[Key(prefix, byte)] = n;
    }
    void PartialClear()
    {
        std::vector<bool> hasChild(8192, false);
        for (int c = 257; c < 8192; ++c)
            if (m_parent[c] > 256 && m_parent[c] < 8192)
                hasChild[(size_t)m_parent[c]] = true;
        m_children.clear();
        for (int c = 257; c < 8192; ++c) {
            if (!hasChild[(size_t)c])
                m_parent[c] = 8192;
            else
                m_children[Key(m_parent[c], m_value[c])] = c;
        }
        m_last = 256;
        m_full = false;
        ++m_clears;
    }

    int32_t m_parent[8192];
    unsigned char m_value[8192] = {};
    std::unordered_map<uint32_t, int32_t> m_children;
    int32_t m_last = 256;
    bool m_full = false;
    unsigned m_width = 9;
    int m_clears = 0;
    CBitWriter m_out;
};

}  // namespace

TEST(Unshrink, HandBuiltCodeSequences)
{
    struct Case {
        const char* name;
        std::vector<Code> codes;
        std::string output;
    } const cases[] = {
        {"plain bytes", {{'L', 9}, {'x', 9}}, "Lx"},
        {"a code made of two earlier ones", {{'a', 9}, {'b', 9}, {257, 9}}, "abab"},
        {"the code being defined: previous string and its first byte", {{'a', 9}, {257, 9}, {258, 9}}, "aaaaaa"},
        {"256 then 1: codes of 10 bits from the next code on",
         {{'a', 9}, {'b', 9}, {256, 9}, {1, 9}, {'c', 10}, {257, 10}},
         "abcab"},
        {"256 then another value is ignored", {{'a', 9}, {256, 9}, {7, 9}, {'b', 9}}, "ab"},
        // a, b, ab, ba, x define 257 ab, 258 ba, 259 abb, 260 bax. The clear keeps 257
        // and 258 (prefixes of 259 and 260) and frees 259 and 260, so 259 is defined
        // anew by the next code: x followed by x.
        {"256 then 2 frees the codes that are no prefix",
         {{'a', 9}, {'b', 9}, {257, 9}, {258, 9}, {'x', 9}, {256, 9}, {2, 9}, {259, 9}, {257, 9}, {260, 9}, {258, 9}},
         "ab" "ab" "ba" "x" "xx" "ab" "xxa" "ba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemberHarness h;
        DecodeResult r = h.Run(Codes(c.codes), Unshrink);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.output, r.output);
        EXPECT_EQ(Crc(c.output), r.crc);
        EXPECT_EQ(std::string("PK\x01\x02", 4), r.bytesAfter.substr(0, 4));
    }
}

TEST(Unshrink, EncodedStreamsDecode)
{
    struct Case {
        const char* name;
        std::string data;
        size_t clearEvery;
        unsigned minWidth;
        bool clears;
    } const cases[] = {
        {"empty", "", 0, 9, false},
        {"one byte", "q", 0, 9, false},
        {"text", RepetitiveText(20000, 3), 0, 11, false},
        {"text filling the table", RepetitiveText(300000, 4), 0, 13, true},
        {"random bytes filling the table", PseudoRandomText(120000, 6), 0, 13, true},
        {"one byte repeated", std::string(200000, 'a'), 0, 10, false},
        {"text with clears", RepetitiveText(100000, 5), 700, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShrinkEncoder encoder;
        std::string stream = encoder.Encode(c.data, c.clearEvery);
        EXPECT_GE(encoder.Width(), c.minWidth);
        EXPECT_EQ(c.clears, encoder.Clears() > 0);
        CMemberHarness h;
        DecodeResult r = h.Run(stream, Unshrink, 3000);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(r.output == c.data) << r.output.size() << " of " << c.data.size();
        EXPECT_EQ(Crc(c.data), r.crc);
        EXPECT_EQ((int32_t)(3000 + stream.size()), r.positionAfter);
    }
}

// No more than the declared size is written, and decoding ends there.
TEST(Unshrink, OutputStopsAtTheDeclaredSize)
{
    std::string data = RepetitiveText(300000, 4);
    CShrinkEncoder encoder;
    std::string stream = encoder.Encode(data);
    for (uint32_t limit : {1u, 65536u, 100000u, 300000u}) {
        SCOPED_TRACE(limit);
        CMemberHarness h;
        h.m_outputLimit = limit;
        DecodeResult r = h.Run(stream, Unshrink);
        EXPECT_TRUE(r.output == data.substr(0, limit)) << r.output.size();
        EXPECT_EQ(limit < data.size() ? WRITE_BEYOND_SIZE : 0, r.writeFailure);
    }
}

// Damage gives wrong or missing bytes, never a fault: decoding ends within the member.
TEST(Unshrink, DamagedStreamsEndCleanly)
{
    struct Case {
        const char* name;
        std::vector<Code> codes;
        std::string output;
    } const cases[] = {
        {"a first code that is no byte", {{300, 9}, {'a', 9}}, ""},
        {"width beyond 13 bits",
         {{'a', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12},
          {256, 13}, {1, 13}, {'b', 13}},
         "a"},
        // 258 is never defined: the first use reads as the code being defined (bb, which
        // goes to 257), the second one follows the previous code, 258 itself, into nothing.
        {"a chain through a freed code",
         {{'a', 9}, {'b', 9}, {256, 9}, {2, 9}, {258, 9}, {258, 9}},
         "ab"},
        {"a code cut off by the end of the data", {{'a', 9}, {'b', 5}}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemberHarness h;
        DecodeResult r = h.Run(Codes(c.codes), Unshrink);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.output, r.output.substr(0, c.output.size()));
    }

    std::vector<std::string> garbage;
    for (uint32_t seed = 1; seed <= 300; ++seed)
        garbage.push_back(PseudoRandomText(1 + (seed * 37) % 3000, seed * 2246822519u));
    // Garbage that keeps escaping into partial clears and wide codes.
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        CBitWriter w;
        uint32_t x = seed;
        unsigned width = 9;
        for (int i = 0; i < 4000; ++i) {
            x = x * 1103515245u + 12345u;
            uint32_t v = (x >> 8) % 5 == 0 ? 256 : (x >> 12) % (1u << width);
            w.Put(v, width);
            if (v == 256) {
                uint32_t what = 1 + (x >> 20) % 2;
                w.Put(what, width);
                if (what == 1 && width < 13)
                    ++width;
            }
        }
        garbage.push_back(w.Finish());
    }
    CMemberHarness h;
    std::vector<DecodeResult> results = h.RunUnwritten(garbage, Unshrink);
    for (const DecodeResult& r : results)
        EXPECT_EQ(0, r.status);
}

// A failed write is reported on the standard error stream for every flush, and decoding
// goes on to the end of the data.
TEST(Unshrink, AFailedWriteIsReportedAndDecodingGoesOn)
{
    LxTest::TempFolder folder;
    CString readOnlyPath = folder.Write(L"ro.bin", "x");
    FILE* readOnly = _wfopen(readOnlyPath.GetString(), L"rb");
    ASSERT_TRUE(readOnly);
    CString errPath = folder / L"stderr.txt";
    FILE* err = _wfopen(errPath.GetString(), L"wb");
    ASSERT_TRUE(err);

    std::string data = RepetitiveText(100000, 9);  // two flushes of the output buffer
    CShrinkEncoder encoder;
    std::string stream = encoder.Encode(data);
    CMemberHarness h;
    fflush(stderr);
    int saved = _dup(2);
    _dup2(_fileno(err), 2);
    DecodeResult r = h.Run(stream, [&] {
        g_pOutputFile = readOnly;
        return Unshrink();
    });
    fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    fclose(err);
    fclose(readOnly);

    EXPECT_EQ(0, r.status);
    EXPECT_EQ(WRITE_FAILED, r.writeFailure);
    EXPECT_EQ(Crc(data), r.crc);
    EXPECT_EQ("unshrink:  flush() error (2)\nunshrink:  flush() error (2)\n", LxTest::ReadFile(errPath));
}
