// Method 1 of ZIP: shrinking, a dynamic LZW code with partial clearing (PKWARE APPNOTE).
//
// Codes start 9 bits wide and are read least significant bit first. Codes 0-255 stand for
// single bytes; each further code read defines the next free code as the previous code's
// string followed by the first byte of the current one. Code 256 is an escape: followed by
// 1 the code width grows by one bit (at most 13), followed by 2 every code that is no
// other code's prefix is freed (a partial clear). A code that is not defined yet is the
// one being defined by this very step: the previous string plus its own first byte.
//
// The code tables lie over the decoder's work area; the output goes through a 65536-byte
// buffer. Damaged data can make a string's chain of codes run into a free code or loop;
// a chain is never followed further than the string stack holds, and decoding ends at
// such a fault (the CRC-32 comparison then finds the member damaged). A code width above
// 13 bits, which no encoder writes, ends decoding the same way. Decoding otherwise ends
// only at the end of the member's data.
#include "files/ZipDecode.h"
#include <cstring>

namespace {

const int kCodes = 8192;       // codes are at most 13 bits
const int kMaxCodeSize = 13;
const int32_t kRoot = 256;     // parent of the single-byte codes
const int32_t kFree = 8192;    // parent of a code that is not defined
const int32_t kHasChild = 0x4000;

class CUnshrinker {
public:
    CUnshrinker()
        : m_parent(reinterpret_cast<int32_t*>(g_DecodeWorkArea)),
          m_value(g_DecodeWorkArea + kCodes * sizeof(int32_t)),
          m_stack(m_value + kCodes),
          m_out(g_pOutBuffer)
    {
    }

    void Run()
    {
        Decode();
        Flush();
    }

private:
    void Decode();
    // A code of the current width; false at the end of the data (the flag is then set).
    bool ReadCode(uint32_t& code)
    {
        if (g_nBitCount < m_codeSize) {
            bool got = false;
            while (g_nBitCount <= 24) {
                int c = NextMemberByte();
                if (c < 0)
                    break;
                g_nBitBuffer |= (uint32_t)c << g_nBitCount;
                g_nBitCount += 8;
                got = true;
            }
            // A code cut off by the end of the data is no code either.
            if (!got || g_nBitCount < m_codeSize) {
                g_bEndOfData = 1;
                return false;
            }
        }
        code = g_nBitBuffer & ((1u << m_codeSize) - 1);
        g_nBitBuffer >>= m_codeSize;
        g_nBitCount -= m_codeSize;
        return true;
    }
    void Flush()
    {
        if (m_outPos) {
            int status = FlushOutput(m_out, m_outPos);
            if (status)
                fprintf(stderr, "unshrink:  flush() error (%d)\n", status);
        }
        m_outPos = 0;
    }
    void Put(const unsigned char* data, uint32_t length)
    {
        while (length) {
            uint32_t n = UNSHRINK_OUTPUT_SIZE - m_outPos;
            if (n > length)
                n = length;
            memcpy(m_out + m_outPos, data, n);
            m_outPos += n;
            data += n;
            length -= n;
            if (m_outPos == UNSHRINK_OUTPUT_SIZE)
                Flush();
        }
    }
    // Puts the string of the code on the stack so that it ends at `end`; the index of its
    // first byte, or -1 when the chain is broken or longer than the stack.
    int PushString(int32_t code, int end)
    {
        int pos = end;
        while (code > kRoot) {
            if (code >= kFree || pos == 0)
                return -1;
            m_stack[--pos] = m_value[code];
            code = m_parent[code];
        }
        if (code == kRoot || pos == 0)
            return -1;
        m_stack[--pos] = (unsigned char)code;
        return pos;
    }
    void PartialClear();

    int32_t* m_parent;
    unsigned char* m_value;
    unsigned char* m_stack;
    unsigned char* m_out;
    uint32_t m_outPos = 0;
    uint32_t m_codeSize = 9;
    int32_t m_lastCode = kRoot;
    bool m_full = false;  // no free code above the last assigned one
};

void CUnshrinker::PartialClear()
{
    // Codes that are some code's prefix stay; the leaves are freed.
    for (int c = kRoot + 1; c < kCodes; ++c) {
        int32_t p = m_parent[c] & ~kHasChild;
        if (p > kRoot && p < kFree)
            m_parent[p] |= kHasChild;
    }
    for (int c = kRoot + 1; c < kCodes; ++c) {
        if (m_parent[c] & kHasChild)
            m_parent[c] &= ~kHasChild;
        else
            m_parent[c] = kFree;
    }
    m_lastCode = kRoot;
    m_full = false;
}

void CUnshrinker::Decode()
{
    for (int c = 0; c < kRoot; ++c) {
        m_parent[c] = kRoot;
        m_value[c] = (unsigned char)c;
    }
    m_parent[kRoot] = kRoot;  // the escape is never assigned
    m_value[kRoot] = 0;
    for (int c = kRoot + 1; c < kCodes; ++c) {
        m_parent[c] = kFree;
        m_value[c] = 0;
    }

    uint32_t code;
    if (!ReadCode(code))
        return;
    // A stream starts with a plain byte; anything else is damage.
    if (code >= (uint32_t)kRoot)
        return;
    unsigned char first = (unsigned char)code;
    Put(&first, 1);
    int32_t previous = (int32_t)code;

    for (;;) {
        // More bytes than the member declares end it: the output is bounded, whatever
        // the data say.
        if (g_nWriteFailure == WRITE_BEYOND_SIZE || !ReadCode(code))
            break;
        if (code == (uint32_t)kRoot) {
            uint32_t what;
            if (!ReadCode(what))
                break;
            if (what == 1) {
                if (m_codeSize == kMaxCodeSize)
                    break;
                ++m_codeSize;
            } else if (what == 2) {
                PartialClear();
            }
            continue;
        }
        int start;
        if (m_parent[code] == kFree) {
            // The code being defined now: the previous string and its own first byte.
            start = PushString(previous, kCodes - 1);
            if (start < 0)
                break;
            m_stack[kCodes - 1] = m_stack[start];
        } else {
            start = PushString((int32_t)code, kCodes);
            if (start < 0)
                break;
        }
        Put(m_stack + start, (uint32_t)(kCodes - start));

        if (!m_full) {
            int32_t n = m_lastCode + 1;
            while (n < kCodes && m_parent[n] != kFree)
                ++n;
            if (n < kCodes) {
                m_parent[n] = previous;
                m_value[n] = m_stack[start];
                m_lastCode = n;
            } else {
                m_full = true;
            }
        }
        previous = (int32_t)code;
    }
}

}  // namespace

int Unshrink()
{
    if (!g_pOutBuffer)
        return 0;
    CUnshrinker unshrinker;
    unshrinker.Run();
    return 0;
}
