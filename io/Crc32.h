#pragma once
// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320,
// initial value and final xor 0xFFFFFFFF), taken from zlib: the checksum of
// a checkpoint's payload.
#include <cstddef>
#include <cstdint>

uint32_t crc32(const void* data, size_t length);
