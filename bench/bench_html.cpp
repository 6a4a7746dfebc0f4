// Cost of the HTML-mode checks a run makes per hit (decoding the found text and
// comparing it) and of decoding a large entity-rich text at once.
#include "engine/HtmlMode.h"
#include <windows.h>
#include <cstdio>
#include <string>

// Each measurement prepares its strings before the clock starts and prints the elapsed time
// between two Seconds() readings. The per-hit check runs a million times on one short pair, while
// decoding and encoding each run once over a page of several million characters. The decoded page
// is then the input of the encoder, so the decoding step has to come first.
static double Seconds()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)f.QuadPart;
}

int main()
{
    const CString found(L"caf&eacute; &lt;b&gt; f(x) &amp; &233;");
    const CString search(L"CAF\x00e9 <B> F(X) & \x00e9");
    const int hits = 1000000;
    int matched = 0;
    double t0 = Seconds();
    for (int i = 0; i < hits; ++i)
        matched += HtmlFoundTextMatches(found, search, false) ? 1 : 0;
    double t1 = Seconds();
    std::printf("HtmlFoundTextMatches: %d hits, %.0f ns per hit (%d matched)\n", hits,
                (t1 - t0) * 1e9 / hits, matched);

    std::wstring page;
    while (page.size() < 8u * 1024 * 1024)
        page += L"<p>Caf&eacute; &amp; cr&232;me &lt;br&gt; &nbsp; text without entities; a & b</p>\r\n";
    CString text(page);
    t0 = Seconds();
    DecodeHtmlEntities(text);
    t1 = Seconds();
    // The rate is based on the input size: page still holds the undecoded text, because only the
    // copy in text was decoded. It has at least 8,388,608 units of two bytes, hence about 16 MB.
    std::printf("DecodeHtmlEntities: %.1f MB of UTF-16 in %.1f ms (%.0f MB/s)\n",
                page.size() * 2 / 1048576.0, (t1 - t0) * 1e3,
                page.size() * 2 / 1048576.0 / (t1 - t0));

    // Copied before the clock is read, so the copy is not part of the encoding time.
    CString again(text);
    t0 = Seconds();
    int encoded = EncodeHtmlEntities(again);
    t1 = Seconds();
    std::printf("EncodeHtmlEntities: %d characters in %.1f ms\n", encoded, (t1 - t0) * 1e3);
    return 0;
}
