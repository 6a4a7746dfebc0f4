// The text of a hit line, built from the bytes around the occurrence: back to the line's
// start (at most Max Display Chars), the occurrence between the found markers, and on to
// the line's end (at most Max Display Chars after the occurrence's start). The bytes are
// the run's read buffer, or a window of the file around the occurrence when the buffer
// ends too close to it: the text must not depend on where a buffer ends.
#pragma once
#include "framework/ByteString.h"

struct HitLineBytes {
    const unsigned char* data;   // the bytes at hand
    int length;                  // their number
    int occurrence;              // index of the occurrence in them
    int found;                   // its length in bytes
    bool startsText;             // data[0] is the first byte of the file's text (after a mark)
    bool endsText;               // data[length - 1] is the file's last byte
};

// Appends the line's bytes, the markers written in the file's form (UTF-16 units in
// UTF-16 text, bytes otherwise) so that widening the line keeps them, to out (emptied
// first). encoding is the file's TextEncoding; maxChars the Max Display Chars. Returns
// false when the bytes at hand end before the text would (the walk back reached their
// start, or the copy their end, without a line's end or the limit): the same call on
// more bytes around the occurrence may give another text.
bool BuildHitLineBytes(const HitLineBytes& in, int encoding, int maxChars, CByteString& out);
