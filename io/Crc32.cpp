#include "io/Crc32.h"

#include <zlib.h>

uint32_t crc32(const void* data, size_t length)
{
    // zlib's own, over any length (crc32_z takes a size_t).
    return (uint32_t)crc32_z(0L, static_cast<const Bytef*>(data), length);
}
