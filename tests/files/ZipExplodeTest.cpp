// Imploded members: streams of a fixture encoder in all four variants (dictionary of 4096
// or 8192 bytes, with or without a literal tree), hand-built item sequences for copies
// before the first byte and the longest lengths, and a table of damaged streams.
#include "DeflateWriter.h"
#include "ZipDecodeHarness.h"
#include "files/Crc32.h"
#include <gtest/gtest.h>

using namespace ZipFixture;

namespace {

uint32_t Crc(const std::string& s)
{
    return Crc32Update(0, s.data(), s.size());
}

// The two bits combine freely, so the four variants are flags 0, 2, 4 and 6.
const unsigned kBigDictionary = 2;
const unsigned kLiteralTree = 4;

// Writes trees and items as the format lays them out: Shannon-Fano codes are the canonical
// codes with every bit inverted.
class CImplodeWriter {
public:
    explicit CImplodeWriter(unsigned flags) : m_flags(flags) {}

    // Length code 0 stands for this length, so code 63 starts at 65 or 66 before its extra bits
    // are added.
    unsigned MinLength() const { return (m_flags & kLiteralTree) ? 3 : 2; }
    // The low distance bits are written plainly and the 64 distance codes carry the rest: 64 << 6
    // is 4096 and 64 << 7 is 8192, the two values of Window().
    unsigned LowBits() const { return (m_flags & kBigDictionary) ? 7 : 6; }
    uint32_t Window() const { return (m_flags & kBigDictionary) ? 8192 : 4096; }

    // Lengths of codes fitted to the tokens (every code gets one: the trees are complete).
    void FitTrees(const std::vector<Token>& tokens)
    {
        // Counts start at 1 so that unused symbols get a code too; Describe has no way to express
        // a length of 0.
        std::vector<uint32_t> lit(256, 1), len(64, 1), dist(64, 1);
        for (const Token& t : tokens) {
            if (!t.distance) {
                lit[t.value] += 4;
            } else {
                // Longer copies share code 63: with a minimum of 3, length 100 gives min(97, 63).
                // The subtraction is unsigned, so a token shorter than MinLength() would wrap
                // round.
                len[std::min<uint32_t>(t.value - MinLength(), 63)] += 4;
                dist[(t.distance - 1) >> LowBits()] += 4;
            }
        }
        // The limit of 16 comes from Describe, which stores a length minus 1 in four bits.
        m_lit = CodeLengths(lit, 16);
        m_len = CodeLengths(len, 16);
        m_dist = CodeLengths(dist, 16);
    }
    void SetTrees(const std::vector<unsigned>& lit, const std::vector<unsigned>& len, const std::vector<unsigned>& dist)
    {
        // The lengths are taken unchecked, so a test can set incomplete or over-subscribed trees.
        // The literal lengths may be empty when the flags have no literal tree.
        m_lit = lit;
        m_len = len;
        m_dist = dist;
    }

    // The run-length coded description of a tree's lengths.
    static std::string Describe(const std::vector<unsigned>& lengths)
    {
        // One byte holds a run: the run's size minus 1 in the high four bits, the code length
        // minus 1 in the low four. 256 lengths of 8 become 16 bytes of 0xF7 after a count byte of
        // 15. Lengths must lie in 1 to 16.
        std::string runs;
        for (size_t i = 0; i < lengths.size();) {
            size_t n = 1;
            // A run ends at 16 because its size minus 1 must fit in four bits; longer stretches go
            // on in the next byte.
            while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i])
                ++n;
            runs += (char)(((n - 1) << 4) | (lengths[i] - 1));
            i += n;
        }
        // The leading byte is the number of runs minus 1, so the list of lengths must not be
        // empty.
        return std::string(1, (char)(runs.size() - 1)) + runs;
    }

    // Must run after FitTrees or SetTrees and before the first item: it puts the trees at the head
    // of the stream and computes the codes that Literal and Copy look up.
    void WriteTrees()
    {
        std::string all;
        if (m_flags & kLiteralTree)
            all += Describe(m_lit);
        all += Describe(m_len) + Describe(m_dist);
        for (char c : all)
            m_out.PutByte((unsigned char)c);
        m_litCode = CanonicalCodes(m_lit);
        m_lenCode = CanonicalCodes(m_len);
        m_distCode = CanonicalCodes(m_dist);
    }
    void Literal(unsigned char c)
    {
        // A 1 bit announces a literal and a 0 bit a copy. Without a literal tree the byte follows
        // as 8 plain bits, so the item takes 9 bits.
        m_out.Put(1, 1);
        if (m_flags & kLiteralTree)
            Inverted(m_litCode[c], m_lit[c]);
        else
            m_out.Put(c, 8);
    }
    // With flags 2, Copy(300, 8192) has d = 8191: low bits 127 and distance code 63. The length
    // gives l = 298, so length code 63 is followed by 235 in the extra byte.
    void Copy(uint32_t length, uint32_t distance)
    {
        m_out.Put(0, 1);
        uint32_t d = distance - 1;
        m_out.Put(d & ((1u << LowBits()) - 1), LowBits());
        unsigned dc = d >> LowBits();
        Inverted(m_distCode[dc], m_dist[dc]);
        uint32_t l = length - MinLength();
        unsigned lc = std::min<uint32_t>(l, 63);
        Inverted(m_lenCode[lc], m_len[lc]);
        // The extra byte belongs to code 63 even when it is 0, as for a length of exactly
        // MinLength() + 63.
        if (lc == 63)
            m_out.Put(l - 63, 8);
    }
    void Tokens(const std::vector<Token>& tokens)
    {
        // A distance of 0 marks a literal whose byte is in value; otherwise value is the copy's
        // length.
        for (const Token& t : tokens) {
            if (t.distance)
                Copy(t.value, t.distance);
            else
                Literal((unsigned char)t.value);
        }
    }
    std::string Finish() { return m_out.Finish(); }

    std::string Encode(const std::string& data)
    {
        // The longest match allowed is what code 63 and a full extra byte can express: 320, or 321
        // with a literal tree.
        std::vector<Token> tokens = FindMatches(data, Window(), MinLength(), MinLength() + 63 + 255);
        FitTrees(tokens);
        WriteTrees();
        Tokens(tokens);
        return Finish();
    }

