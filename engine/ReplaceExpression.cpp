// Replace-pattern syntax, in brief: literal text (backslash escapes decoded) and
// references. A reference is '%' and one character from '1' to 'q' naming a variable
// part of the search pattern (1 to 65), followed by an optional modifier:
//   ‹%n>› ‹%n<›            upper / lower case; for a numeric part a counter up / down
//   ‹%n>k>› ‹%n<k<›        counter from the start value k (leading zeros give a width)
//   ‹%n>>› ‹%n<<›          counter that is never reset
//   ‹%n<fmt>› ‹%n<fmt(x)>› the number, or the expression x over E1, through a format
//   ‹%n%%LXFILL t%%›       the matched text replaced by t once per character
// The first '%' that names no part makes the rest of the text literal.
#include "engine/ReplaceExpression.h"
#include "engine/EngineGlobals.h"
#include "engine/Escapes.h"
#include "engine/TextHelpers.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cstdint>
#include <string>
#include <type_traits>

namespace {

// --- The two text forms: bytes and UTF-16 ---

const char* Data(const CByteString& s) { return s.GetData(); }
const wchar_t* Data(const CString& s) { return s.GetString(); }

// The first '%' at or after from that an even number of backslashes (none
// included) precedes, counting back no further than from; -1 when none.
template <class Ch>
int FindUnescapedPercent(const Ch* s, int from, int n)
{
    for (int i = from; i < n; ++i) {
        if (s[i] != '%') continue;
        int slashes = 0;
        for (int k = i - 1; k >= from && s[k] == '\\'; --k) ++slashes;
        if (slashes % 2 == 0) return i;
    }
    return -1;
}

void Decode(CByteString& s) { DecodeEscapesNarrow(s); }
void Decode(CString& s) { DecodeEscapes(s); }

void ToUpper(CByteString& s, int utf8)
{
    if (utf8) UpperCaseUtf8(s); else UpperCaseAnsi(s);
}
void ToUpper(CString& s, int) { s.MakeUpper(); }
void ToLower(CByteString& s, int utf8)
{
    if (utf8) LowerCaseUtf8(s); else LowerCaseAnsi(s);
}
void ToLower(CString& s, int) { s.MakeLower(); }

// Expressions are wide texts; an 8-bit pattern's expression is read as ANSI.
CString ToWide(const CByteString& s)
{
    CString w;
    NarrowToWide(s, w, TE_ANSI);
    return w;
}
CString ToWide(const CString& s) { return s; }

void SetToPlainD(CByteString& s) { s = "%d"; }
void SetToPlainD(CString& s) { s = L"%d"; }

void AppendAscii(CByteString& out, const char* s, int n) { out.Append(s, n); }
void AppendAscii(CString& out, const char* s, int n)
{
    for (int i = 0; i < n; ++i) out.AppendChar((wchar_t)(unsigned char)s[i]);
}
void AppendUnit(CByteString& out, unsigned int code) { out.AppendByte((char)code); }
void AppendUnit(CString& out, unsigned int code) { out.AppendChar((wchar_t)code); }

// The standard conversions, base 10; "used" counts the characters the number took.
long ReadLong(const char* s, int* used)
{
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (used) *used = (int)(end - s);
    return v;
}
long ReadLong(const wchar_t* s, int* used)
{
    wchar_t* end = nullptr;
    long v = wcstol(s, &end, 10);
    if (used) *used = (int)(end - s);
    return v;
}
unsigned long ReadULong(const char* s) { return strtoul(s, nullptr, 10); }
unsigned long ReadULong(const wchar_t* s) { return wcstoul(s, nullptr, 10); }
long long ReadInt64(const char* s) { return strtoll(s, nullptr, 10); }
long long ReadInt64(const wchar_t* s) { return wcstoll(s, nullptr, 10); }
double ReadReal(const char* s) { return strtod(s, nullptr); }
double ReadReal(const wchar_t* s) { return wcstod(s, nullptr); }

// The character when it is ASCII, else 0, for tests against ASCII sets.
template <class Ch>
char AsciiOf(Ch c)
{
    auto u = (typename std::make_unsigned<Ch>::type)c;
    return u < 128 ? (char)u : 0;
}

bool InSet(char c, const char* set) { return c != 0 && strchr(set, c) != nullptr; }

template <class Ch>
bool StartsWithNoCase(const Ch* s, int n, const char* ascii)
{
    for (int i = 0; ascii[i]; ++i) {
        if (i >= n) return false;
        Ch c = s[i];
        if (c >= 'a' && c <= 'z') c = (Ch)(c - 'a' + 'A');
        if (c != (Ch)(unsigned char)ascii[i]) return false;
    }
    return true;
}

template <class Ch>
int IndexOf(const Ch* s, int n, Ch c, int from)
{
    for (int i = from; i < n; ++i) {
        if (s[i] == c) return i;
    }
    return -1;
}

template <class Ch>
bool HasAnyOf(const Ch* s, int n, const char* set)
{
    for (int i = 0; i < n; ++i) {
        if (InSet(AsciiOf(s[i]), set)) return true;
    }
    return false;
}

// --- Number formats ---
//
// A replace format may hold plain text ("%%" a percent sign) and at most one
// conversion of one value: flags "-+ #0", a width and a precision written as digits,
// a length h, hh, l, ll, I32 or I64, and one of d i o u x X c C e E f g G. Anything
// else (a second conversion, '*', s S n p, a positional '$', a length printf would
// read more than the value for) is refused: the format becomes "%d", the same
// neutral form the replace language itself gives formats that name strings.

const int kMaxFieldWidth = 9999;   // keeps a typo like %99999999d from asking for gigabytes

enum { LEN_NONE = 0, LEN_SHORT, LEN_CHAR, LEN_64 };

struct FormatPlan {
    int convAt = -1;      // the conversion's span in the format; -1 when there is none
    int convEnd = -1;
    char flags[6] = {};
    int width = -1;
    int precision = -1;
    int length = LEN_NONE;
    char conv = 0;

