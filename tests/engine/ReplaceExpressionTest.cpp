#include "engine/ReplaceExpression.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A search chain of either width with the variable parts' matched texts set by hand,
// as the matcher leaves them after a match, and the replace chain over it.
template <class SearchNode, class ReplaceNode>
struct Chains;

template <>
struct Chains<CGrepExpression, CReplaceExpression> {
    CGrepExpression* head = nullptr;
    CReplaceExpression* replace = nullptr;
    Chains(const char* search, const char* repl, int utf8 = 0)
    {
        head = new CGrepExpression(CByteString(search), nullptr, utf8);
        CGrepExpression::LinkAlternatives(head, false);
        replace = new CReplaceExpression(head, repl, nullptr, utf8);
    }
    ~Chains()
    {
        // The searcher frees the search chain first, then the replace chain.
        delete head;
        delete replace;
    }
    void SetMatches(const std::vector<std::string>& parts)
    {
        size_t k = 0;
        for (CGrepExpression* n = head; n; n = n->m_pNext) {
            if (n->m_cOp != 0 || n->m_pAlt || n->m_bIsSet) {
                n->m_strMatch = k < parts.size() ? CByteString(parts[k].c_str(), (int)parts[k].size()) : CByteString();
                ++k;
            }
        }
    }
    std::string Build() { return CReplaceExpression::BuildReplaceText(replace).Str(); }
    void Reset(bool reset) { CReplaceExpression::ResetReplaceCounters(replace, reset); }
};

template <>
struct Chains<CUnicodeExpression, CUnicodeReplaceExpression> {
    CUnicodeExpression* head = nullptr;
    CUnicodeReplaceExpression* replace = nullptr;
    static CString Wide(const std::string& s)
    {
        CString w;
        for (unsigned char c : s) w.AppendChar((wchar_t)c);
        return w;
    }
    Chains(const char* search, const char* repl, int = 0)
    {
        head = new CUnicodeExpression(Wide(search), nullptr);
        CUnicodeExpression::LinkAlternatives(head, false);
        replace = repl ? new CUnicodeReplaceExpression(head, Wide(repl), nullptr)
                       : new CUnicodeReplaceExpression(head, (const wchar_t*)nullptr, nullptr);
    }
    ~Chains()
    {
        delete head;
        delete replace;
    }
    void SetMatches(const std::vector<std::string>& parts)
    {
        size_t k = 0;
        for (CUnicodeExpression* n = head; n; n = n->m_pNext) {
            if (n->m_cOp != 0 || n->m_pAlt || n->m_bIsSet) {
                n->m_strMatch = k < parts.size() ? Wide(parts[k]) : CString();
                ++k;
            }
        }
    }
    std::string Build()
    {
        CString w = CUnicodeReplaceExpression::BuildReplaceText(replace);
        std::string s;
        for (int i = 0; i < w.GetLength(); ++i) s += w[i] < 256 ? (char)w[i] : '?';
        return s;
    }
    void Reset(bool reset) { CUnicodeReplaceExpression::ResetReplaceCounters(replace, reset); }
};

struct ReplaceCase {
    const char* search;
    const char* replace;
    // Per match: the texts of the variable parts, and the replacement expected.
    std::vector<std::pair<std::vector<std::string>, std::string>> matches;
};

