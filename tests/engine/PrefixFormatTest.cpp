// A prefix format parsed once writes what the C library's formatting of the same format
// writes, for plain and other conversions, widths, flags and literal percent signs.
#include "engine/PrefixFormat.h"
#include "engine/SearchOptions.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cwchar>

namespace {

// The format with its conversion's size letters (l, ll, h, I64) made I64.
CString Widened(const wchar_t* f)
{
    CString out;
    for (int i = 0; f[i]; ++i) {
        out += f[i];
        if (f[i] != L'%') continue;
        if (f[i + 1] == L'%') {
            out += f[++i];
            continue;
        }
        while (f[i + 1] && wcschr(L"-+ #0123456789.", f[i + 1])) out += f[++i];
        while (f[i + 1] == L'l' || f[i + 1] == L'h' || f[i + 1] == L'I' || f[i + 1] == L'6' || f[i + 1] == L'4') ++i;
        out += L"I64";
    }
    return out;
}

}  // namespace

TEST(PrefixFormat, WritesWhatTheLibraryWrites)
{
    const wchar_t* formats[] = {L"Line %3ld - ", L"%ld", L"%d:", L"[%-6ld]", L"%05u|", L"%i", L"100%% %2d %%",
                                L"Offset 0x%-6lx - ", L"%X", L"%+d", L"% 4d", L"%#o", L"%.3d", L"%hd", L"%I64d",
                                L"%lld.", L"%7.2i"};
    const int64_t values[] = {0, 1, 9, 10, 999, 1000, 65536, 123456789, 4294967297LL, 9223372036854775807LL};
    for (const wchar_t* f : formats) {
        CPrefixFormat format;
        ASSERT_TRUE(format.Prepare(f)) << CString(f).GetString();
        for (int64_t v : values) {
            CString want, got(L"old");
            want.Format(Widened(f), (long long)v);
            format.Format(v, got);
            EXPECT_EQ(want, got) << CString(f).GetString() << " " << v;
        }
    }
}

TEST(PrefixFormat, RefusesWhatIsNoSafePrefix)
{
    for (const wchar_t* f : {L"%s", L"no number", L"%d %d", L"%n", L"%100d"}) {
        CPrefixFormat format;
        EXPECT_FALSE(format.Prepare(f)) << CString(f).GetString();
        CString out(L"old");
        format.Format(5, out);
        EXPECT_TRUE(out.IsEmpty());
    }
}