    bool IsReal() const { return InSet(conv, "eEfgG"); }
    bool Is64() const { return length == LEN_64 && InSet(conv, "diouxX"); }
    bool IsChar() const { return conv == 'c' || conv == 'C'; }
};

template <class Ch>
int ReadDigits(const Ch* f, int n, int& j)
{
    long v = 0;
    while (j < n && f[j] >= '0' && f[j] <= '9') {
        v = v * 10 + (f[j] - '0');
        if (v > kMaxFieldWidth) v = kMaxFieldWidth;
        ++j;
    }
    return (int)v;
}

template <class Ch>
bool PlanFormat(const Ch* f, int n, FormatPlan& p)
{
    p = FormatPlan();
    for (int i = 0; i < n; ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < n && f[i + 1] == '%') {
            ++i;
            continue;
        }
        if (p.convAt >= 0) return false;   // a second value would be read
        int j = i + 1;
        int nFlags = 0;
        while (j < n && InSet(AsciiOf(f[j]), "-+ #0")) {
            if (!strchr(p.flags, (char)f[j]) && nFlags < 5) p.flags[nFlags++] = (char)f[j];
            ++j;
        }
        if (j < n && f[j] == '*') return false;
        if (j < n && f[j] >= '0' && f[j] <= '9') p.width = ReadDigits(f, n, j);
        if (j < n && f[j] == '.') {
            ++j;
            if (j < n && f[j] == '*') return false;
            p.precision = ReadDigits(f, n, j);
        }
        if (j < n && f[j] == 'h') {
            ++j;
            p.length = LEN_SHORT;
            if (j < n && f[j] == 'h') {
                ++j;
                p.length = LEN_CHAR;
            }
        } else if (j < n && f[j] == 'l') {
            ++j;
            if (j < n && f[j] == 'l') {
                ++j;
                p.length = LEN_64;
            }
        } else if (j + 2 < n && f[j] == 'I' && f[j + 1] == '6' && f[j + 2] == '4') {
            j += 3;
            p.length = LEN_64;
        } else if (j + 2 < n && f[j] == 'I' && f[j + 1] == '3' && f[j + 2] == '2') {
            j += 3;
        }
        if (j >= n || !InSet(AsciiOf(f[j]), "diouxXcCeEfgG")) return false;
        p.conv = (char)f[j];
        p.convAt = i;
        p.convEnd = j + 1;
        i = j;
    }
    return true;
}

