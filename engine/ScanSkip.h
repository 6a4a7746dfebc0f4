// Fast scanning for the searcher: skip tables that find the next position where a
// node could start (SSE2 compares of up to three probe characters, or a table of
// possible first characters), and the counting of line breaks over a range.
//
// A skip table only ever rules out positions where the node's repeat certainly
// fails; the repeat matcher still decides at every position it lets through. So
// each table is built as a superset of what the comparisons of the repeat matchers
// can accept (both case rules, UTF-8 lead bytes taken as possible).
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

class CGrepExpression;
class CUnicodeExpression;

class CScanSkip {
public:
    enum Kind { SKIP_NONE, SKIP_PROBES, SKIP_TABLE };

    // The first position q in [from, qEnd), stepping by characters, at which the node
    // may start a repeat; qEnd when there is none. Nothing at or beyond dataEnd is
    // read, so a repeat must also end by dataEnd.
    int Next(const unsigned char* data, int from, int qEnd, int dataEnd) const;

    bool IsActive() const { return m_nKind != SKIP_NONE; }
    int Kind() const { return m_nKind; }
    // Least number of bytes one repeat takes.
    int Fit() const { return m_nFit; }

    void Build(const CGrepExpression* node, bool exact);
    void Build(const CUnicodeExpression* node, bool exact);
    // For the literal scan of a run's buffer: the places where the search bytes may
    // start, stepping by bytes in every encoding (the comparison there decides). Without
    // exact, by the case rules of MatchCharNoCase for the encoding (a TextEncoding):
    // ANSI and binary bytes by the ANSI fold, UTF-8 ASCII by its case pair and any byte
    // from 0x80 up in a multi-byte character, UTF-16 by the units that fold alike.
    void BuildLiteral(const unsigned char* bytes, int length, bool exact, int encoding);

    // One offset of the candidate start that the data must pass.
    struct Probe {
        int offset = 0;      // bytes from the candidate start
        int count = 0;       // values in use
        uint16_t values[4] = {0, 0, 0, 0};
        bool anyHigh = false;  // 8-bit: every byte from 0x80 up is possible here
    };

private:
    // Keeps the (up to) three rarest offsets that fill(offset, probe, score) can make a
    // probe of; fill returns false when the offset cannot be one.
    template <class FillProbe> void ChooseProbes(int positions, FillProbe fill);
    int NextProbes8(const unsigned char* data, int from, int last) const;
    int NextProbes16(const unsigned char* data, int from, int last) const;
    int NextTable8(const unsigned char* data, int from, int last) const;
    int NextTable16(const unsigned char* data, int from, int last) const;

    int m_nKind = SKIP_NONE;
    int m_nStep = 1;
    int m_nFit = 0;
    int m_nProbes = 0;
    Probe m_Probe[3];
    // SKIP_TABLE of one range of bytes: its bounds, else -1.
    int m_nRangeLo = -1;
    int m_nRangeHi = -1;
    // 8-bit: 256 flags; 16-bit: one bit per UTF-16 unit.
    std::vector<uint8_t> m_Table;
};

using CScanSkipProbe = CScanSkip::Probe;

// The skip tables of one searcher's chain, built for one case setting.
class CScanSkipSet {
public:
    // Rebuilds the tables when the case setting differs from the one they were built for.
    void Prepare(CGrepExpression* head, int matchCase);
    void Prepare(CUnicodeExpression* head, int matchCase);
    // The active table of a node of the chain, null when it has none. Chains are
    // short as a rule: a few compares beat hashing; long ones use the map.
    const CScanSkip* Find(const void* node) const
    {
        if (m_Map.empty()) {
            for (const Entry& e : m_Flat)
                if (e.node == node) return e.skip.IsActive() ? &e.skip : nullptr;
            return nullptr;
        }
        auto it = m_Map.find(node);
        return it == m_Map.end() || !it->second.IsActive() ? nullptr : &it->second;
    }

private:
    struct Entry {
        const void* node;
        CScanSkip skip;
    };
    template <class Node> void PrepareT(Node* head, int matchCase);
    std::vector<Entry> m_Flat;
    std::unordered_map<const void*, CScanSkip> m_Map;
    int m_nBuiltFor = -1;
};

// Line breaks of the data: an LF, or a CR whose next character is not an LF.
// Counts those at positions [from, to) whose file offset (fileOffset + position) is
// above *lastBreak, moving *lastBreak to the last one and adding to *lineCount.
// valid is the number of real bytes of the data; a CR as the last character is a
// break only when the data ends the file (its next character is still to be read).
void CountLineBreaks8(const unsigned char* data, int from, int to, int valid, bool endsFile,
                      int64_t fileOffset, int64_t* lastBreak, int64_t* lineCount);
void CountLineBreaks16(const unsigned char* data, int from, int to, int valid, bool endsFile,
                       int64_t fileOffset, int64_t* lastBreak, int64_t* lineCount);

// The line count of a run's buffer loop, which counts line feeds only: a byte 10, or in
// UTF-16 (wide) the unit 10 at an even position from data (a byte 10 at an even position
// with no byte after it within valid counts too). Counts those at positions [from, to)
// whose file offset (fileOffset + position) is above *lastLineFeed, or any while
// *lineCount is still 0, moving *lastLineFeed to the last one counted and adding to
// *lineCount: what counting each line feed one by one gives, sixteen bytes at a time.
void CountLineFeeds(const unsigned char* data, int from, int to, int valid, bool wide, int64_t fileOffset,
                    int64_t* lastLineFeed, int64_t* lineCount);
