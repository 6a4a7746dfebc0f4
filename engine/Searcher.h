// Searchers: the compiled form of one search/replace pair in pattern mode. A searcher
// owns the search chain, the replace chain over it and the sub-searchers made from
// the pattern's condition groups, and finds the matches in a buffer: the scan window,
// the line-break anchors, the acceptance of a placement and the line count.
// CAsciiSearcher works on bytes (ANSI, binary or UTF-8), CUnicodeSearcher on UTF-16LE;
// every position and length at the interface is in bytes.
#pragma once
#include "engine/GrepExpression.h"
#include "engine/ReplaceExpression.h"
#include "engine/ScanSkip.h"
#include "framework/LxArray.h"
#include <cstdint>

class CSearcher {
public:
    virtual ~CSearcher() {}
    // Text of the last match that Search returned (line-break anchors at its ends left out).
    virtual void GetMatchText(CByteString& out) = 0;
    virtual void GetMatchText(CString& out) = 0;
    // Replacement for the last match.
    virtual void GetReplaceText(CByteString& out) = 0;
    virtual void GetReplaceText(CString& out) = 0;
    // Finds the first match at or after data within bytesLeft. Returns its end
    // (exclusive) as an offset from data, -1 when there is none. bufferLength is the
    // number of valid bytes of the whole read buffer, bufferFileOffset the file offset
    // of its first byte and dataOffset that of data in it; *lineCount and
    // *lastLineBreak are carried on by the caller from call to call.
    // dataEndsFile: the data runs to the end of the file (or of the whole text
    // searched); only then is its end the end of the text for a final '$' or '$$', and
    // a CR as its last character a line break. Search may write one line feed into the
    // two bytes of room the caller keeps after the data.
    // File offsets, the last line break and the line count are 64-bit: files and line
    // counts past 2^31 are searched like any other.
    virtual int Search(char* data, int bytesLeft, int bufferLength, int64_t bufferFileOffset, int dataOffset,
                       int64_t* lastLineBreak, int64_t* lineCount, bool dataEndsFile) = 0;
    // Before each file: the replace counters go back to their start values when reset.
    virtual void ResetCounters(bool reset) = 0;
    // Upper bound of a match's length in bytes, at most 10240.
    virtual int MaxMatchLength() = 0;
    // As a sub-searcher: 1 when its pattern must occur in the main match, 0 when it must not.
    virtual int IsPositive() = 0;
};

// The logic of both searchers, written once over the node classes of one width.
template <class Derived, class Node, class RNode>
class CPatternSearcherT : public CSearcher {
public:
    using String = typename Node::String;
    using Char = typename Node::Char;
    static constexpr int kCharBytes = (int)sizeof(Char);

    ~CPatternSearcherT() override;
    CPatternSearcherT(const CPatternSearcherT&) = delete;
    CPatternSearcherT& operator=(const CPatternSearcherT&) = delete;

    using CSearcher::Search;
    int Search(char* data, int bytesLeft, int bufferLength, int64_t bufferFileOffset, int dataOffset,
               int64_t* lastLineBreak, int64_t* lineCount, bool dataEndsFile) override;
    void ResetCounters(bool reset) override;
    int MaxMatchLength() override;
    int IsPositive() override { return m_bPositive; }

    // Every node and alternative of the search chain back to unplaced, unless nothing
    // was placed since the last reset.
    void ResetMatchState();

    // Working values of the running Search.
    unsigned char* m_pData = nullptr;
    int m_nLength = 0;
    int m_nMatchStart = 0;
    // 1: the chain's match state is reset and nothing was placed since.
    unsigned char m_bReady = 0;
    // As a sub-searcher: 1 its pattern must occur in the main match, 0 it must not.
    unsigned char m_bPositive = 1;
    // The pattern and the data are UTF-8 (8-bit searcher only; 0 in the 16-bit one).
    unsigned char m_bUtf8 = 0;
    Node* m_pOrderHead = nullptr;
    Node* m_pHead = nullptr;  // owned
    Node* m_pLast = nullptr;
    RNode* m_pReplace = nullptr;  // owned
    CPtrArray m_SubSearchers;     // owned, Derived*
    String m_strPattern;

protected:
    CPatternSearcherT() = default;
    // Construction steps 4 to 6: the UNIX rewrite, the condition groups, the chain.
    void CompilePattern(String& pattern);
    // Construction steps 7 and 8: the replace chain and the match order.
    void FinishConstruction(const String* replace);