private:
    // The XOR flips just the code's own bits: the two-bit code 01 is written as 10.
    void Inverted(uint32_t code, unsigned length) { m_out.PutCode(code ^ ((1u << length) - 1), length); }

    // The decoder must be given the same flags, since the stream itself does not record them.
    unsigned m_flags;
    std::vector<unsigned> m_lit, m_len, m_dist;
    // Indexed by symbol like the lengths above, and filled by WriteTrees.
    std::vector<uint32_t> m_litCode, m_lenCode, m_distCode;
    CBitWriter m_out;
};

std::function<int()> ExplodeWith(unsigned flags, uint32_t size)
{
    // Captures by value, because the returned function is called after this one's parameters are
    // gone.
    return [=] { return Explode(flags, size); };
}

// Trees of fixed lengths: literal codes of 8 bits, length and distance codes of 6 bits.
CImplodeWriter FlatTrees(unsigned flags)
{
    // 256 codes of 8 bits and 64 codes of 6 bits fill their code spaces exactly. The trees are
    // already written on return, so callers go straight on to items.
    CImplodeWriter w(flags);
    w.SetTrees(std::vector<unsigned>(256, 8), std::vector<unsigned>(64, 6), std::vector<unsigned>(64, 6));
    w.WriteTrees();
    return w;
}

}  // namespace

TEST(Explode, EncodedStreamsOfEveryVariantDecode)
{
    struct Data {
        const char* name;
        std::string bytes;
    } const data[] = {
        {"empty", ""},
        {"one byte", "a"},
        {"text", RepetitiveText(100000, 12)},
        {"random", PseudoRandomText(20000, 13)},
        {"small alphabet", PseudoRandomText(50000, 14, 4)},
        {"one byte repeated", std::string(70000, 'm')},
        // The whole dictionary back: distance 8192 (or 4096).
        {"far repeat", PseudoRandomText(8192, 15) + PseudoRandomText(8192, 15)},
    };
    for (unsigned flags : {0u, kBigDictionary, kLiteralTree, kBigDictionary | kLiteralTree})
        for (const Data& d : data) {
            SCOPED_TRACE(testing::Message() << d.name << " flags " << flags);
            CImplodeWriter w(flags);
            std::string stream = w.Encode(d.bytes);
            CMemberHarness h;
            DecodeResult r = h.Run(stream, ExplodeWith(flags, (uint32_t)d.bytes.size()), 2000);
            EXPECT_EQ(EXPLODE_OK, r.status);
            // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of up to
            // 100000 bytes.
            EXPECT_TRUE(r.output == d.bytes) << r.output.size() << " of " << d.bytes.size();
            EXPECT_EQ(Crc(d.bytes), r.crc);
            // The position must be the first byte after the member, whatever the decoder had
            // buffered.
            EXPECT_EQ((int32_t)(2000 + stream.size()), r.positionAfter);
        }
}

// Above 200000 compressed bytes the distance table looks up 8 bits at once.
TEST(Explode, ALargeMemberDecodes)
{
    // A random byte costs a flag bit and about 8 code bits, so the first part alone takes about
    // 180000 * 9 / 8 = 202500 bytes.
    std::string data = PseudoRandomText(180000, 16) + RepetitiveText(200000, 17);
    CImplodeWriter w(kBigDictionary | kLiteralTree);
    std::string stream = w.Encode(data);
    // Without this check a better encoder could shrink the stream and the test would no longer
    // reach the large-member case.
    ASSERT_GT(stream.size(), 200000u);
    CMemberHarness h;
    DecodeResult r = h.Run(stream, ExplodeWith(kBigDictionary | kLiteralTree, (uint32_t)data.size()));
    EXPECT_EQ(EXPLODE_OK, r.status);
    EXPECT_TRUE(r.output == data);
}

