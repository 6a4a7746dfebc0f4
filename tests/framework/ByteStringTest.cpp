/*
 * Checks that the byte string counts its length instead of stopping at a zero byte, and that the
 * arrays keep their order and bounds while they grow and shrink.
 */
#include "framework/Framework.h"
#include <gtest/gtest.h>

TEST(CByteString, HoldsZeroBytes)
{
    CByteString b("a\0b\0", 4);
    EXPECT_EQ(4, b.GetLength());
    EXPECT_EQ(0, b[1]);
    EXPECT_EQ(2, b.Find('b'));
    EXPECT_EQ(3, b.Find('\0', 2));
    EXPECT_EQ(1, b.Find(CByteString("\0b", 2)));
    b.AppendByte('\0');
    b.Append("xy", 2);
    EXPECT_EQ(7, b.GetLength());
    EXPECT_EQ(CByteString("\0xy", 3), b.Right(3));
    EXPECT_EQ(CByteString("a\0", 2), b.Left(2));
    EXPECT_EQ(CByteString("\0b", 2), b.Mid(1, 2));
    EXPECT_EQ(0, b.GetData()[b.GetLength()]);   // always terminated in memory
    EXPECT_TRUE(b.Mid(7).IsEmpty());
    EXPECT_THROW(b.GetAt(7), CInvalidArgException);
    // b holds a, 0, b, 0, 0, x, y here, so removing two bytes at index 0 leaves b, 0, 0, x, y.
    b.Delete(0, 2);
    EXPECT_EQ(CByteString("b\0\0xy", 5), b);
    b.Insert(1, CByteString("Q"));
    EXPECT_EQ(CByteString("bQ\0\0xy", 6), b);
}

TEST(CArray, BoundsAndGrowth)
{
    CStringArray a;
    a.Add(L"one");
    a.SetAtGrow(3, L"four");
    EXPECT_EQ(4, a.GetSize());
    EXPECT_TRUE(a[1].IsEmpty());
    a.InsertAt(0, L"zero");
    EXPECT_STREQ(L"zero", a[0]);
    EXPECT_STREQ(L"four", a[4]);
    a.RemoveAt(1, 2);
    EXPECT_EQ(3, a.GetSize());
    EXPECT_THROW(a.GetAt(3), CInvalidArgException);
    // Index 2 is valid, but a count of 2 would reach past the three elements left.
    EXPECT_THROW(a.RemoveAt(2, 2), CInvalidArgException);
    CPtrArray p;
    int x = 0;
    p.Add(&x);
    EXPECT_EQ(&x, p[0]);
}
