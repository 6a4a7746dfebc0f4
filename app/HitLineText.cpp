#include "app/HitLineText.h"
#include "engine/EngineGlobals.h"
#include "results/CachedHit.h"

namespace {

inline bool IsLineBreakByte(unsigned char c) { return c == 10 || c == 13; }

// A byte shown in a binary hit line: tab, printable ASCII, or anything from 0x80 up.
inline bool IsBinaryPrintable(unsigned char c) { return c == 9 || (c >= 0x20 && c <= 0x7E) || c >= 0x80; }

void AppendMarker(CByteString& out, const wchar_t* marker, bool utf16)
{
    for (const wchar_t* m = marker; *m; ++m) {
        out.AppendByte((char)*m);
        if (utf16) out.AppendByte(0);
    }
}

}  // namespace

bool BuildHitLineBytes(const HitLineBytes& in, int encoding, int maxChars, CByteString& out)
{
    const unsigned char* b = in.data;
    const int n = in.length;
    const int e = in.occurrence;
    const bool binary = encoding == TE_BINARY;
    const bool utf16 = encoding == TE_UTF16LE;
    const bool utf8 = encoding == TE_UTF8;
    const int unit = utf16 ? 2 : 1;
    // The run keeps the limit in its range; a larger one must not overflow here.
    const int limitChars = maxChars <= 0 ? 0 : maxChars > (1 << 24) ? (1 << 24) : maxChars;
    const int span = limitChars * unit;
    const int found = in.found > 0 ? in.found : 0;
    bool complete = true;

    auto breakAt = [&](int i) {
        if (i < 0 || i >= n) return false;
        if (!IsLineBreakByte(b[i])) return false;
        return !utf16 || i + 1 >= n || b[i + 1] == 0;
    };
    auto stopsLine = [&](int i) { return binary ? !IsBinaryPrintable(b[i]) : breakAt(i); };

    // Back to the line's start, at most Max Display Chars.
    const int limit = e - span > 0 ? e - span : 0;
    int f = e;
    bool stopped = false;
    while (f > limit) {
        f -= unit;
        if (f < 0) {
            f = 0;
            break;
        }
        if (stopsLine(f)) {
            stopped = true;
            break;
        }
    }
    int lineStart;
    if (f > 0 && f < e)
        lineStart = f + unit;
    else if (f == 0 && e > 0 && (stopped || stopsLine(0)))
        lineStart = unit;
    else
        lineStart = 0;
    // Reached the start of the bytes at hand without a line's end: unless they start
    // the text, the line may begin further back (or the limit lie elsewhere).
    if (f == 0 && !stopped && !(e > 0 && stopsLine(0)) && !in.startsText) complete = false;
    if (lineStart > e) lineStart = e;
    if (utf8)
        while (lineStart < e && (b[lineStart] & 0xC0) == 0x80) ++lineStart;

    out.Empty();
    const int copyEnd = e + span < n ? e + span : n;
    const int lastFound = found > 0 ? e + found - 1 : e - 1;
    bool ended = false;
    bool stoppedAfter = false;
    int i = lineStart;
    for (; i < copyEnd; i += unit) {
        if (ended && stopsLine(i)) {
            stoppedAfter = true;
            break;
        }
        if (i == e) {
            AppendMarker(out, MARK_FOUND_BEGIN, utf16);
            if (found == 0) {
                AppendMarker(out, MARK_FOUND_END, utf16);
                ended = true;
            }
        }
        if (utf16) {
            const unsigned int lo = b[i], hi = i + 1 < n ? b[i + 1] : 0;
            const unsigned int value = lo | (hi << 8);
            if (value < 32 || (value >= 127 && value <= 160)) {
                out.AppendByte(' ');
                out.AppendByte(0);
            } else {
                out.AppendByte((char)lo);
                out.AppendByte((char)hi);
            }
        } else {
            const unsigned char c = b[i];
            if (utf8)
                out.AppendByte(IsLineBreakByte(c) ? ' ' : (char)c);
            else
                out.AppendByte(c < 32 || (c >= 127 && c <= 160) ? ' ' : (char)c);
        }
        if (!ended && i <= lastFound && lastFound < i + unit) {
            AppendMarker(out, MARK_FOUND_END, utf16);
            ended = true;
        }
    }
    // The copy ran into the end of the bytes at hand before the limit and before the
    // line's end: unless they end the text, the line goes on.
    if (!stoppedAfter && copyEnd == n && e + span > n && !in.endsText) complete = false;
    if (!ended) {
        if (e >= copyEnd) AppendMarker(out, MARK_FOUND_BEGIN, utf16);
        AppendMarker(out, MARK_FOUND_END, utf16);
    }
    return complete;
}