TEST(Explode, HandBuiltItems)
{
    {
        SCOPED_TRACE("a copy at the start reaching before the first byte writes zeros");
        CImplodeWriter w = FlatTrees(0);
        w.Copy(5, 10);
        w.Literal('a');
        w.Copy(4, 3);  // two zeros and the 'a', then the first zero again
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), ExplodeWith(0, 10));
        EXPECT_EQ(EXPLODE_OK, r.status);
        // The explicit size is needed because the text contains zeros: 5 from the first copy, the
        // 'a', then 4 from the second.
        EXPECT_EQ(std::string("\0\0\0\0\0a\0\0a\0", 10), r.output);
    }
    {
        SCOPED_TRACE("length code 63 adds 8 more bits: 65 + 200 without a literal tree");
        CImplodeWriter w = FlatTrees(0);
        w.Literal('x');
        w.Literal('y');
        // The length is 265, and with the two literals the member has 267 bytes. Distance 2 makes
        // the copy read bytes it has just written.
        w.Copy(2 + 63 + 200, 2);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), ExplodeWith(0, 267));
        EXPECT_EQ(EXPLODE_OK, r.status);
        std::string expect;
        while (expect.size() < 267)
            expect += "xy";
        // The loop stops at 268, as 267 is odd; the last 'y' is cut off.
        expect.resize(267);
        EXPECT_EQ(expect, r.output);
    }
    {
        SCOPED_TRACE("length code 63 with a literal tree: 66 + 255");
        CImplodeWriter w = FlatTrees(kLiteralTree);
        w.Literal('z');
        // 321 is the longest copy there is in this variant; with the literal before it the size is
        // 322.
        w.Copy(3 + 63 + 255, 1);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), ExplodeWith(kLiteralTree, 322));
        EXPECT_EQ(EXPLODE_OK, r.status);
        EXPECT_EQ(std::string(322, 'z'), r.output);
    }
    {
        SCOPED_TRACE("the 8192-byte dictionary reaches 8192 bytes back");
        std::string first = PseudoRandomText(8192, 18);
        CImplodeWriter w = FlatTrees(kBigDictionary);
        // Written as literals only, so that exactly 8192 bytes precede the copy and its source is
        // the very first byte.
        for (char c : first)
            w.Literal((unsigned char)c);
        w.Copy(300, 8192);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), ExplodeWith(kBigDictionary, 8492));
        EXPECT_EQ(EXPLODE_OK, r.status);
        EXPECT_TRUE(r.output == first + first.substr(0, 300));
    }
    {
        SCOPED_TRACE("a copy longer than what is left ends at the member's size");
        CImplodeWriter w = FlatTrees(0);
        w.Literal('k');
        // The items would give 41 bytes, but the declared size is 20: the decoder must cut the
        // copy and still report success.
        w.Copy(40, 1);
        CMemberHarness h;
        DecodeResult r = h.Run(w.Finish(), ExplodeWith(0, 20));
        EXPECT_EQ(EXPLODE_OK, r.status);
        EXPECT_EQ(std::string(20, 'k'), r.output);
    }
}

