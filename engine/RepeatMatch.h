// The taking of one repeat of a pattern node, forward from a position or backward
// from one: one occurrence of a literal node's text or of one of its group's
// alternatives, or one run of a set node's members. The node matcher places nodes by
// calling these repeatedly.
//
// Positions are offsets into the data of the current search: bytes in the 8-bit form
// (ANSI or UTF-8), byte offsets two to a character in the 16-bit form (UTF-16LE), where
// a repeat's end is the last byte of its last character. In UTF-8 data a set takes
// whole characters (a multi-byte sequence is one member) and its counts are counted in
// characters; a broken or truncated sequence is a character of one byte.
//
// g_MatchCase is read at every call: 0 compares the data upper-cased with the node
// texts, which the compiler stored upper-cased.
//
// Reads stay inside the limits: forward within the bound (a node followed by a placed
// or empty node is bounded by that node's start, not by the limit given), backward not
// below the lower limit nor the data's start; a UTF-8 sequence that would cross a limit
// is a broken one of one byte. The 16-bit form takes a set member when its first byte
// lies before the bound (the matcher widens a trailing set's bound a byte at a time) and
// reads its second byte with it, which the searcher's room after the data allows.
// No allocation per character: a repeat's text is appended or inserted in one piece.
#pragma once
#include "engine/GrepExpression.h"
#include "framework/ByteString.h"
#include "framework/LxString.h"

// --- 8-bit nodes over ANSI or UTF-8 bytes ---

// One repeat of node starting at pos, taking nothing at or beyond the bound (the start
// of the first node after it that is placed or empty, else limit). Returns the last
// position of the repeat, or -1. The repeat's bytes are appended to m_strMatch; on
// success m_nStart = pos and m_nEnd = the result, on failure both -1 (except a literal
// without alternatives that has no room, which leaves them as they were).
int MatchUnitForward(CGrepExpression* node, const unsigned char* data, int limit, int pos);
// As MatchUnitForward, with the bound already found by the caller: the node matcher
// knows the nearest placed or empty node after the one it places without a walk.
int MatchUnitForwardWithin(CGrepExpression* node, const unsigned char* data, int bound, int pos);
// One repeat of node ending at pos and starting no earlier than lower (-1: none; a set's
// run stays above it). Returns the first position of the repeat, or -1. The bytes are
// put in front of m_strMatch; m_nStart = the result and m_nEnd = pos on success.
int MatchUnitBackward(CGrepExpression* node, const unsigned char* data, int lower, int pos);
// The set-node forms: a run of at most m_nMax members (characters), appended to or put in
// front of m_strMatch. They leave m_nStart and m_nEnd alone.
int MatchSetForward(CGrepExpression* node, const unsigned char* data, int bound, int pos);
int MatchSetBackward(CGrepExpression* node, const unsigned char* data, int lower, int pos);
// Number of characters a node's m_strMatch holds: UTF-8 sequences count once in a
// UTF-8 node, bytes otherwise. The set counts of the matcher are taken from it.
int MatchedCharCount(const CGrepExpression* node);

// --- 16-bit nodes over UTF-16LE bytes ---
// As the 8-bit forms, with positions in bytes: forward from the first byte of a
// character, returning the last byte of the repeat; backward from the first byte of the
// repeat's last character, returning the first byte of its first character (m_nEnd is
// then the last byte). Room, counts and m_nMax are in characters.

int MatchUnitForward(CUnicodeExpression* node, const unsigned char* data, int limit, int pos);
int MatchUnitForwardWithin(CUnicodeExpression* node, const unsigned char* data, int bound, int pos);
int MatchUnitBackward(CUnicodeExpression* node, const unsigned char* data, int lower, int pos);
int MatchSetForward(CUnicodeExpression* node, const unsigned char* data, int bound, int pos);
int MatchSetBackward(CUnicodeExpression* node, const unsigned char* data, int lower, int pos);
int MatchedCharCount(const CUnicodeExpression* node);

// The first length characters of pattern (upper-cased) equal the length UTF-16LE
// characters at data, each upper-cased the way the compiler upper-cased the pattern.
bool CompareWideNoCase(const wchar_t* pattern, const unsigned char* data, int length);

// The searchers hold their data as char.
inline int MatchUnitForward(CGrepExpression* n, const char* d, int limit, int pos)
{
    return MatchUnitForward(n, (const unsigned char*)d, limit, pos);
}
inline int MatchUnitBackward(CGrepExpression* n, const char* d, int lower, int pos)
{
    return MatchUnitBackward(n, (const unsigned char*)d, lower, pos);
}
inline int MatchUnitForward(CUnicodeExpression* n, const char* d, int limit, int pos)
{
    return MatchUnitForward(n, (const unsigned char*)d, limit, pos);
}
inline int MatchUnitBackward(CUnicodeExpression* n, const char* d, int lower, int pos)
{
    return MatchUnitBackward(n, (const unsigned char*)d, lower, pos);
}
