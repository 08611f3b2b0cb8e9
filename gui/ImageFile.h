#pragma once
// Pictures are replaced, never written in place: the encoded image goes to
// a new file of a unique name in the target's folder, which is then renamed
// over the target. A rename within one file system is atomic, so a reader
// (or a run killed mid-write) finds the old picture whole or the new one
// whole, never a truncated one.
#include <QImage>
#include <string>

// Encodes `image` in `format` (e.g. "png") with the default quality and
// makes it the whole of the file at `path`. Returns false with `error`
// naming the file when it cannot be written; the old file (if any) is then
// left as it was and no temporary file remains.
bool saveImageReplacing(const QImage& image, const std::string& path, const std::string& format, std::string& error);

// The name pattern of the temporary file for `path`, for mkstemp: a hidden
// name beside it (".test001.png.XXXXXX"), so that a reader listing
// "test*.png" never meets a file still being written.
std::string temporaryImagePattern(const std::string& path);
