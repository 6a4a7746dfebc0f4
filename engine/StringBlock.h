// CStringBlock: a long list of wide strings (file paths) kept one after another,
// NUL-separated, in a single moveable global memory block that grows in large steps.
#pragma once
#include "framework/LxString.h"
#include "framework/LxException.h"
#include <cstdint>

class CStringBlock {
public:
    // The unit in which the block grows (by half its size at least): a list of a hundred
    // thousand paths then costs a dozen allocations, not one per path.
    static const int64_t kGrowStep = 32000;

    CStringBlock() = default;
    ~CStringBlock();
    CStringBlock(const CStringBlock&) = delete;
    CStringBlock& operator=(const CStringBlock&) = delete;
    // Takes the source's block, capacity and entry count, ready for reading from the first
    // entry; the source is left without memory.
    CStringBlock& operator=(CStringBlock&& source) noexcept;

    // Frees the memory; every member becomes 0.
    void Clear();
    // Appends the text as one entry (an empty text adds none) and returns the stored entry's
    // address, valid until the block next grows. When the block cannot grow it raises
    // CMemoryException and the list stays exactly as it was.
    const wchar_t* Append(const wchar_t* text);
    // Appends the two texts joined as one entry; as Append.
    const wchar_t* AppendJoined(const wchar_t* first, const wchar_t* second);
    // Index of the first entry equal to the text (exact code units); -1 when none.
    int64_t Find(const wchar_t* text) const;
    // Copies the entry at the read cursor into out and moves the cursor past it; an empty
    // text at the end of the list or without memory.
    void GetNext(CString& out);

    // Tests only: a request for more bytes than this fails as if the system had refused it
    // (0: no limit). Returns the previous limit.
    static size_t SetAllocationLimitForTesting(size_t bytes);

    // The block's memory (locked for as long as it exists), or null.
    wchar_t* m_pData = nullptr;
    // Append point, and the read cursor of GetNext once its user has set it back to 0.
    int64_t m_nPos = 0;
    // Size of the block in characters.
    int64_t m_nCapacity = 0;
    // Offset of the last appended entry.
    int64_t m_nLastStart = 0;
    int64_t m_nEntries = 0;

private:
    const wchar_t* AppendParts(const wchar_t* first, size_t firstLength, const wchar_t* second,
                               size_t secondLength);
    // Makes room for needed characters; raises CMemoryException with the block untouched.
    void Reserve(int64_t needed);

    void* m_hBlock = nullptr;  // HGLOBAL of m_pData
};
