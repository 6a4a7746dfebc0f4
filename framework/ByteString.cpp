/*
 * Carries out the checked access, editing, searching and slicing of a byte sequence, with zero
 * bytes counted as data. Single-byte access throws on a bad index, while the editing and slicing
 * calls clamp their positions and counts, so out-of-range arguments give a shorter or empty
 * result. Slices are new objects; insertion and deletion change the sequence in place.
 */
#include "ByteString.h"
#include "LxException.h"

char CByteString::GetAt(int i) const
{
    if (i < 0 || i >= GetLength())
        throw CInvalidArgException(L"Byte string index out of range.");
    return m_s[(size_t)i];
}

void CByteString::SetAt(int i, char ch)
{
    if (i < 0 || i >= GetLength())
        throw CInvalidArgException(L"Byte string index out of range.");
    m_s[(size_t)i] = ch;
}

void CByteString::Insert(int index, const CByteString& b)
{
    if (index < 0) index = 0;
    if (index > GetLength()) index = GetLength();
    m_s.insert((size_t)index, b.m_s);
}

void CByteString::Delete(int index, int count)
{
    // A negative index moves to 0 without shortening the count: Delete(-2, 3) on "abcdef" leaves
    // "def".
    if (index < 0) index = 0;
    if (count > 0 && index < GetLength()) {
        if (count > GetLength() - index) count = GetLength() - index;
        m_s.erase((size_t)index, (size_t)count);
    }
}

int CByteString::Find(char ch, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t p = m_s.find(ch, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CByteString::Find(const CByteString& sub, int start) const
{
    if (start < 0) start = 0;
    // A start equal to the length is let through, unlike in the single-byte search, because an
    // empty sub is found there.
    if (start > GetLength()) return -1;
    size_t p = m_s.find(sub.m_s, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CByteString::ReverseFind(char ch) const
{
    size_t p = m_s.rfind(ch);
    return p == std::string::npos ? -1 : (int)p;
}

CByteString CByteString::Mid(int first) const
{
    // A negative first counts as 0 here too, so Mid(-2) on 5 bytes asks for 5 bytes, not 7.
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CByteString CByteString::Mid(int first, int count) const
{
    if (first < 0) first = 0;
    if (count <= 0 || first >= GetLength()) return CByteString();
    // Comparing with the bytes that remain avoids adding first and count, which could overflow for
    // a huge count.
    if (count > GetLength() - first) count = GetLength() - first;
    return CByteString(m_s.substr((size_t)first, (size_t)count));
}

CByteString CByteString::Left(int count) const
{
    if (count <= 0) return CByteString();
    if (count >= GetLength()) return *this;
    return CByteString(m_s.substr(0, (size_t)count));
}

CByteString CByteString::Right(int count) const
{
    if (count <= 0) return CByteString();
    if (count >= GetLength()) return *this;
    return CByteString(m_s.substr(m_s.size() - (size_t)count));
}
