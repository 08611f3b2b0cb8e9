#include "io/Base64.h"

static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string& out, const std::string& bytes)
{
    const size_t n = bytes.size();
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t start = out.size();
    out.resize(start + (n + 2) / 3 * 4);
    char* digit = &out[start];
    size_t k = 0;
    // Each group of three bytes is one 24-bit number read as four 6-bit digits.
    for (; k + 3 <= n; k += 3) {
        unsigned group = (unsigned)in[k] << 16 | (unsigned)in[k + 1] << 8 | in[k + 2];
        *digit++ = alphabet[group >> 18 & 63];
        *digit++ = alphabet[group >> 12 & 63];
        *digit++ = alphabet[group >> 6 & 63];
        *digit++ = alphabet[group & 63];
    }
    if (k == n)
        return;
    // One or two bytes left: zero-filled, the missing digits written as '='.
    unsigned group = (unsigned)in[k] << 16;
    if (k + 1 < n)
        group |= (unsigned)in[k + 1] << 8;
    *digit++ = alphabet[group >> 18 & 63];
    *digit++ = alphabet[group >> 12 & 63];
    *digit++ = k + 1 < n ? alphabet[group >> 6 & 63] : '=';
    *digit = '=';
}
