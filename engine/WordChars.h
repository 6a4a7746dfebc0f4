// The whole-word rule of the run's literal scan, judged by whole characters: the
// character in front of an occurrence and the one after it are decoded in the file's
// encoding (ANSI by the configured code page, UTF-8 sequences, UTF-16 units) and must
// not be word characters (IsWordChar: a letter or digit of any script, or '_').
#pragma once

class CWordChars {
public:
    // For a TextEncoding; binary data is read like ANSI text. The ANSI table follows
    // the code page in force (g_CodePage) at this call.
    void Prepare(int encoding);

    // The character whose last byte is at[-1] is a word character. before is the
    // number of bytes that may be read in front of at (a character that would start
    // further back than that counts as no word character: it cannot be decoded).
    bool Before(const unsigned char* at, int before) const;
    // The character that starts at at is a word character; after is the number of
    // bytes that may be read from at.
    bool At(const unsigned char* at, int after) const;

private:
    bool Decoded(const unsigned char* lead, int length) const;
    int m_nEncoding = 1;
    // The code page the ANSI table was made for (-1: none yet): a run prepares it for
    // every file, and the table is made again only when the page changes.
    int m_nAnsiPage = -1;
    bool m_Ansi[256] = {};
};
