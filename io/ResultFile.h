#pragma once
// Result files are replaced, never rewritten in place: the new content goes
// to a temporary file in the same folder, which is then renamed over the old
// one. A rename within one file system is atomic, so a reader, or a run that
// dies mid-write, finds either the old file whole or the new one whole.
//
// Nothing is ever written through a symbolic link. The temporary file gets
// a name no one can guess ("<name>.<pid>.<random>.tmp") and is created
// exclusively, so a link planted at a likely name is never followed; a
// link at the result's own name is replaced by the rename, and its target
// is left alone.
#include <cstddef>
#include <string>
#include <sys/types.h>

// Writes all `size` bytes at `data` to `descriptor`, going on after short
// writes and interrupted calls. False with errno set when a write fails.
bool writeAll(int descriptor, const char* data, size_t size);

// Creates a new empty file beside `path` ("<path>.<pid>.<random>.tmp",
// mode `mode` less the umask), exclusively and never through a link, for a
// result another writer fills. Returns its open descriptor with its name in
// `temporary`, or -1 with errno set.
int createTemporaryBeside(const std::string& path, mode_t mode, std::string& temporary);

// Makes `content` the whole of the file at `path`, created with `mode` less
// the umask. Returns 0, or the errno of the step that failed; the old file
// (if any) is then left as it was and no temporary file remains.
int replaceFileContent(const std::string& path, const std::string& content, mode_t mode = 0666);

// Whether the file at `path` could be replaced: 0 when a temporary file
// can be made beside it (it is removed again) and the name is not a
// folder, else the errno that writing it would meet. Lets a run refuse a
// folder it cannot write into before it starts, not at its first output.
int checkReplaceable(const std::string& path);

// replaceFileContent with a message: returns false with `error` naming the
// file when it cannot be written.
bool replaceFile(const std::string& path, const std::string& content, std::string& error);

// Reads the whole result file at `path` into `content`. A missing file is
// not an error: `exists` is then false and `content` empty. A symbolic link
// or anything else that is not a regular file is refused, as is any other
// failure: false with `error` naming the file.
bool readResultFile(const std::string& path, std::string& content, bool& exists, std::string& error);

// Adds `content` to the end of the file at `path` (a missing file counts as
// empty) by replacing the file with its old content followed by the new.
bool appendToFile(const std::string& path, const std::string& content, std::string& error);

// printf into the end of a string: result files are composed in memory
// with the C formats of their records, then written in one piece.
void appendFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The path of the result file `name` in `folder` ("" is the working
// directory).
std::string resultPath(const std::string& folder, const std::string& name);
