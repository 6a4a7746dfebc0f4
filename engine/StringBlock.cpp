#include "StringBlock.h"
#include <windows.h>
#include <cstring>
#include <cwchar>

static size_t s_allocationLimit = 0;

size_t CStringBlock::SetAllocationLimitForTesting(size_t bytes)
{
    size_t previous = s_allocationLimit;
    s_allocationLimit = bytes;
    return previous;
}

CStringBlock::~CStringBlock()
{
    Clear();
}

void CStringBlock::Clear()
{
    if (m_hBlock) {
        GlobalUnlock((HGLOBAL)m_hBlock);
        GlobalFree((HGLOBAL)m_hBlock);
    }
    m_hBlock = nullptr;
    m_pData = nullptr;
    m_nPos = m_nCapacity = m_nLastStart = m_nEntries = 0;
}

CStringBlock& CStringBlock::operator=(CStringBlock&& source) noexcept
{
    if (this == &source)
        return *this;
    Clear();
    m_hBlock = source.m_hBlock;
    m_pData = source.m_pData;
    m_nCapacity = source.m_nCapacity;
    m_nEntries = source.m_nEntries;
    m_nPos = 0;
    m_nLastStart = 0;
    source.m_hBlock = nullptr;
    source.m_pData = nullptr;
    source.m_nPos = source.m_nCapacity = source.m_nLastStart = source.m_nEntries = 0;
    return *this;
}

void CStringBlock::Reserve(int64_t needed)
{
    if (needed <= m_nCapacity)
        return;
    // The block grows by half its size at least (in whole steps), so that a list of many
    // thousand paths is moved a few times, not once for each step: every move copies the
    // whole block. Where that much memory is not to be had, what is needed is enough.
    const int64_t least = m_nCapacity + (needed - m_nCapacity + kGrowStep - 1) / kGrowStep * kGrowStep;
    const int64_t half = m_nCapacity + (m_nCapacity / 2 + kGrowStep - 1) / kGrowStep * kGrowStep;
    int64_t capacity = half > least ? half : least;
    if (s_allocationLimit && (size_t)capacity * sizeof(wchar_t) > s_allocationLimit) capacity = least;
    size_t bytes = (size_t)capacity * sizeof(wchar_t);
    if (s_allocationLimit && bytes > s_allocationLimit)
        LxThrowMemoryException();

    if (!m_hBlock) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (!h)
            LxThrowMemoryException();
        void* p = GlobalLock(h);
        if (!p) {
            GlobalFree(h);
            LxThrowMemoryException();
        }
        memset(p, 0, bytes);
        m_hBlock = h;
        m_pData = (wchar_t*)p;
        m_nCapacity = capacity;
        return;
    }

    // A locked block is never resized: unlock it first. When the resize fails the old block
    // is still valid and is locked again, so the list keeps every entry it had.
    HGLOBAL old = (HGLOBAL)m_hBlock;
    GlobalUnlock(old);
    HGLOBAL h = GlobalReAlloc(old, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!h && capacity > least) {
        capacity = least;
        bytes = (size_t)capacity * sizeof(wchar_t);
        h = GlobalReAlloc(old, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    }
    HGLOBAL keep = h ? h : old;
    void* p = GlobalLock(keep);
    if (!p) {
        // Cannot happen for a valid moveable block; give up the memory rather than keep a
        // dangling pointer.
        GlobalFree(keep);
        m_hBlock = nullptr;
        m_pData = nullptr;
        m_nPos = m_nCapacity = m_nLastStart = m_nEntries = 0;
        LxThrowMemoryException();
    }
    m_hBlock = keep;
    m_pData = (wchar_t*)p;
    if (!h)
        LxThrowMemoryException();
    // Readers rely on the tail being zero; do not leave that to the flag alone.
    memset(m_pData + m_nCapacity, 0, bytes - (size_t)m_nCapacity * sizeof(wchar_t));
    m_nCapacity = capacity;
}

const wchar_t* CStringBlock::AppendParts(const wchar_t* first, size_t firstLength,
                                         const wchar_t* second, size_t secondLength)
{
    int64_t length = (int64_t)(firstLength + secondLength);
    // The entry, its NUL and the list's final NUL.
    Reserve(m_nPos + length + 2);
    m_nLastStart = m_nPos;
    wchar_t* entry = m_pData + m_nPos;
    if (length == 0)
        return entry;
    if (firstLength)
        memcpy(entry, first, firstLength * sizeof(wchar_t));
    if (secondLength)
        memcpy(entry + firstLength, second, secondLength * sizeof(wchar_t));
    m_nPos += length;
    ++m_nEntries;
    m_pData[m_nPos] = 0;
    ++m_nPos;
    m_pData[m_nPos] = 0;
    return entry;
}

const wchar_t* CStringBlock::Append(const wchar_t* text)
{
    return AppendParts(text, text ? wcslen(text) : 0, nullptr, 0);
}

const wchar_t* CStringBlock::AppendJoined(const wchar_t* first, const wchar_t* second)
{
    return AppendParts(first, first ? wcslen(first) : 0, second, second ? wcslen(second) : 0);
}

int64_t CStringBlock::Find(const wchar_t* text) const
{
    if (!m_pData || !text)
        return -1;
    const wchar_t* p = m_pData;
    const wchar_t* end = m_pData + m_nCapacity;
    for (int64_t i = 0; i < m_nEntries && p < end; ++i) {
        size_t n = wcslen(p);
        if (wcscmp(p, text) == 0)
            return i;
        p += n + 1;
    }
    return -1;
}

void CStringBlock::GetNext(CString& out)
{
    out.Empty();
    // The cursor passes the final NUL once the last entry has been read; stop there.
    if (!m_pData || m_nPos < 0 || m_nPos >= m_nCapacity)
        return;
    const wchar_t* p = m_pData + m_nPos;
    size_t n = wcslen(p);
    out = CString(p, (int)n);
    m_nPos += (int64_t)n + 1;
}
