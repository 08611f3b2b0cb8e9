#pragma once
// What every program does around its work, so that a fault of its
// surroundings ends in a one-line message and exit status 1, never in a
// crash or in results written to the wrong place:
//  - a standard descriptor (0, 1 or 2) that the caller closed is opened on
//    /dev/null first; otherwise the first file the program opens would get
//    its number, and what it prints would land in that file;
//  - SIGXFSZ is ignored: a write beyond the file size limit (ulimit -f)
//    then fails with EFBIG, which the writer reports naming its file and
//    cleans up after, instead of the process dying without a word;
//  - standard output carries results (the crypt's fit value, the
//    monolayer's state lines, the text of --help), so a write to it that
//    fails, on a full disk or a closed pipe, is a failed run;
//  - an exception that would leave `main` (std::bad_alloc when memory runs
//    out, above all) is caught there, and one thrown on a worker thread,
//    which would end the process through std::terminate, is carried back
//    to the thread that waits for it.
#include <exception>
#include <functional>

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null.
void openStandardDescriptors();

// openStandardDescriptors, and SIGXFSZ ignored. The first thing a main does.
void prepareProcess();

// Flushes standard output. Returns `status` when everything written to it
// has gone out; otherwise prints "<program>: cannot write standard output:
// <reason>" to standard error and returns 1 (or `status`, when that already
// reports a failure).
int finishStandardOutput(const char* program, int status);
// Writes `text` to standard output, keeping the reason of a failed write for
// finishStandardOutput: a text longer than stdout's buffer fails in a flush
// of its own, and later calls may overwrite errno before the last flush.
void writeStandardOutput(const char* text);

// The whole of a program's main: prepareProcess, then `body`, then
// finishStandardOutput on its status. An exception escaping `body` prints
// "<program>: out of memory" (std::bad_alloc, or a thread that could not
// get its memory) or "<program>: <what>" on standard error and gives 1.
int runGuarded(const char* program, const std::function<int()>& body);

// `work` wrapped for a thread of its own: an exception it throws is kept in
// `failure` (which must outlive the thread) instead of ending the process.
// After the join, rethrowKept passes it on to runGuarded.
std::function<void()> keepingExceptions(std::function<void()> work, std::exception_ptr& failure);
void rethrowKept(const std::exception_ptr& failure);
