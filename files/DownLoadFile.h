// CDownLoadFile: the file object of every file a run opens (the searched file, the
// temporary outputs, the report and the undo batch), with whole-file copy, move and
// close-and-delete added to the framework's file.
//
// Open flags are the framework's numbers, as the run stores them:
//   0x8040 searched file, 0x9002 temporary outputs, 0x9011 / 0x8011 report file,
//   0x9001 undo batch.
#pragma once
#include "framework/LxFile.h"
#include <cstddef>
#include <cstdint>
#include <vector>

class CDownLoadFile : public CFile {
public:
    // Opens the file or raises CFileException.
    CDownLoadFile(const wchar_t* fileName, unsigned int openFlags);
    ~CDownLoadFile() override;

    // Copies the whole content, from the start, into a new file of that name (an existing
    // one is replaced). This file stays open, positioned at its end. Raises CFileException;
    // on any failure the target is left exactly as it was before the call, so a copy over
    // the file a replace has read never leaves that file half-written. The new content is
    // on the disk before it takes the target's place; an existing target keeps its
    // security, creation time, short name and streams, a link's target is the file
    // replaced, and a file with other hard links stays one file with all its names.
    void CopyTo(const wchar_t* target);
    // CopyTo, then CloseAndRemove. When the copy raises, this file stays open and in place.
    void MoveTo(const wchar_t* target);
    // Closes the file when it is open and deletes it by its name; never fails (a file that
    // cannot be deleted, e.g. one open elsewhere, stays on disk).
    void CloseAndRemove();

    // A file with more than one name: written in place after its old content was copied
    // aside (and written back from there when the write fails).
    void CopyIntoLinkedFile(const CString& file, void* buffer);

    // Writes are kept in memory while the content stays within limit bytes (0: never);
    // past it, what was kept goes to the file, which goes on from there. Reads, seeks, the
    // length and a copy see the kept bytes as the file's content, and cutting the file to
    // nothing keeps it in memory again: a run's pass output of an ordinary file then
    // never costs a write to the disk or a request to the system.
    void KeepInMemory(size_t limit);

    // Up to count bytes from offset, whatever the position, which stays where it is (kept
    // bytes included); raises CFileException.
    unsigned int ReadAt(uint64_t offset, void* buf, unsigned int count);
    unsigned int Read(void* buf, unsigned int count) override;
    void Write(const void* buf, unsigned int count) override;
    uint64_t Seek(int64_t offset, unsigned int from) override;
    uint64_t GetPosition() const override;
    uint64_t GetLength() const override;
    void SetLength(uint64_t newLength) override;

    // A run begins: the stale staging files of a folder (left by a copy that never got
    // to its rename) are looked for again the first time the run writes into it.
    static void ForgetCleanedFolders();

    // The size of the one buffer a copy streams through, whatever the file's size.
    // Large, so that a big file is copied in few reads and writes; it is not cleared, so
    // a small file touches only the pages it needs.
    static const unsigned int kCopyBufferSize = 1048576;

private:
    // The kept bytes go to the file; from then on it is an ordinary file.
    void Spill();

    size_t m_nMemoryLimit = 0;
    bool m_bInMemory = false;
    std::vector<unsigned char> m_Memory;
    uint64_t m_nMemoryPos = 0;
};