// Plain text of the format as printf would print it: "%%" is one percent sign.
template <class Str, class Ch>
void AppendPlainText(Str& out, const Ch* f, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (f[i] == '%' && i + 1 < to && f[i + 1] == '%') ++i;
        AppendUnit(out, (unsigned int)(typename std::make_unsigned<Ch>::type)f[i]);
    }
}

struct FormatValue {
    uint32_t bits32 = 0;
    long long wide = 0;
    double real = 0.0;
};

// One value through one checked conversion, into a buffer measured first.
template <class... Arg>
void AppendPrinted(std::string& out, const char* spec, Arg... value)
{
    char small[64];
    int n = snprintf(small, sizeof small, spec, value...);
    if (n < 0) return;
    if (n < (int)sizeof small) {
        out.append(small, (size_t)n);
        return;
    }
    std::string big((size_t)n + 1, '\0');
    n = snprintf(&big[0], big.size(), spec, value...);
    if (n > 0) out.append(big.data(), (size_t)n);
}

template <class Str>
void ApplyFormat(const Str& format, const FormatPlan& p, const FormatValue& v, Str& out)
{
    const auto* f = Data(format);
    const int n = format.GetLength();
    out.Empty();
    if (p.convAt < 0) {
        AppendPlainText(out, f, 0, n);
        return;
    }
    AppendPlainText(out, f, 0, p.convAt);

    if (p.IsChar()) {
        // The character itself, padded by hand: a zero code must not end the text.
        int pad = p.width > 1 ? p.width - 1 : 0;
        bool left = strchr(p.flags, '-') != nullptr;
        Str spaces;
        for (int i = 0; i < pad; ++i) AppendUnit(spaces, ' ');
        if (!left) out += spaces;
        AppendUnit(out, v.bits32 & 0xFF);
        if (left) out += spaces;
    } else {
        std::string spec = "%";
        spec += p.flags;
        if (p.width >= 0) spec += std::to_string(p.width);
        if (p.precision >= 0) spec += "." + std::to_string(p.precision);
        std::string printed;
        if (p.IsReal()) {
            spec += p.conv;
            AppendPrinted(printed, spec.c_str(), v.real);
        } else if (p.Is64()) {
            spec += "ll";
            spec += p.conv;
            AppendPrinted(printed, spec.c_str(), v.wide);
        } else {
            if (p.length == LEN_SHORT) spec += "h";
            if (p.length == LEN_CHAR) spec += "hh";
            spec += p.conv;
            if (p.conv == 'd' || p.conv == 'i') {
                AppendPrinted(printed, spec.c_str(), (int)v.bits32);
            } else {
                AppendPrinted(printed, spec.c_str(), (unsigned int)v.bits32);
            }
        }
        AppendAscii(out, printed.data(), (int)printed.size());
    }
    AppendPlainText(out, f, p.convEnd, n);
}

template <class Str>
bool PlanOf(const Str& format, FormatPlan& p)
{
    return PlanFormat(Data(format), format.GetLength(), p);
}

}  // namespace

