// A prefix format parsed once writes what the C library's formatting of the same format
// writes, for plain and other conversions, widths, flags and literal percent signs.
#include "engine/PrefixFormat.h"
#include "engine/SearchOptions.h"
#include <gtest/gtest.h>
#include <cstdint>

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
            ASSERT_TRUE(CSearchOptions::FormatPrefix(f, v, want));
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