namespace {

struct Damaged {
    const char* name;
    unsigned flags;
    uint32_t size;
    std::string stream;
    int status;
    // What must be in the file in spite of the fault; empty where the trees already fail.
    std::string output;
};

std::vector<Damaged> DamagedStreams()
{
    std::vector<Damaged> v;
    {
        // 255 lengths for the 256 literal codes.
        std::string s = CImplodeWriter::Describe(std::vector<unsigned>(255, 8));
        // The zeros after the description keep the input from running out, so the wrong number of
        // lengths is what fails.
        v.push_back({"a literal tree of 255 lengths", kLiteralTree, 10, s + std::string(100, '\0'), EXPLODE_BAD_TREE, ""});
    }
    {
        std::string s = CImplodeWriter::Describe(std::vector<unsigned>(65, 6));
        // Without a literal tree the length tree comes first, so this description is the one
        // checked against 64.
        v.push_back({"a length tree of 65 lengths", 0, 10, s + std::string(100, '\0'), EXPLODE_BAD_TREE, ""});
    }
    v.push_back({"no tree at all", 0, 10, "", EXPLODE_BAD_TREE, ""});
    // The count byte 5 promises six runs, but only one follows: 0x3f, four lengths of 16.
    v.push_back({"a description cut short", 0, 10, std::string("\x05\x3f", 2), EXPLODE_BAD_TREE, ""});
    {
        CImplodeWriter w(0);
        // 64 codes of 7 bits use half of the 128 there are.
        w.SetTrees({}, std::vector<unsigned>(64, 7), std::vector<unsigned>(64, 6));
        w.WriteTrees();
        v.push_back({"an incomplete length tree", 0, 10, w.Finish() + std::string(20, '\0'), EXPLODE_BAD_CODE, ""});
    }
    {
        CImplodeWriter w(0);
        // Only 32 codes of 5 bits exist, so 64 are twice too many.
        w.SetTrees({}, std::vector<unsigned>(64, 6), std::vector<unsigned>(64, 5));
        w.WriteTrees();
        v.push_back({"an over-subscribed distance tree", 0, 10, w.Finish() + std::string(20, '\0'),
                     EXPLODE_OVERSUBSCRIBED, ""});
    }
    {
        std::vector<unsigned> lit(256, 8);
        // The one-bit code takes half of the code space, and the other 255 codes of 8 bits need
        // nearly all of it.
        lit[0] = 1;
        CImplodeWriter w(kLiteralTree);
        w.SetTrees(lit, std::vector<unsigned>(64, 6), std::vector<unsigned>(64, 6));
        w.WriteTrees();
        v.push_back({"an over-subscribed literal tree", kLiteralTree, 10, w.Finish() + std::string(20, '\0'),
                     EXPLODE_OVERSUBSCRIBED, ""});
    }
    {
        CImplodeWriter w = FlatTrees(0);
        w.Literal('a');
        w.Literal('b');
        // Two literals of 9 bits leave 6 filler bits, fewer than any further item needs.
        v.push_back({"data that end before the size", 0, 5, w.Finish(), EXPLODE_INPUT_MISMATCH, "ab"});
    }
    {
        CImplodeWriter w = FlatTrees(0);
        w.Literal('a');
        w.Literal('b');
        // The output is complete, yet unused input of a whole byte counts as a mismatch; the
        // filler bits of the last byte do not.
        v.push_back({"a whole byte left over", 0, 2, w.Finish() + "!", EXPLODE_INPUT_MISMATCH, "ab"});
    }
    return v;
}

}  // namespace

TEST(Explode, DamagedStreamsEndInTheirStatus)
{
    for (const Damaged& d : DamagedStreams()) {
        SCOPED_TRACE(d.name);
        CMemberHarness h;
        DecodeResult r = h.Run(d.stream, ExplodeWith(d.flags, d.size));
        EXPECT_EQ(d.status, r.status);
        EXPECT_EQ(d.output, r.output);
    }
}

// Every cut of a good stream ends in a status other than 0, and what it wrote is the start
// of the data; garbage always ends in a status.
TEST(Explode, CutsAndGarbageEndInAStatus)
{
    const unsigned flags = kLiteralTree | kBigDictionary;
    std::string data = RepetitiveText(3000, 19);
    CImplodeWriter w(flags);
    std::string stream = w.Encode(data);
    std::vector<std::string> cuts;
    // Cuts fall at 0, 3, 6 and so on, so results[i] belongs to the cut at i * 3 bytes.
    for (size_t n = 0; n < stream.size(); n += 3)
        cuts.push_back(stream.substr(0, n));
    CMemberHarness h;
    std::vector<DecodeResult> results = h.RunUnwritten(cuts, ExplodeWith(flags, (uint32_t)data.size()));
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_NE(EXPLODE_OK, results[i].status) << "cut at " << i * 3;
    {
        CMemberHarness one;
        // RunUnwritten keeps no output, so one cut is decoded into a file to compare what came
        // before the end.
        DecodeResult r = one.Run(stream.substr(0, stream.size() / 2), ExplodeWith(flags, (uint32_t)data.size()));
        EXPECT_EQ(EXPLODE_INPUT_MISMATCH, r.status);
        EXPECT_LT(r.output.size(), data.size());
        EXPECT_EQ(data.substr(0, r.output.size()), r.output);
    }

    std::vector<std::string> garbage;
    for (uint32_t seed = 1; seed <= 300; ++seed)
        garbage.push_back(PseudoRandomText(1 + (seed * 53) % 2000, seed * 3266489917u));
    // The four combinations of kBigDictionary and kLiteralTree.
    for (unsigned f : {0u, 2u, 4u, 6u}) {
        std::vector<DecodeResult> g = h.RunUnwritten(garbage, ExplodeWith(f, 100000));
        for (const DecodeResult& r : g) {
            // Only the range is checked, which relies on the status values running from EXPLODE_OK
            // up to EXPLODE_INPUT_MISMATCH.
            EXPECT_GE(r.status, EXPLODE_OK);
            EXPECT_LE(r.status, EXPLODE_INPUT_MISMATCH);
        }
    }
}
