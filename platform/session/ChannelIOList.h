#pragma once

#include <vector>

namespace Orvo
{

// The channel configuration of a plugin: "in-out" pairs of decimal counts
// separated by single spaces, e.g. "1-1" or "1-1 2-2".
class ChannelIOList
{
public:
    struct Pair
    {
        int inputs;
        int outputs;
    };

    // A malformed text gives an empty list (no channels, no legal layout).
    explicit ChannelIOList(const char* text);

    const std::vector<Pair>& pairs() const { return pairs_; }
    // The largest counts of the list: how many channels the framework keeps.
    int maxInputs() const { return maxInputs_; }
    int maxOutputs() const { return maxOutputs_; }
    // A requested layout is legal when some pair matches it; a negative
    // requested count matches any count.
    bool isLegal(int inputs, int outputs) const;

private:
    std::vector<Pair> pairs_;
    int maxInputs_ = 0;
    int maxOutputs_ = 0;
};

} // namespace Orvo
