// Growable arrays in the manner the program's records use them: indexed by int,
// with checked access (an index outside the array raises CInvalidArgException)
// and SetAtGrow/InsertAt that extend the array.
#pragma once
#include "LxString.h"
#include "LxException.h"
#include <vector>
#include <cstdint>

// The elements live in one std::vector, so a call that grows, shrinks or erases can move them: a
// reference, iterator or GetData() pointer taken earlier must not be used afterwards. Index access
// passes through Check; GetData() and the iterators do not.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    int GetSize() const { return (int)m_v.size(); }
    int GetCount() const { return (int)m_v.size(); }
    // -1 for an empty array, so a loop running up to and including it does no pass.
    int GetUpperBound() const { return (int)m_v.size() - 1; }
    bool IsEmpty() const { return m_v.empty(); }
    // A negative size empties the array; added elements are value-initialised, so numbers are 0
    // and pointers null.
    void SetSize(int n) { m_v.resize(n > 0 ? (size_t)n : 0); }
    void RemoveAll() { m_v.clear(); }
    void FreeExtra() { m_v.shrink_to_fit(); }

    const TYPE& GetAt(int i) const { Check(i); return m_v[(size_t)i]; }
    TYPE& GetAt(int i) { Check(i); return m_v[(size_t)i]; }
    TYPE& ElementAt(int i) { Check(i); return m_v[(size_t)i]; }
    void SetAt(int i, ARG_TYPE v) { Check(i); m_v[(size_t)i] = v; }
    const TYPE& operator[](int i) const { return GetAt(i); }
    TYPE& operator[](int i) { return GetAt(i); }
    TYPE* GetData() { return m_v.data(); }
    const TYPE* GetData() const { return m_v.data(); }

    int Add(ARG_TYPE v) { m_v.push_back(v); return (int)m_v.size() - 1; }
    // Returns the index of the first appended element: 3 when the array held three.
    int Append(const CArray& other) { int at = GetSize(); m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end()); return at; }
    void Copy(const CArray& other) { if (this != &other) m_v = other.m_v; }
    void SetAtGrow(int i, ARG_TYPE v)
    {
        if (i < 0) throw CInvalidArgException(L"Array index out of range.");
        // With two elements and i = 5 the array grows to six, and elements 2 to 4 are left at
        // their default value.
        if ((size_t)i >= m_v.size()) m_v.resize((size_t)i + 1);
        m_v[(size_t)i] = v;
    }
    void InsertAt(int i, ARG_TYPE v, int count = 1)
    {
        if (i < 0) throw CInvalidArgException(L"Array index out of range.");
        // Only an index beyond the end pads: with two elements and i = 5 the array grows to five,
        // then the insertion makes it six. An index equal to the size is a plain append.
        if ((size_t)i > m_v.size()) m_v.resize((size_t)i);
        m_v.insert(m_v.begin() + i, count > 0 ? (size_t)count : 0, v);
    }
    void RemoveAt(int i, int count = 1)
    {
        if (count <= 0) return;
        // The sum is taken in size_t, where two positive ints cannot overflow. With five elements,
        // i = 3 and count = 2 passes, while count = 3 gives 6 and throws before anything is
        // erased.
        if (i < 0 || (size_t)i + (size_t)count > m_v.size())
            throw CInvalidArgException(L"Array index out of range.");
        m_v.erase(m_v.begin() + i, m_v.begin() + i + count);
    }

    typename std::vector<TYPE>::iterator begin() { return m_v.begin(); }
    typename std::vector<TYPE>::iterator end() { return m_v.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return m_v.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return m_v.end(); }

private:
    void Check(int i) const
    {
        if (i < 0 || (size_t)i >= m_v.size())
            throw CInvalidArgException(L"Array index out of range.");
    }
    std::vector<TYPE> m_v;
};

typedef CArray<CString, const CString&> CStringArray;
typedef CArray<void*, void*> CPtrArray;
typedef CArray<uint32_t, uint32_t> CDWordArray;
typedef CArray<unsigned int, unsigned int> CUIntArray;
typedef CArray<unsigned char, unsigned char> CByteArray;