    // Bytes of the placed chain's text into out (anchors included).
    void ChainText(CByteString& out) const;

private:
    struct Acceptance {
        int start = 0;
        int end = 0;
    };
    bool Accept(int searched, int64_t fileOffset, bool atFileStart, bool endsFile, Acceptance& out);
    bool CheckSubSearchers();
    void SplitConditionGroups(String& pattern, CString& firstError);
    void AddSubSearcher(const String& piece, int positive, CString& firstError);
    void FreeCompiled();
    long long ChainBound() const;
    void SetCaretForm(bool fileStart);
    void CountBreaks(int from, int to, int64_t fileOffset, int64_t* lastBreak, int64_t* lineCount) const;

    // Skip tables for the fast scan of the chain's nodes.
    CScanSkipSet m_Skips;
    // The leading anchor's repeat limit as built.
    int m_nCaretMax = 0;
    // The searched text of the running Search: real bytes, searched bytes, end of file.
    int m_nValid = 0;
    int m_nSearched = 0;
    bool m_bEndsFile = true;
    // An empty match (a pattern of anchors only) is not returned twice at the same
    // place: the caller goes on at its end, which would find it again without end.
    const unsigned char* m_pEmptyAt = nullptr;
    long long m_nEmptyFileAt = -1;
    // Text handed to the sub-searchers, with room after it.
    CByteString m_SubText;

    friend Derived;
};

class CAsciiSearcher : public CPatternSearcherT<CAsciiSearcher, CGrepExpression, CReplaceExpression> {
public:
    // Patterns are zero-terminated bytes or null; utf8: the pattern and the data are UTF-8.
    CAsciiSearcher(const char* searchPattern, const char* replacePattern, int utf8);

    void GetMatchText(CByteString& out) override;
    void GetMatchText(CString& out) override;
    void GetReplaceText(CByteString& out) override;
    void GetReplaceText(CString& out) override;
    // Rewrites, splits and compiles a search pattern into this searcher; pattern comes
    // back as the main pattern compiled.
    virtual void SetPattern(CByteString& pattern);

private:
    CByteString m_Scratch;
};

class CUnicodeSearcher : public CPatternSearcherT<CUnicodeSearcher, CUnicodeExpression, CUnicodeReplaceExpression> {
public:
    // Zero-terminated UTF-16 texts or null (the sub-searchers of a 16-bit searcher).
    CUnicodeSearcher(const wchar_t* searchPattern, const wchar_t* replacePattern);
    // Raw UTF-16LE bytes: the item's narrowed texts for UTF-16LE files.
    CUnicodeSearcher(const CByteString& searchPattern, const CByteString& replacePattern);

    void GetMatchText(CByteString& out) override;
    void GetMatchText(CString& out) override;
    void GetReplaceText(CByteString& out) override;
    void GetReplaceText(CString& out) override;
    virtual void SetPattern(CString& pattern);
};

extern template class CPatternSearcherT<CAsciiSearcher, CGrepExpression, CReplaceExpression>;
extern template class CPatternSearcherT<CUnicodeSearcher, CUnicodeExpression, CUnicodeReplaceExpression>;

// The "UNIX RegExp" setting, read from the profile once for as long as the scope lives:
// a run compiles an item's patterns for every file, and each compile would ask the
// profile again.
class CUnixOperatorsScope {
public:
    CUnixOperatorsScope();
    ~CUnixOperatorsScope();
    CUnixOperatorsScope(const CUnixOperatorsScope&) = delete;
    CUnixOperatorsScope& operator=(const CUnixOperatorsScope&) = delete;

private:
    int m_nPrevious;
};