const std::vector<ReplaceCase>& Cases()
{
    static const std::vector<ReplaceCase> cases = {
        // Numbering: the literal "=" is not a part; a number beyond the parts gives nothing.
        {"?=[0-9]", "[%2]", {{{"x", "7"}, "[7]"}}},
        {"?=[0-9]", "[%1%3]", {{{"x", "7"}, "[x]"}}},
        {"*[0-9]x", "<%1|%2>", {{{"123"}, "<123|"}}},
        // Reference characters after '9' go on counting: ':' is part 10.
        {"??????????", "%:%9%1", {{{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "jia"}}},
        // Literal text and escapes.
        {"x", "100\\%", {{{}, "100%"}}},
        {"x", "100% %1", {{{}, "100% %1"}}},
        {"?", "%0 %1", {{{"a"}, "%0 %1"}}},
        {"?", "ab%1cd%1", {{{"Q"}, "abQcdQ"}}},
        {"?", "\\t%1\\n", {{{"Q"}, "\tQ\n"}}},
        {"?", "%1\\>", {{{"ab"}, "ab>"}}},
        {"?", "\\<%1\\>", {{{"ab"}, "<ab>"}}},
        {"?", "%1%", {{{"ab"}, "ab%"}}},
        // Case modifiers.
        {"(cat|dog)s", "%1>", {{{"cat"}, "CAT"}, {{"dog"}, "DOG"}}},
        {"(cat|dog)s", "%1<", {{{"Cat"}, "cat"}}},
        {"*", "[%1>]", {{{"MiXed 1"}, "[MIXED 1]"}}},
        // On a part that is not numeric, start values and formats are plain text.
        {"*", "%1<5<", {{{"AB"}, "ab5<"}}},
        // A '>' after the reference of a numeric part makes a counter.
        {"?=[0-9]", "<%2>", {{{"x", "7"}, "<8"}}},
        // Counters.
        {"+[0-9]", "%1>", {{{"5"}, "6"}, {{"9"}, "7"}, {{"2"}, "8"}}},
        {"+[0-9]", "%1>100>", {{{"5"}, "101"}, {{"9"}, "102"}, {{"2"}, "103"}}},
        {"+[0-9]", "%1<", {{{"5"}, "4"}, {{"9"}, "3"}, {{"2"}, "2"}}},
        {"+[0-9]", "%1<10<", {{{"5"}, "9"}, {{"9"}, "8"}}},
        {"+[0-9]", "%1>007>", {{{"5"}, "008"}, {{"9"}, "009"}}},
        {"+[0-9]", "%1>", {{{"007"}, "008"}, {{"1"}, "009"}}},
        {"+[0-9-]", "%1<", {{{"-05"}, "-06"}}},
        {"+[0-9-]", "%1<-05<", {{{"1"}, "-06"}}},
        {"*[0-9]", "%1>", {{{""}, "2"}}},
        {"+[0-9]", "%1>>", {{{"5"}, "6"}, {{"1"}, "7"}}},
        // A format without its closing '>': a counter down, then part 5 (none) and "d".
        {"+[0-9]", "%1<%5d", {{{"5"}, "4d"}, {{"5"}, "3d"}}},
        // Formats.
        {"+[0-9.]", "%1<%5.2f>", {{{"3.14159"}, " 3.14"}}},
        {"+[0-9]", "%1<%x>", {{{"255"}, "ff"}}},
        {"+[0-9]", "%1<%d(E1*2)>", {{{"21"}, "42"}, {{"4"}, "8"}}},
        {"+[0-9.]", "%1<%.1f(E1/2)>", {{{"5"}, "2.5"}}},
        {"+[0-9]", "%1<%d units>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%08.3f>", {{{"3.14159"}, "0003.142"}}},
        {"+[0-9]", "%1<%+d>", {{{"5"}, "+5"}}},
        {"+[0-9]", "%1<%-4d|>", {{{"5"}, "5   |"}}},
        {"+[0-9]", "%1<%%%d%%>", {{{"5"}, "%5%"}}},
        {"+[0-9]", "%1<%#o>", {{{"8"}, "010"}}},
        {"+[0-9]", "%1<%u>", {{{"4294967295"}, "4294967295"}}},
        {"+[0-9-]", "%1<%d>", {{{"-5"}, "-5"}}},
        {"+[0-9]", "%1<%hd>", {{{"65537"}, "1"}}},
        {"+[0-9]", "%1<%I64d>", {{{"12345678901"}, "12345678901"}}},
        {"+[0-9]", "%1<%lld>", {{{"12345678901"}, "12345678901"}}},
        {"+[0-9]", "%1<%I64d(E1+1)>", {{{"5"}, "6"}}},
        {"+[0-9]", "%1<%c>", {{{"65"}, "A"}}},
        {"+[0-9]", "%1<%3c|>", {{{"321"}, "  A|"}}},
        // A format starts right after the '<' (or after a number): otherwise the '<'
        // makes a counter and the rest is literal.
        {"+[0-9]", "%1<[%.2f]>", {{{"2"}, "1[%.2f]>"}}},
        // The number before the format's '%' belongs to the format.
        {"+[0-9]", "%1<1%d>", {{{"7"}, "17"}}},
        {"+[0-9]", "%1<%d>%1", {{{"7"}, "77"}}},
        // Expressions that do not compile, or use another term than E1, are dropped.
        {"+[0-9]", "%1<%d(E2*2)>", {{{"21"}, "21"}}},
        {"+[0-9]", "%1<%d(E1*)>", {{{"21"}, "21"}}},
        {"+[0-9]", "%1<%d(7)>", {{{"21"}, "21"}}},
        {"+[0-9]", "%1<%d(E1*2)x>", {{{"21"}, "21"}}},
        // Fill.
        {"+[a-z]", "%1%%LXFILL*%%", {{{"abcde"}, "*****"}, {{""}, ""}}},
        {"+[a-z]", "<%1%%lxfill-=%%>", {{{"abc"}, "<-=-=-=>"}}},
        {"+[a-z]", "%1%%LXFILL*", {{{"ab"}, "ab%%LXFILL*"}}},
        // Empty replace text.
        {"+[a-z]", "", {{{"ab"}, ""}}},

        // Unsafe formats give a defined text and never read a second argument. The
        // floating-point form is chosen by the conversion, not by a letter in the text.
        {"+[0-9]", "%1<%s>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%n>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%p>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%S>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%*d>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%.*f>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%d%d>", {{{"3"}, "3"}}},
        {"+[0-9.]", "%1<%5.2f%s>", {{{"3.14159"}, "3"}}},
        {"+[0-9]", "%1<%I64d%n>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%1$d>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%Lf>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%ls>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%5>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%d items>", {{{"3"}, "3"}}},
        {"+[0-9]", "%1<%x each>", {{{"4096"}, "1000 each"}}},
        {"+[0-9.]", "%1<%.2f pounds>", {{{"2.5"}, "2.50 pounds"}}},
        {"+[0-9]", "%1<%I64d items>", {{{"7"}, "7 items"}}},
        {"+[0-9]", "%1<%99999999d>", {{{"3"}, std::string(9998, ' ') + "3"}}},
    };
    return cases;
}

template <class Pair>
void RunCases()
{
    g_MatchCase = 1;
    for (const ReplaceCase& c : Cases()) {
        SCOPED_TRACE(std::string("search '") + c.search + "' replace '" + c.replace + "'");
        Pair chains(c.search, c.replace);
        int k = 0;
        for (const auto& m : c.matches) {
            SCOPED_TRACE(testing::Message() << "match " << ++k);
            chains.SetMatches(m.first);
            EXPECT_EQ(m.second, chains.Build());
        }
    }
}

TEST(ReplaceExpression, Narrow)
{
    RunCases<Chains<CGrepExpression, CReplaceExpression>>();
}

TEST(ReplaceExpression, Wide)
{
    RunCases<Chains<CUnicodeExpression, CUnicodeReplaceExpression>>();
}

template <class Pair>
void RunResets()
{
    g_MatchCase = 1;
    struct ResetCase {
        const char* replace;
        std::vector<std::string> first;   // matches "5", "5"
        std::string unreset;              // then "9" after a reset without the flag
        std::vector<std::string> reset;   // then "9", "9" after a real reset
    };
    const ResetCase cases[] = {
        // Without a start value the next file's first match starts the count again.
        {"%1>", {"6", "7"}, "8", {"10", "11"}},
        {"%1>100>", {"101", "102"}, "103", {"101", "102"}},
        {"%1<10<", {"9", "8"}, "7", {"9", "8"}},
        {"%1>007>", {"008", "009"}, "010", {"008", "009"}},
        // An empty start value: never reset.
        {"%1>>", {"6", "7"}, "8", {"9", "10"}},
        {"%1<<", {"4", "3"}, "2", {"1", "0"}},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.replace);
        Pair chains("+[0-9]", c.replace);
        chains.SetMatches({"5"});
        for (const std::string& e : c.first) EXPECT_EQ(e, chains.Build());
        chains.Reset(false);
        chains.SetMatches({"9"});
        EXPECT_EQ(c.unreset, chains.Build());
        chains.Reset(true);
        for (const std::string& e : c.reset) EXPECT_EQ(e, chains.Build());
    }
}

