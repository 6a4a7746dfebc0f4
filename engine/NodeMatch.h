// The node matcher: places the nodes of a compiled search chain on the data of one
// Search, one node at a time in match order, each at the first position where its
// repeat count fits; nothing placed is ever moved or retried. The searcher decides
// whether a complete placement stands, and moves the scan window with AdvanceScan.
//
// Positions are offsets into the data of the running Search, in bytes: in the 16-bit
// matcher a character is two bytes, m_nStart is the first byte of a node's first
// character and m_nEnd the last byte of its last character.
#pragma once
#include "engine/GrepExpression.h"

class CSearcher;

// The scan window of the running Search: the first node in match order is looked for
// from g_ScanStart up to g_ScanEnd. Process-wide; the sub-searcher test saves and
// restores it around its nested searches.
extern int g_ScanStart;
extern int g_ScanEnd;

// Places node and then the rest of the match order after it. lower and upper are
// positions, -1 for none; length is the searched length (a line feed added for a
// final '$' included).
bool MatchNode(CGrepExpression* node, const unsigned char* data, int length, int lower, int upper);
bool MatchNode(CUnicodeExpression* node, const unsigned char* data, int length, int lower, int upper);

// Moves g_ScanStart past a failed attempt whose first node in match order is first;
// returns the distance moved.
int AdvanceScan(CSearcher* searcher, CGrepExpression* first, int length);
int AdvanceScan(CSearcher* searcher, CUnicodeExpression* first, int length);

// Longest text the node can still take (its match when placed), or that of its first
// alternative when larger; with rest, plus that of the nodes after it. In bytes.
int NodeMaxLength(const CGrepExpression* node, bool withRest);
int NodeMaxLength(const CUnicodeExpression* node, bool withRest);
// The longest text the unplaced nodes before node can take, in bytes.
int UnplacedPrefixLength(const CGrepExpression* node);
int UnplacedPrefixLength(const CUnicodeExpression* node);
// The first node before node that is not placed as empty is placed.
bool HasPlacedPredecessor(const CGrepExpression* node);
bool HasPlacedPredecessor(const CUnicodeExpression* node);
// b comes after a along m_pNext.
bool FollowsInChain(const CGrepExpression* a, const CGrepExpression* b);
bool FollowsInChain(const CUnicodeExpression* a, const CUnicodeExpression* b);

// --- Fast skipping over positions where a node certainly cannot start ---
//
// A searcher that runs hands the matcher its skip table for the duration of its
// Search: the forward placement of a node then jumps over positions where no repeat
// can start (memchr-like scanning) instead of trying each one. The outcome is the
// same as trying every position; tests switch it off to prove that.
class CScanSkipSet;
extern CScanSkipSet* g_pScanSkips;
// Tests and benchmarks: false turns every skip off.
extern bool g_bScanSkipping;

// The walks from the node being placed to the nearest placed node on either side
// jump over runs of unplaced nodes by the links kept with the match order, so that
// placing a chain of thousands of nodes does not walk it once per node. MatchNode
// relies on starting from a reset chain with its match order built (as Search calls
// it). Tests switch the jumps off (false: node by node) to prove that nothing changes.
extern bool g_bPlacementLinks;
