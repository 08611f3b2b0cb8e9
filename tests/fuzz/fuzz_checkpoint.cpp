// The checkpoint reader of `tissue-run crypt --resume FILE`. The first
// input byte picks how the rest is used: as the whole file (so the header
// checks see any bytes), or as the payload under a header made to fit it
// (its size and CRC-32 right), so the fuzzer reaches the payload's own
// checks past the checksum. Checked against io/CryptCheckpoint.h: a
// refused file says why in one line; an accepted one, encoded again, decodes
// to a checkpoint that encodes to the very same bytes. The bytes are also
// read back as a real file, header first (io/BoundedRead.h): the file
// reader takes and refuses exactly what the decoder does, with the same
// message, except that it refuses at once a payload beyond its cap.
#include <cstdint>
#include <string>

#include "io/BoundedRead.h"
#include "io/Crc32.h"
#include "io/CryptCheckpoint.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void putLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; k++)
        out += (char)(value >> (8 * k));
}

// The 24-byte header of the format for `payload`, then the payload.
std::string withHeader(const std::string& payload)
{
    std::string file = "TISSUECP";
    putLittleEndian(file, checkpointVersion, 4);
    putLittleEndian(file, payload.size(), 8);
    putLittleEndian(file, crc32(payload.data(), payload.size()), 4);
    return file + payload;
}

// The payload size a header of this version declares, or 0.
uint64_t declaredPayload(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(0, 8, "TISSUECP") != 0)
        return 0;
    uint64_t size = 0;
    for (int k = 0; k < 8; k++)
        size |= (uint64_t)(unsigned char)bytes[12 + k] << (8 * k);
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes = data[0] % 8 == 0 ? rest : withHeader(rest);

    CryptCheckpoint checkpoint;
    std::string error;
    bool decoded = decodeCheckpoint(bytes, checkpoint, error);
    writeWholeFile("input.bin", bytes);
    CryptCheckpoint fromFile;
    std::string fileError;
    bool read = readCheckpointFile("input.bin", fromFile, fileError);
    require(read == decoded, "the file reader takes what the decoder takes", fileError + " / " + error);
    if (declaredPayload(bytes) <= checkpointPayloadLimit)
        require(fileError == error, "the file reader says what the decoder says", fileError + " / " + error);
    if (!decoded) {
        require(!error.empty() && error.find('\n') == std::string::npos, "a refused file says why in one line",
                error);
        require(!fileError.empty() && fileError.find('\n') == std::string::npos,
                "a refused file says why in one line", fileError);
        return 0;
    }
    std::string encoded = encodeCheckpoint(checkpoint);
    CryptCheckpoint again;
    require(decodeCheckpoint(encoded, again, error), "an encoded checkpoint decodes", error);
    require(encodeCheckpoint(again) == encoded, "decoding and encoding again changes nothing");
    return 0;
}