TEST(ReplaceExpression, CounterResets)
{
    RunResets<Chains<CGrepExpression, CReplaceExpression>>();
    RunResets<Chains<CUnicodeExpression, CUnicodeReplaceExpression>>();
}

struct FieldCase {
    const char* replace;
    const char* source;
    int modifier, numeric, counterStart, reset, padWidth;
    const char* format;
    bool expr;
};

TEST(ReplaceExpression, CompiledFields)
{
    g_MatchCase = 1;
    const int N = LX_COUNTER_NOT_SET;
    const FieldCase cases[] = {
        {"%1", "%1", 0, 0, N, 1, 0, "", false},
        {"%1>", "%1>", 1, 1, N, 1, 0, "", false},
        {"%1<", "%1<", 2, 2, N, 1, 0, "", false},
        {"%1>12>", "%1>12>", 1, 1, 12, 1, 0, "", false},
        {"%1<012<", "%1<012<", 2, 2, 12, 1, 3, "", false},
        {"%1<-05<", "%1<-05<", 2, 2, -5, 1, 3, "", false},
        {"%1>>", "%1>>", 1, 1, N, 0, 0, "", false},
        {"%1<%5.2f>", "%1<%5.2f>", 2, 2, N, 1, 0, "%5.2f", false},
        {"%1<%d(E1*2)>", "%1<%d(E1*2)>", 2, 2, N, 1, 0, "%d", true},
        {"%1<%d(E3)>", "%1<%d(E3)>", 2, 2, N, 1, 0, "%d", false},
        {"%1%%LXFILL#%%", "%1%%LXFILL#%%", 3, 0, N, 1, 0, "#", false},
        {"%2<%d>", "%2<", 2, 0, N, 1, 0, "", false},     // part 2 is a literal-free wildcard, not numeric
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.replace);
        CGrepExpression* head = new CGrepExpression(CByteString("+[0-9]?"), nullptr, 0);
        CReplaceExpression* r = new CReplaceExpression(head, c.replace, nullptr, 0);
        EXPECT_EQ(std::string(c.source), r->m_strSource.Str());
        EXPECT_EQ(c.modifier, r->m_nModifier);
        EXPECT_EQ(c.numeric, r->m_nNumeric);
        EXPECT_EQ(c.counterStart, r->m_nCounterStart);
        EXPECT_EQ(c.reset, r->m_bCounterReset);
        EXPECT_EQ(c.padWidth, r->m_nPadWidth);
        EXPECT_EQ(std::string(c.format), r->m_strFormat.Str());
        EXPECT_EQ(c.expr, r->m_pExpr != nullptr);
        EXPECT_EQ(head, r->m_pSearchChain);
        delete r;
        delete head;
    }
}

