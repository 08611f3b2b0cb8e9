// CRC-32 against the published check values of the zlib/PNG checksum.
#include <gtest/gtest.h>

#include <string>

#include "io/Crc32.h"

TEST(Crc32, KnownValues)
{
    struct Case {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string("\0\0\0\0", 4), 0x2144DF1Cu},
        {std::string(32, '\xff'), 0xFF6CAB0Bu},
    };
    // The length goes beside the pointer, so the case of four zero bytes is summed whole, where a
    // plain literal would end at its first zero.
    for (const Case& c : cases)
        EXPECT_EQ(crc32(c.data.data(), c.data.size()), c.crc) << '"' << c.data << '"';
}

// A CRC detects every single changed bit, so no flip may give the clean value. The 29 bytes make
// 232 damaged copies, each taken from the untouched string.
TEST(Crc32, EveryFlippedBitChangesIt)
{
    std::string data = "checkpoint payload 0123456789";
    uint32_t clean = crc32(data.data(), data.size());
    for (size_t byte = 0; byte < data.size(); byte++)
        for (int bit = 0; bit < 8; bit++) {
            std::string damaged = data;
            damaged[byte] = (char)(damaged[byte] ^ (1 << bit));
            EXPECT_NE(crc32(damaged.data(), damaged.size()), clean) << byte << ":" << bit;
        }
}
