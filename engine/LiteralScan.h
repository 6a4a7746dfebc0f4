// The literal scan of a run's buffer: the places where an item's search bytes occur, by
// the run's comparison (exact bytes, or the case rules of MatchCharNoCase for the file's
// encoding). Candidates come from the searcher's own skip scanner (CScanSkip, probes of
// the rarest bytes sixteen at a time); only there does the comparison run. What is made
// for an encoding is kept, so files of different encodings in one run do not make it
// again and again.
#pragma once
#include "engine/ScanSkip.h"
#include "framework/ByteString.h"

class CLiteralScan {
public:
    // For the narrowed search bytes in the file's TextEncoding; with matchCase false the
    // comparison ignores case. The item's bytes are copied; asked again with the same
    // values for an encoding, it only takes what it made then.
    void Prepare(const CByteString& search, bool matchCase, int encoding);

    // The first place in [from, lastStart] (byte offsets in data, whose n bytes may be
    // read) where the search bytes compare equal; lastStart + 1 when there is none.
    // In UTF-16 text only even places count.
    int Find(const unsigned char* data, int from, int lastStart, int n) const;
    // The search bytes compare equal at data + at (n bytes readable from data).
    bool MatchesAt(const unsigned char* data, int at, int n) const;
    int Length() const { return m_pUse ? m_pUse->search.GetLength() : 0; }

private:
    struct Slot {
        bool ready = false;
        bool matchCase = true;
        CByteString search;
        CByteString upper;    // upper-cased by the encoding's rules (the search bytes when exact)
        CScanSkip skip;
    };
    // One for each TextEncoding (binary, ANSI, UTF-8, UTF-16).
    Slot m_Slots[4];
    const Slot* m_pUse = nullptr;
    int m_nEncoding = 1;
};
