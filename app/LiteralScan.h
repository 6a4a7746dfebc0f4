// The literal scan of a run's buffer: the places where an item's search bytes occur, by
// the run's comparison (exact bytes, or the case rules of MatchCharNoCase for the file's
// encoding). Candidates come sixteen bytes at a time from probes of the first and the
// last byte, each against the few byte values that can compare equal there; only where
// both fit does the comparison run.
#pragma once
#include "framework/ByteString.h"

class CLiteralScan {
public:
    // For the narrowed search bytes in the file's TextEncoding; with matchCase false the
    // comparison ignores case. The item's bytes are copied.
    void Prepare(const CByteString& search, bool matchCase, int encoding);
    // Prepared for these values already.
    bool IsFor(const CByteString& search, bool matchCase, int encoding) const
    {
        return m_nEncoding == encoding && m_bMatchCase == matchCase && m_Search == search;
    }

    // The first place in [from, lastStart] (byte offsets in data, whose n bytes may be
    // read) where the search bytes compare equal; lastStart + 1 when there is none.
    // In UTF-16 text only even places count.
    int Find(const unsigned char* data, int from, int lastStart, int n) const;
    // The search bytes compare equal at data + at (n bytes readable from data).
    bool MatchesAt(const unsigned char* data, int at, int n) const;
    int Length() const { return m_Search.GetLength(); }

private:
    struct Probe {
        int offset = 0;       // from the candidate place
        int count = 0;        // 0: any byte fits (no probe)
        unsigned char values[3] = {0, 0, 0};
    };
    // The byte values at pattern index k that can compare equal (count 0 when too many).
    Probe MakeProbe(int k) const;
    int NextCandidate(const unsigned char* data, int from, int lastStart) const;

    CByteString m_Search;
    CByteString m_Upper;      // upper-cased by the encoding's rules (the search bytes when exact)
    int m_nEncoding = 1;
    bool m_bMatchCase = true;
    bool m_bIgnoreCase = false;
    Probe m_First;
    Probe m_Last;
};
