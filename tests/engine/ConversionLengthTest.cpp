// Callers that hold a zero-terminated text (edit controls, report lines) convert it with
// the count -1 instead of measuring it first.
#include "engine/TextHelpers.h"
#include "engine/EngineGlobals.h"
#include <gtest/gtest.h>
#include <cstring>

TEST(WideToNarrowLength, NegativeCountConvertsUpToTheTerminatingZero)
{
    // The zero in the middle ends the text for -1; a counted call keeps it.
    const wchar_t text[] = L"caf\x00e9 \x20ac\0tail";
    const int visible = 6;
    for (int encoding : {TE_BINARY, TE_ANSI, TE_UTF8, TE_UTF16LE}) {
        SCOPED_TRACE(encoding);
        CByteString counted, terminated;
        int n = WideToNarrow(text, visible, counted, encoding);
        EXPECT_EQ(n, WideToNarrow(text, -1, terminated, encoding));
        EXPECT_EQ(counted.GetLength(), terminated.GetLength());
        EXPECT_EQ(0, memcmp(counted.GetData(), terminated.GetData(), (size_t)counted.GetLength()));
        EXPECT_GT(n, 0);

        CByteString whole;
        EXPECT_GT(WideToNarrow(text, (int)(sizeof text / sizeof text[0]) - 1, whole, encoding), n);
    }
    CByteString out("x");
    EXPECT_EQ(0, WideToNarrow(L"", -1, out, TE_UTF8));
    EXPECT_EQ(0, out.GetLength());
    EXPECT_EQ(0, WideToNarrow(nullptr, -1, out, TE_ANSI));
}
