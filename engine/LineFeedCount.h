// Line feeds of a run's buffer, counted sixteen bytes at a time: the buffer loop counts
// them only up to each hit and at the end of the buffer, never byte by byte.
#pragma once
#include <cstdint>

// Counts the line feeds at positions [from, to) of data whose file offset
// (bufferOffset + position) is above *lastBreak, or every one while *lineCount is 0
// (nothing counted yet, so a line feed at offset 0 counts too). *lastBreak moves to the
// offset of the last one counted and *lineCount grows by their number, so a line feed
// that the overlap of the next buffer brings back is not counted twice.
// In UTF-16 text (utf16) a line feed is the unit 10: a byte 10 at an even position
// followed by a zero byte; valid is the number of bytes of data, and a byte 10 that is
// the last of them counts as the unit 10 (its high byte is still to be read).
void CountLineFeeds(const unsigned char* data, int from, int to, int valid, bool utf16, int64_t bufferOffset,
                    int64_t* lastBreak, int64_t* lineCount);
