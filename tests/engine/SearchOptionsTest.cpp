#include "engine/SearchOptions.h"
#include "TestSupport.h"
#include <gtest/gtest.h>

TEST(SearchOptions, Defaults)
{
    CSearchOptions o;
    EXPECT_STREQ(L"<", o.m_strBeforeHit);
    EXPECT_STREQ(L"Line %3ld - ", o.m_strLinePrefix);
    EXPECT_STREQ(L"Offset 0x%-6lx - ", o.m_strBinaryPrefix);
    EXPECT_EQ(102400u, o.m_nBufferSize);
    EXPECT_EQ(55u, o.m_Filter.m_nAttrIgnore);
}