// --- Compiling ---

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::Compile(const String& text)
{
    // Each node takes its piece from the front of what is left; offsets, not copies
    // of the rest, so that a long replace text compiles in linear time.
    Derived* node = Self();
    int at = 0;
    for (;;) {
        at = node->CompileOne(text, at);
        node->DetectNumeric();
        if (at >= text.GetLength()) break;
        Derived* next = Derived::MakeNode(m_pSearchChain, node, this->m_bUtf8);
        node->m_pNext = next;
        node = next;
    }
}

// Compiles one node from text[start..]; returns where the next node starts.
template <class Derived, class Base>
int CReplaceNodeT<Derived, Base>::CompileOne(const String& text, int start)
{
    const Char* s = Data(text);
    const int n = text.GetLength();
    const int p = FindUnescapedPercent(s, start, n);
    const bool reference = p >= 0 && p + 1 < n && s[p + 1] >= '1' && s[p + 1] <= 'q';
    if (!reference) {
        // No reference, or a '%' that names none: everything is literal from here on.
        this->m_strSource = text.Mid(start);
        this->m_strText = this->m_strSource;
        Decode(this->m_strText);
        return n;
    }
    if (p > start) {
        this->m_strSource = text.Mid(start, p - start);
        this->m_strText = this->m_strSource;
        Decode(this->m_strText);
        return p;
    }
    this->m_pAlt = VariablePart(s[p + 1] - '0');
    this->m_strSource = text.Mid(p, 2);
    return CompileModifiers(text, start, p + 2);
}

// The variable parts are the nodes with a repeat operator, alternatives or a set.
template <class Derived, class Base>
typename CReplaceNodeT<Derived, Base>::SearchNode* CReplaceNodeT<Derived, Base>::VariablePart(int n) const
{
    int count = 0;
    for (SearchNode* node = m_pSearchChain; node; node = node->m_pNext) {
        if (node->m_cOp != 0 || node->m_pAlt || node->m_bIsSet) {
            if (++count == n) return node;
        }
    }
    return nullptr;
}

template <class Derived, class Base>
int CReplaceNodeT<Derived, Base>::CompileModifiers(const String& text, int start, int at)
{
    const Char* s = Data(text);
    const int n = text.GetLength();
    const bool numeric = this->m_pAlt && this->m_pAlt->m_nNumeric == 1;
    if (at < n && (s[at] == '<' || s[at] == '>')) {
        const Char mark = s[at];
        this->m_strSource += text.Mid(at, 1);
        ++at;
        m_nModifier = mark == '>' ? 1 : 2;
        if (!numeric) return at;
        this->m_nNumeric = mark == '>' ? 1 : 2;
        int used = 0;
        ReadLong(s + at, &used);
        if (at + used < n && s[at + used] == mark) return ReadStartValue(text, at);
        if (mark == '<' && at + used < n && s[at + used] == '%') {
            int close = IndexOf(s, n, (Char)'>', at + used + 1);
            if (close >= 0) {
                this->m_strSource += text.Mid(at, close + 1 - at);
                TakeFormat(text.Mid(at, close - at));
                return close + 1;
            }
        }
        return at;
    }
    // Fill: "%%LXFILL", the fill text and a closing "%%".
    if (n - start > 10 && StartsWithNoCase(s + at, n - at, "%%LXFILL")) {
        for (int i = at + 8; i + 1 < n; ++i) {
            if (s[i] == '%' && s[i + 1] == '%') {
                m_strFormat = text.Mid(at + 8, i - at - 8);
                m_nModifier = 3;
                this->m_strSource += text.Mid(at, i + 2 - at);
                return i + 2;
            }
        }
    }
    return at;
}

