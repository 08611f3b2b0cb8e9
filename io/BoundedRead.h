#pragma once
// Files that a user hands to a program (a checkpoint to resume, a knock-out
// log to replay, the reference snapshots, a sweep's combinations and its
// result table, a profile to plot) are read up to a cap, so that a wrong
// path (/dev/zero, a huge file, a FIFO) ends in a one-line error instead
// of using up the memory. Each cap lies far above what this system writes.
#include <cstddef>
#include <cstdint>
#include <string>

// A checkpoint's payload, as its header declares it. A 300-hour crypt's is
// about 1.5 MB; the cells and the saved result files grow with the crypt.
constexpr uint64_t checkpointPayloadLimit = uint64_t(1) << 30;   // 1 GiB
// A knock-out log: some 60,000 changes of about 60 bytes.
constexpr size_t knockoutLogLimit = size_t(4) << 20;   // 4 MiB
// A reference snapshot: 29 rows of about 120 bytes with the default grid.
constexpr size_t referenceSnapshotLimit = size_t(1) << 20;   // 1 MiB
// A profile file to plot: a day's block is some 3 kB.
constexpr size_t profileFileLimit = size_t(16) << 20;   // 16 MiB
// A sweep's combinations file: the 1,000,000 combinations a sweep may have.
constexpr size_t combinationsFileLimit = size_t(64) << 20;   // 64 MiB
// A sweep's result table: a row of at most about 80 bytes per combination.
constexpr size_t resultTableLimit = size_t(256) << 20;   // 256 MiB
// What a sweep's run printed (its fit value), and the sweep's own notes.
constexpr size_t runOutputLimit = size_t(1) << 20;   // 1 MiB

// "4 MiB", "1 GiB" or "N bytes", for messages.
std::string describeSize(uint64_t bytes);

// Reads what is left of the open `descriptor` into `content`, at most
// `most` bytes. Returns 0, the errno of a read that failed, or EFBIG when
// the file holds more; `content` is then empty.
int readDescriptor(int descriptor, size_t most, std::string& content);

// Reads the whole file at `path` into `content` when it holds at most
// `most` bytes; never allocates more than that. Returns false with the
// reason in `problem` (the system's, or "it is larger than 4 MiB, the most
// it may hold") otherwise.
bool readBoundedFile(const std::string& path, size_t most, std::string& content, std::string& problem);
