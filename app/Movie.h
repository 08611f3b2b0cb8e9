#pragma once
// The movie of a run: its frames (test001.png, test002.png, ... in the
// working directory) encoded by Debian's ffmpeg as H.264 at 25 frames per
// second.
#include <string>

// The full path of `program` on PATH, or "" when it is not there.
std::string findProgram(const std::string& program);

extern const char* const missingFfmpegMessage;

// Encodes the frames into `moviePath` with the ffmpeg at `ffmpeg`. The
// movie is written into a temporary file beside it, made as every result
// file's is (io/ResultFile.h), and renamed into place, so a failed encoding
// leaves an older movie as it was and nothing is written through a link. False with
// `error` when ffmpeg cannot be started or fails.
bool encodeMovie(const std::string& ffmpeg, const std::string& moviePath, std::string& error);