// A start value closed by the modifier's own mark: ‹%1>100>›, ‹%1<-05<›; empty
// (‹%1>>›) for a counter that is never reset.
template <class Derived, class Base>
int CReplaceNodeT<Derived, Base>::ReadStartValue(const String& text, int at)
{
    const Char* s = Data(text);
    int used = 0;
    long value = ReadLong(s + at, &used);
    if (used == 0) {
        this->m_bCounterReset = 0;
    } else {
        this->m_nCounterStart = (int)value;
        if (s[at] == '0' || (s[at] == '-' && s[at + 1] == '0')) {
            this->m_nPadWidth = (short)(used > SHRT_MAX ? SHRT_MAX : used);
        }
    }
    this->m_strSource += text.Mid(at, used + 1);
    return at + used + 1;
}

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::TakeFormat(const String& format)
{
    m_strFormat = format;
    int paren = IndexOf(Data(format), format.GetLength(), (Char)'(', 0);
    if (paren < 0) return;
    m_pExpr = new CExprNode;
    int highest = m_pExpr->Compile(ToWide(format.Mid(paren)));
    // Only E1, the matched number, can be bound; anything else would read 0 silently.
    if (!g_ExprError.IsEmpty() || highest != 1) {
        delete m_pExpr;
        m_pExpr = nullptr;
    }
    m_strFormat = format.Left(paren);
}

// --- Building the replacement ---

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::FormatReference(String& text, int /*flag*/)
{
    if (!this->m_pAlt || this->m_nNumeric == 0) {
        switch (m_nModifier) {
        case 1:
            ToUpper(text, this->m_bUtf8);
            break;
        case 2:
            ToLower(text, this->m_bUtf8);
            break;
        case 3: {
            String filled;
            for (int i = text.GetLength(); i > 0; --i) filled += m_strFormat;
            text = filled;
            break;
        }
        default:
            break;
        }
        return;
    }
    if (!m_strFormat.IsEmpty()) {
        FormatNumber(text);
    } else {
        CountReference(text);
    }
}

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::FormatNumber(String& text)
{
    FormatPlan plan;
    if (!PlanOf(m_strFormat, plan)) {
        SetToPlainD(m_strFormat);
        PlanOf(m_strFormat, plan);
    }
    const Char* s = Data(text);
    FormatValue v;
    if (plan.IsReal()) {
        double value = ReadReal(s);
        if (m_pExpr) {
            m_pExpr->BindValue(1, &value);
            value = m_pExpr->EvaluateReal();
        }
        v.real = value;
    } else if (plan.Is64()) {
        long long value = ReadInt64(s);
        if (m_pExpr) {
            uint32_t low = (uint32_t)value;
            m_pExpr->BindCounter(1, &low);
            value = m_pExpr->Evaluate();
        }
        v.wide = value;
    } else {
        uint32_t value = (uint32_t)ReadULong(s);
        if (m_pExpr) {
            m_pExpr->BindCounter(1, &value);
            value = (uint32_t)m_pExpr->Evaluate();
        }
        // Formats that mention a string, a count or a pointer anywhere print the bare
        // number from now on, so "%d units" gives the number alone.
        if (HasAnyOf(Data(m_strFormat), m_strFormat.GetLength(), "Ssnp")) {
            SetToPlainD(m_strFormat);
            PlanOf(m_strFormat, plan);
        }
        if (plan.IsChar()) value &= 0xFF;
        v.bits32 = value;
    }
    ApplyFormat(m_strFormat, plan, v, text);
}

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::CountReference(String& text)
{
    int c = this->m_nCounter;
    if (c == LX_COUNTER_NOT_SET) c = this->m_nCounterStart;
    if (c == LX_COUNTER_NOT_SET) {
        if (text.IsEmpty()) {
            c = 1;
        } else {
            // The first match's own number is the start, its leading zeros the width.
            const Char* s = Data(text);
            int used = 0;
            c = (int)ReadLong(s, &used);
            if (text.GetLength() > 1 && (s[0] == '0' || (s[0] == '-' && s[1] == '0'))) {
                this->m_nPadWidth = (short)(used > SHRT_MAX ? SHRT_MAX : used);
            }
        }
    }
    // Counters wrap rather than overflow.
    this->m_nCounter = (int)(this->m_nNumeric == 1 ? (uint32_t)c + 1u : (uint32_t)c - 1u);
    std::string printed;
    if (this->m_nPadWidth < 2) {
        AppendPrinted(printed, "%d", this->m_nCounter);
    } else {
        AppendPrinted(printed, "%0*d", (int)this->m_nPadWidth, this->m_nCounter);
    }
    text.Empty();
    AppendAscii(text, printed.data(), (int)printed.size());
}

