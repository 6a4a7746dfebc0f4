// Throughput of Inflate over members made by the fixture encoder (dynamic and fixed
// blocks over repetitive text, dynamic blocks over random bytes, stored blocks), decoded
// from an archive file through the member input: once without writing (the stop flag set,
// so the figure is the decoder and the CRC-32) and once written to a file.
//
// With arguments "<raw deflate file> [<crc32 hex>]" it decodes that file instead and
// prints the CRC-32 and size of the result, to compare against another encoder's data.
#include "files/Crc32.h"
#include "files/FilesGlobals.h"
#include "files/ZipDecode.h"
#include "tests/files/DeflateWriter.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ZipFixture;

// Runs deflate data through the archive input and reports speed together with a check of the
// result. In the default mode main generates four data sets, compresses each to a temporary file
// and has DecodeFile decode it, three times without output and once into a file. DecodeFile
// connects the decoder to its input through globals (archive name, input buffer, stop flag), so
// calls must not overlap. A row counts as good only if both statuses are zero and both CRCs equal
// the one taken from the original data.
static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

static std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

static bool WriteWhole(const std::string& path, const std::string& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    size_t n = fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    return n == data.size();
}

// One input buffer serves every DecodeFile call, so its allocation stays outside the timings.
static std::vector<unsigned char> s_in(ARCHIVE_INPUT_ALLOC);

// Decodes the archive file's whole contents as one member; the status, output CRC-32 and
// seconds taken.
static int DecodeFile(std::string& archivePath, uint32_t size, FILE* out, uint32_t* crc, double* seconds)
{
    std::wstring wide(archivePath.begin(), archivePath.end());  // the bench's paths are ASCII
    // The global keeps a bare pointer into wide, a local string, so the name is valid only until
    // this function returns. The next call sets it again before opening the input.
    g_pArchiveName = wide.c_str();
    g_pInBuffer = s_in.data();
    // On failure the function returns -1 before writing to crc or seconds, which keep whatever the
    // caller had in them.
    if (OpenArchiveInput() != 0)
        return -1;
    SeekArchive(0);
    double t0 = Seconds();
    // The file is a bare deflate stream with no archive headers, so decoding begins at offset 0
    // and the file size serves as the member's size. This setup is inside the timed span.
    BeginMemberDecoding(out, (int32_t)size);
    int status = Inflate();
    *seconds = Seconds() - t0;
    *crc = g_nMemberCrc;
    RestoreInput();
    CloseArchiveInput();
    return status;
}

static std::string Repetitive(size_t n)
{
    static const char* const words[] = {"search ", "replace ", "files ", "in ", "folders ", "with ", "masks ",
                                        "and ", "patterns ", "\r\n", "Lexarion ", "archive ", "member "};
    std::string s;
    // A fixed seed makes the text identical in every run, so figures from different builds can be
    // compared.
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        unsigned pick = (x >> 16) % 16;
        // Picks 0 to 12 add a word from the table, and 13 to 15 repeat earlier text, or add one
        // letter while the text is still at most 1000 bytes. That limit keeps size - 300 positive
        // for the modulus. A repeat starts at least 301 bytes before the end and takes 20 to 219
        // bytes, so it is never cut short.
        if (pick < 13)
            s += words[pick];
        else if (s.size() > 1000)
            s += s.substr((x >> 3) % (s.size() - 300), 20 + (x >> 8) % 200);
        else
            s += (char)('a' + (x >> 24) % 26);
    }
    // The last word or repeat may overshoot n, so the text is cut to the exact size.
    s.resize(n);
    return s;
}

static std::string Random(size_t n)
{
    std::string s(n, '\0');
    // The xorshift steps below need a nonzero start: a zero state would stay zero and fill the
    // data with zero bytes.
    uint32_t x = 0x9E3779B9u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = (char)(x >> 24);
    }
    return s;
}

int main(int argc, char** argv)
{
    g_bStopExtraction = 0;
    if (argc >= 2) {
        std::string path = argv[1];
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            printf("cannot open %s\n", argv[1]);
            return 1;
        }
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        fclose(f);
        std::string outPath = TempPath("bench_inflate_out.bin");
        FILE* out = fopen(outPath.c_str(), "wb");
        uint32_t crc = 0;
        double sec = 0;
        int status = DecodeFile(path, (uint32_t)size, out, &crc, &sec);
        // The position after decoding is the output size. It has to be read before the file is
        // closed.
        long outSize = ftell(out);
        fclose(out);
        DeleteFileA(outPath.c_str());
        printf("status %d  crc %08x  output %ld bytes  %.1f ms\n", status, (unsigned)crc, outSize, sec * 1000);
        // With an expected CRC the exit code is 0 for a match and 2 for a bad status or a
        // different CRC. Without one, the decoder's status itself is the exit code.
        if (argc >= 3)
            return (status == 0 && crc == (uint32_t)strtoul(argv[2], nullptr, 16)) ? 0 : 2;
        return status;
    }

    struct Set {
        const char* name;
        std::string data;
        BlockKind kind;
    };
    const size_t mb = 1024 * 1024;
    std::vector<Set> sets;
    sets.push_back({"text, dynamic blocks", Repetitive(32 * mb), BLOCK_DYNAMIC});
    sets.push_back({"text, fixed blocks", Repetitive(16 * mb), BLOCK_FIXED});
    sets.push_back({"random, dynamic blocks", Random(16 * mb), BLOCK_DYNAMIC});
    sets.push_back({"random, stored blocks", Random(32 * mb), BLOCK_STORED});

    printf("%-24s %9s %9s %12s %12s\n", "member", "MB out", "ratio", "MB/s decode", "MB/s written");
    for (Set& s : sets) {
        std::string stream = Deflate(s.data, s.kind);
        std::string path = TempPath("bench_inflate.zip");
        if (!WriteWhole(path, stream)) {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        uint32_t expect = Crc32Update(0, s.data.data(), s.data.size());
        // Starts far above any real time, so the first round replaces it. The fastest of three
        // rounds is kept to reduce noise from other activity on the machine.
        double best = 1e9;
        uint32_t crc = 0;
        int status = 0;
        for (int round = 0; round < 3; ++round) {
            double sec;
            g_bStopExtraction = 1;
            status = DecodeFile(path, (uint32_t)stream.size(), nullptr, &crc, &sec);
            // Cleared right after each unwritten round, because the decode into a file further
            // down needs the flag off.
            g_bStopExtraction = 0;
            if (sec < best)
                best = sec;
        }
        std::string outPath = TempPath("bench_inflate_out.bin");
        FILE* out = fopen(outPath.c_str(), "wb");
        double written = 0;
        uint32_t crc2 = 0;
        int status2 = DecodeFile(path, (uint32_t)stream.size(), out, &crc2, &written);
        fclose(out);
        DeleteFileA(outPath.c_str());
        DeleteFileA(path.c_str());
        double mbOut = (double)s.data.size() / mb;
        // The ratio is compressed size over original size, so smaller means better compression: 8
        // MB from 32 MB prints 0.250.
        printf("%-24s %9.1f %9.3f %12.1f %12.1f%s\n", s.name, mbOut, (double)stream.size() / s.data.size(),
               mbOut / best, mbOut / written,
               (status || status2 || crc != expect || crc2 != expect) ? "  DECODE MISMATCH" : "");
    }
    return 0;
}
