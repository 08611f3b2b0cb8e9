#include "kinetics/PolarStream.h"

#include "kinetics/WorkerPool.h"

#include <algorithm>

namespace {

// The engine at the first attempt of block b.
RandomEngine engineAtBlock(uint32_t start, uint64_t b)
{
    return RandomEngine{advanceRandomState(start, 2 * polarBlockAttempts * b)};
}

uint64_t countAccepted(uint32_t start, uint64_t b)
{
    RandomEngine random = engineAtBlock(start, b);
    uint64_t accepted = 0;
    for (uint64_t a = 0; a < polarBlockAttempts; a++)
        accepted += isAcceptedPolarAttempt(drawPolarAttempt(random));
    return accepted;
}

// The engine positioned at block b after `skip` accepted attempts in it.
RandomEngine skipAccepted(uint32_t start, uint64_t b, uint64_t skip)
{
    RandomEngine random = engineAtBlock(start, b);
    for (uint64_t k = 0; k < skip; k++)
        drawAcceptedPolarAttempt(random);
    return random;
}

// Blocks per chunk of the parallel count (some tens of microseconds).
constexpr int64_t blocksPerChunk = 4;

}   // namespace

void indexPolarStream(RandomEngine& random, uint64_t pairs, const AgentList<Agent>* workers, PolarStreamIndex& index)
{
    index.start = random.state;
    index.acceptedBefore.assign(1, 0);
    std::vector<uint64_t> counts;
    // Blocks are counted in rounds sized for the acceptance rate pi/4 with
    // some room; a short round is followed by another.
    while (index.acceptedBefore.back() < pairs) {
        const uint64_t first = index.acceptedBefore.size() - 1;
        const uint64_t missing = pairs - index.acceptedBefore.back();
        const int64_t blocks = (int64_t)((missing * 13 / 10) / polarBlockAttempts + 2);
        counts.assign((size_t)blocks, 0);
        auto count = [&](int c, int) {
            for (int64_t b = (int64_t)c * blocksPerChunk, end = std::min(blocks, b + blocksPerChunk); b < end; b++)
                counts[(size_t)b] = countAccepted(index.start, first + (uint64_t)b);
        };
        const int chunks = (int)((blocks + blocksPerChunk - 1) / blocksPerChunk);
        if (workers)
            forEachChunk(*workers, chunks, count);
        else
            for (int c = 0; c < chunks; c++)
                count(c, 0);
        for (uint64_t c : counts)
            index.acceptedBefore.push_back(index.acceptedBefore.back() + c);
    }
    if (pairs == 0)
        return;
    // After the last accepted attempt needed.
    random = engineBeforeAcceptedAttempt(index, pairs - 1);
    drawAcceptedPolarAttempt(random);
}

RandomEngine engineBeforeAcceptedAttempt(const PolarStreamIndex& index, uint64_t k)
{
    // The block that holds accepted attempt k: the last whose count before
    // it is not above k.
    const std::vector<uint64_t>& before = index.acceptedBefore;
    const uint64_t b = (uint64_t)(std::upper_bound(before.begin(), before.end(), k) - before.begin()) - 1;
    return skipAccepted(index.start, b, k - before[b]);
}