template <class Derived, class Base>
typename CReplaceNodeT<Derived, Base>::String CReplaceNodeT<Derived, Base>::BuildReplaceText(Derived* first)
{
    // One allocation per hit: the size is known but for what the modifiers change.
    size_t size = 0;
    for (Derived* node = first; node; node = static_cast<Derived*>(node->m_pNext)) {
        size += (size_t)(node->m_pAlt ? node->m_pAlt->m_strMatch.GetLength() : node->m_strText.GetLength());
    }
    String out;
    out.Str().reserve(size);
    for (Derived* node = first; node; node = static_cast<Derived*>(node->m_pNext)) {
        if (!node->m_pAlt) {
            out += node->m_strText;
        } else if (node->m_nModifier == 0 && node->m_nNumeric == 0) {
            out += node->m_pAlt->m_strMatch;
        } else {
            String text = node->m_pAlt->m_strMatch;
            node->FormatReference(text, 1);
            out += text;
        }
    }
    return out;
}

template <class Derived, class Base>
void CReplaceNodeT<Derived, Base>::ResetReplaceCounters(Derived* first, bool reset)
{
    if (!reset) return;
    for (Derived* node = first; node; node = static_cast<Derived*>(node->m_pNext)) {
        if (node->m_nNumeric != 0 && node->m_bCounterReset == 1) node->m_nCounter = node->m_nCounterStart;
    }
}

template <class Derived, class Base>
CReplaceNodeT<Derived, Base>::~CReplaceNodeT()
{
    // The referenced nodes belong to the search chain, which the searcher frees first:
    // no node of this chain may hand them to the base's clean-up.
    for (Base* node = this; node; node = node->m_pNext) node->m_pAlt = nullptr;
    delete m_pExpr;
    m_pExpr = nullptr;
    Base* rest = this->m_pNext;
    this->m_pNext = nullptr;
    while (rest) {
        Base* next = rest->m_pNext;
        rest->m_pNext = nullptr;
        delete rest;
        rest = next;
    }
}

template class CReplaceNodeT<CReplaceExpression, CGrepExpression>;
template class CReplaceNodeT<CUnicodeReplaceExpression, CUnicodeExpression>;

// --- The two classes ---

CReplaceExpression::CReplaceExpression(CGrepExpression* searchChain, const char* text, CReplaceExpression* prev,
                                       int utf8)
    : CReplaceNodeT(searchChain, prev, utf8)
{
    if (text) Compile(CByteString(text));
}

CReplaceExpression::CReplaceExpression(CGrepExpression* searchChain, const CByteString& text,
                                       CReplaceExpression* prev, int utf8)
    : CReplaceNodeT(searchChain, prev, utf8)
{
    Compile(text);
}

CReplaceExpression::~CReplaceExpression() = default;

CUnicodeReplaceExpression::CUnicodeReplaceExpression(CUnicodeExpression* searchChain, const wchar_t* text,
                                                     CUnicodeReplaceExpression* prev)
    : CReplaceNodeT(searchChain, prev)
{
    if (text) Compile(CString(text));
}

CUnicodeReplaceExpression::CUnicodeReplaceExpression(CUnicodeExpression* searchChain, const CString& text,
                                                     CUnicodeReplaceExpression* prev)
    : CReplaceNodeT(searchChain, prev)
{
    Compile(text);
}

CUnicodeReplaceExpression::~CUnicodeReplaceExpression() = default;
