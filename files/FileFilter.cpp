// The exclude filter of the options record: a file that the masks took may still be
// refused by its last-write time, its size or its attributes.
#include "engine/SearchOptions.h"
#include <cstdint>

namespace {

inline int64_t AsInt64(const FILETIME& ft)
{
    return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime);
}

// Normal: outside [min, max] is refused. Reversed: inside (min, max) is refused, or below
// max when only max is set; a value exactly on a bound is kept either way.
inline bool OutsideRange(int64_t v, int64_t min, int64_t max, bool reversed)
{
    if (!reversed) return (min != 0 && v < min) || (max != 0 && v > max);
    if (min != 0) return v > min && (max == 0 || v < max);
    return max != 0 && v < max;
}

const uint32_t kFilterAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                   FILE_ATTRIBUTE_ARCHIVE;  // 0x37

}  // namespace

int CFileFilterRecord::IsFileExcluded(const WIN32_FIND_DATAW& data) const
{
    bool reversed = m_nFilterMode != 0;
    int64_t t = AsInt64(data.ftLastWriteTime);
    if (OutsideRange(t, AsInt64(m_ftMinDate), AsInt64(m_ftMaxDate), reversed)) return 1;
    int64_t s = (int64_t)(((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow);
    if (OutsideRange(s, m_nMinSize, m_nMaxSize, reversed)) return 1;

    if ((m_nAttrIgnore & kFilterAttributes) == kFilterAttributes) return 0;
    uint32_t v = data.dwFileAttributes & kFilterAttributes & ~m_nAttrIgnore;
    switch (m_nFilterMode) {
    case 1: return v != m_nAttrValue ? 1 : 0;
    case 2: return (v & m_nAttrValue) != 0 ? 1 : 0;
    case 3: return (v & m_nAttrValue) == 0 ? 1 : 0;
    default: return v == m_nAttrValue ? 1 : 0;
    }
}
