// Test bytes laid flush against pages that may not be read, so that a read one byte
// past either end of the data is an access violation rather than a silent pass.
#pragma once
#include <windows.h>
#include <cstring>
#include <string>

class GuardedBytes {
public:
    enum Placement { AtEnd, AtStart };
    GuardedBytes(const std::string& bytes, Placement where = AtEnd)
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        m_page = si.dwPageSize;
        m_base = (unsigned char*)VirtualAlloc(nullptr, 3 * m_page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(m_base, m_page, PAGE_NOACCESS, &old);
        VirtualProtect(m_base + 2 * m_page, m_page, PAGE_NOACCESS, &old);
        unsigned char* usable = m_base + m_page;
        m_data = where == AtEnd ? usable + m_page - bytes.size() : usable;
        memcpy(m_data, bytes.data(), bytes.size());
        m_size = (int)bytes.size();
    }
    ~GuardedBytes() { VirtualFree(m_base, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const unsigned char* Data() const { return m_data; }
    const unsigned char* Last() const { return m_data + m_size - 1; }
    int Size() const { return m_size; }

private:
    unsigned char* m_base = nullptr;
    unsigned char* m_data = nullptr;
    DWORD m_page = 0;
    int m_size = 0;
};
