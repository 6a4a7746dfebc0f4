// Runs a member decoder the way the archive reader does: the member's compressed bytes lie
// in an archive file between other bytes, the input is limited to them, the output goes to
// a file, and the input is restored afterwards.
#pragma once
#include "files/FilesGlobals.h"
#include "files/ZipDecode.h"
#include "TestSupport.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace ZipFixture {

struct DecodeResult {
    int status = -1;
    std::string output;
    uint32_t crc = 0;
    int writeFailure = 0;
    // After RestoreInput: the archive position and the bytes that follow there.
    int32_t positionAfter = 0;
    std::string bytesAfter;
};

inline std::string Narrow(const CString& s)
{
    char buf[MAX_PATH * 2];
    int n = WideCharToMultiByte(CP_ACP, 0, s.GetString(), -1, buf, sizeof(buf), nullptr, nullptr);
    return n > 0 ? std::string(buf) : std::string();
}

class CMemberHarness {
public:
    CMemberHarness() : m_in(ARCHIVE_INPUT_ALLOC), m_out(UNSHRINK_OUTPUT_ALLOC) {}
    ~CMemberHarness()
    {
        CloseArchiveInput();
        g_pInBuffer = nullptr;
        g_pOutBuffer = nullptr;
        g_pArchiveName = nullptr;
        g_pOutputFile = nullptr;
    }

    // Decodes the member's bytes, which start leadIn bytes into the archive and are
    // followed by the trailer.
    DecodeResult Run(const std::string& member, const std::function<int()>& decoder, size_t leadIn = 100,
                     const std::string& trailer = std::string("PK\x01\x02 next header", 16))
    {
        std::string archive(leadIn, 'L');
        archive += member;
        archive += trailer;
        CString archivePath = m_folder.Write(L"archive.zip", archive);
        g_pArchiveName = archivePath.GetString();
        g_pInBuffer = m_in.data();
        g_pOutBuffer = m_out.data();

        DecodeResult r;
        if (OpenArchiveInput() != 0)
            return r;
        // The reader has just read the local header: its bytes are what was buffered.
        std::vector<char> header(leadIn);
        if (SeekArchive(0) != 0 || ReadArchiveBytes(header.data(), (int)leadIn) != (int)leadIn)
            return r;
        CString outPath = m_folder / L"member.out";
        FILE* out = _wfopen(outPath.GetString(), L"wb");
        if (!out)
            return r;
        BeginMemberDecoding(out, (int32_t)member.size(), m_outputLimit);
        r.status = decoder();
        r.crc = g_nMemberCrc;
        r.writeFailure = g_nWriteFailure;
        fclose(out);
        g_pOutputFile = nullptr;
        RestoreInput();
        r.positionAfter = ArchiveInputPosition();
        std::vector<char> after(trailer.size() + 64);
        int got = ReadArchiveBytes(after.data(), (int)after.size());
        r.bytesAfter.assign(after.data(), (size_t)(got > 0 ? got : 0));
        CloseArchiveInput();
        g_pArchiveName = nullptr;
        r.output = LxTest::ReadFile(outPath);
        return r;
    }

    // Decodes many members of one archive without writing them (the stop flag is set, so
    // every flush succeeds and only the CRC-32 is kept): for the large tables of damaged
    // inputs, where the file would only cost time.
    std::vector<DecodeResult> RunUnwritten(const std::vector<std::string>& members, const std::function<int()>& decoder)
    {
        std::string archive;
        std::vector<size_t> offsets;
        for (const std::string& m : members) {
            offsets.push_back(archive.size());
            archive += m;
        }
        archive += "PK\x01\x02";
        CString archivePath = m_folder.Write(L"many.zip", archive);
        g_pArchiveName = archivePath.GetString();
        g_pInBuffer = m_in.data();
        g_pOutBuffer = m_out.data();
        std::vector<DecodeResult> results(members.size());
        if (OpenArchiveInput() != 0)
            return results;
        g_bStopExtraction = 1;
        for (size_t i = 0; i < members.size(); ++i) {
            if (SeekArchive((int32_t)offsets[i]) != 0)
                continue;
            BeginMemberDecoding(nullptr, (int32_t)members[i].size());
            results[i].status = decoder();
            results[i].crc = g_nMemberCrc;
            RestoreInput();
        }
        g_bStopExtraction = 0;
        CloseArchiveInput();
        g_pArchiveName = nullptr;
        return results;
    }

    const LxTest::TempFolder& Folder() const { return m_folder; }
    // The member's declared uncompressed size for Run: no decoder may write more.
    uint32_t m_outputLimit = 0xFFFFFFFFu;

private:
    LxTest::TempFolder m_folder;
    std::vector<unsigned char> m_in;
    std::vector<unsigned char> m_out;
};

inline std::string PseudoRandomText(size_t n, uint32_t seed, unsigned alphabet = 256)
{
    std::string s(n, '\0');
    uint32_t x = seed ? seed : 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = (char)((x >> 8) % alphabet);
    }
    return s;
}

// Text with repeats near and far, so that matches of every length and distance occur.
inline std::string RepetitiveText(size_t n, uint32_t seed)
{
    static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog ",
                                        "\r\n", "Lexarion ", "0123456789", "zip ", "member ", "data "};
    std::string s;
    uint32_t x = seed ? seed : 7;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        unsigned pick = (x >> 16) % 20;
        if (pick < 14) {
            s += words[pick];
        } else if (pick < 17 && s.size() > 100) {
            size_t len = 3 + (x >> 8) % 200;
            size_t from = (x >> 4) % (s.size() - 1);
            s += s.substr(from, len);
        } else {
            s += (char)(x >> 24);
        }
    }
    s.resize(n);
    return s;
}

}  // namespace ZipFixture
