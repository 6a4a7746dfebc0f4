// Builds ZIP archives byte by byte for the archive tests: stored members, members
// deflated by a small fixed-code encoder, and every header field open to change so
// that a test can make the malformed archive it needs.
#pragma once
#include "files/Crc32.h"
#include <cstdint>
#include <string>
#include <vector>

namespace ZipTest {

inline void Put16(std::string& s, uint32_t v)
{
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline void Set32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = (char)((v >> (8 * i)) & 0xFF);
}
inline void Set16(std::string& s, size_t at, uint32_t v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)((v >> 8) & 0xFF);
}

inline uint32_t Crc(const std::string& data)
{
    return Crc32Update(0, data.data(), data.size());
}

// Raw deflate of the data as one final block of fixed codes, literals only: enough for
// the reader's tests, which need real deflated members, not small ones.
inline std::string DeflateFixed(const std::string& data)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t value, int n) {  // value's bits, least significant first
        bits |= value << count;
        count += n;
        while (count >= 8) {
            out += (char)(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    auto putCode = [&](uint32_t code, int n) {  // a Huffman code, most significant bit first
        for (int i = n - 1; i >= 0; --i) put((code >> i) & 1, 1);
    };
    put(1, 1);  // last block
    put(1, 2);  // fixed codes
    for (unsigned char c : data) {
        if (c < 144) putCode(0x30 + c, 8);
        else putCode(0x190 + (c - 144), 9);
    }
    putCode(0, 7);  // end of block
    if (count) out += (char)(bits & 0xFF);
    return out;
}

// The Unix extra block 0x5855: access and modification time.
inline std::string UnixExtra(uint32_t atime, uint32_t mtime)
{
    std::string s;
    Put16(s, 0x5855);
    Put16(s, 8);
    Put32(s, atime);
    Put32(s, mtime);
    return s;
}

struct Member {
    std::string name;
    std::string data;             // the uncompressed content
    uint16_t method = 0;          // 0 stored, 8 deflated (by DeflateFixed); others: data as given
    uint16_t flags = 0;
    uint16_t versionNeeded = 20;
    uint16_t versionMadeBy = 20;  // host 0 (MS-DOS)
    uint16_t dosTime = 0x6000;    // 12:00:00
    uint16_t dosDate = 0x5821;    // 2024-01-01
    uint32_t externalAttributes = 0x20;
    std::string localExtra, centralExtra;
    std::string comment;
    bool descriptor = false;      // flag bit 3: CRC and sizes after the data
    bool zeroLocalSizes = false;  // with a descriptor: 0 in the local header's sizes and CRC
    // Overrides of what the writer would compute; -1 keeps the computed value.
    int64_t crc = -1, compressedSize = -1, uncompressedSize = -1, localOffset = -1;
    std::string rawData;          // when not empty, written as the compressed data as is
    std::string localName;        // when not empty, the local header's name instead of the name

    Member() = default;
    Member(std::string n, std::string d, uint16_t m = 0) : name(std::move(n)), data(std::move(d)), method(m) {}
};

struct Archive {
    std::vector<Member> members;
    std::string prefix;           // bytes in front (a self-extractor's program)
    std::string comment;
    bool prefixInOffsets = true;  // false: offsets count from the first local header
    int64_t entriesOverride = -1, centralSizeOverride = -1, centralOffsetOverride = -1;

    // Positions known after Build().
    std::vector<size_t> localOffsets;
    size_t centralOffset = 0, endOffset = 0;

    std::string Build()
    {
        std::string out = prefix;
        size_t base = prefixInOffsets ? 0 : prefix.size();
        std::vector<std::string> packed;
        localOffsets.clear();
        for (Member& m : members) {
            std::string body = m.rawData.empty() ? (m.method == 8 ? DeflateFixed(m.data) : m.data) : m.rawData;
            packed.push_back(body);
            uint32_t crc = m.crc >= 0 ? (uint32_t)m.crc : Crc(m.data);
            uint32_t csize = m.compressedSize >= 0 ? (uint32_t)m.compressedSize : (uint32_t)body.size();
            uint32_t usize = m.uncompressedSize >= 0 ? (uint32_t)m.uncompressedSize : (uint32_t)m.data.size();
            uint16_t flags = (uint16_t)(m.flags | (m.descriptor ? 8 : 0));
            localOffsets.push_back(out.size());
            Put32(out, 0x04034B50);
            Put16(out, m.versionNeeded);
            Put16(out, flags);
            Put16(out, m.method);
            Put16(out, m.dosTime);
            Put16(out, m.dosDate);
            bool zero = m.descriptor && m.zeroLocalSizes;
            Put32(out, zero ? 0 : crc);
            Put32(out, zero ? 0 : csize);
            Put32(out, zero ? 0 : usize);
            const std::string& localName = m.localName.empty() ? m.name : m.localName;
            Put16(out, (uint32_t)localName.size());
            Put16(out, (uint32_t)m.localExtra.size());
            out += localName;
            out += m.localExtra;
            out += body;
            if (m.descriptor) {
                Put32(out, 0x08074B50);
                Put32(out, crc);
                Put32(out, csize);
                Put32(out, usize);
            }
        }
        centralOffset = out.size();
        for (size_t i = 0; i < members.size(); ++i) {
            Member& m = members[i];
            uint32_t crc = m.crc >= 0 ? (uint32_t)m.crc : Crc(m.data);
            uint32_t csize = m.compressedSize >= 0 ? (uint32_t)m.compressedSize : (uint32_t)packed[i].size();
            uint32_t usize = m.uncompressedSize >= 0 ? (uint32_t)m.uncompressedSize : (uint32_t)m.data.size();
            Put32(out, 0x02014B50);
            Put16(out, m.versionMadeBy);
            Put16(out, m.versionNeeded);
            Put16(out, (uint16_t)(m.flags | (m.descriptor ? 8 : 0)));
            Put16(out, m.method);
            Put16(out, m.dosTime);
            Put16(out, m.dosDate);
            Put32(out, crc);
            Put32(out, csize);
            Put32(out, usize);
            Put16(out, (uint32_t)m.name.size());
            Put16(out, (uint32_t)m.centralExtra.size());
            Put16(out, (uint32_t)m.comment.size());
            Put16(out, 0);
            Put16(out, 0);
            Put32(out, m.externalAttributes);
            Put32(out, m.localOffset >= 0 ? (uint32_t)m.localOffset : (uint32_t)(localOffsets[i] - base));
            out += m.name;
            out += m.centralExtra;
            out += m.comment;
        }
        endOffset = out.size();
        uint32_t entries = entriesOverride >= 0 ? (uint32_t)entriesOverride : (uint32_t)members.size();
        Put32(out, 0x06054B50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, entries);
        Put16(out, entries);
        Put32(out, centralSizeOverride >= 0 ? (uint32_t)centralSizeOverride : (uint32_t)(endOffset - centralOffset));
        Put32(out, centralOffsetOverride >= 0 ? (uint32_t)centralOffsetOverride : (uint32_t)(centralOffset - base));
        Put16(out, (uint32_t)comment.size());
        out += comment;
        return out;
    }
};

}  // namespace ZipTest