TEST(ReplaceExpression, RefusedFormatStaysPlainForGood)
{
    g_MatchCase = 1;
    const char* refused[] = {"%1<%d units>", "%1<%s>", "%1<%5.2f%s>", "%1<%*d>"};
    for (const char* r : refused) {
        SCOPED_TRACE(r);
        Chains<CGrepExpression, CReplaceExpression> chains("+[0-9]", r);
        chains.SetMatches({"3"});
        EXPECT_EQ("3", chains.Build());
        EXPECT_EQ("%d", chains.replace->m_strFormat.Str());
        chains.SetMatches({"12"});
        EXPECT_EQ("12", chains.Build());
    }
}

TEST(ReplaceExpression, CaseOfUtf8AndAnsiText)
{
    g_MatchCase = 1;
    // U+00E9 in UTF-8 becomes U+00C9; as ANSI 1252 the byte 0xE9 becomes 0xC9.
    Chains<CGrepExpression, CReplaceExpression> utf8("*", "%1>", 1);
    utf8.SetMatches({"caf\xC3\xA9"});
    EXPECT_EQ("CAF\xC3\x89", utf8.Build());
    Chains<CGrepExpression, CReplaceExpression> ansi("*", "%1>", 0);
    ansi.SetMatches({"caf\xE9"});
    EXPECT_EQ("CAF\xC9", ansi.Build());
    Chains<CUnicodeExpression, CUnicodeReplaceExpression> wide("*", "%1<");
    wide.SetMatches({"CAF\xC9"});
    EXPECT_EQ("caf\xE9", wide.Build());
    // A fill counts bytes in 8-bit text and units in UTF-16.
    Chains<CGrepExpression, CReplaceExpression> fill("*", "%1%%LXFILL.%%", 1);
    fill.SetMatches({"\xC3\xA9"});
    EXPECT_EQ("..", fill.Build());
}

TEST(ReplaceExpression, EmptyNodeAndLongPatterns)
{
    g_MatchCase = 1;
    CGrepExpression* head = new CGrepExpression(CByteString("+[0-9]"), nullptr, 0);
    CReplaceExpression* empty = new CReplaceExpression(head, (const char*)nullptr, nullptr, 0);
    EXPECT_TRUE(CReplaceExpression::BuildReplaceText(empty).IsEmpty());
    delete empty;

    // Thousands of references are compiled and freed without nesting a call per node.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "%1-";
    head->m_strMatch = "4";
    CReplaceExpression* many = new CReplaceExpression(head, text.c_str(), nullptr, 0);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "4-";
    EXPECT_EQ(expected, CReplaceExpression::BuildReplaceText(many).Str());
    delete head;
    delete many;
}

}  // namespace
