#pragma once
// Standard output carries results (the crypt's fit value, the monolayer's
// state lines), so a failed write of it is a failed run: a full disk or a
// closed pipe must not end in exit status 0.

// Flushes standard output. Returns `status` when everything written to it
// has gone out; otherwise prints "tissue-run: cannot write standard output:
// <reason>" to standard error and returns 1 (or `status`, when that already
// reports a failure).
int finishStandardOutput(int status);
