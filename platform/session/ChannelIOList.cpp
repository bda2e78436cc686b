/*
 * Parses the channel list in one pass and keeps the pairs only when the whole text is well formed,
 * so the maxima and isLegal see either a complete list or an empty one.
 */
#include "platform/session/ChannelIOList.h"

namespace Orvo
{
namespace
{

// Reads a decimal count at text; advances text past it. False without digits
// or for a count above what any bus could have.
bool readCount(const char*& text, int& count)
{
    constexpr int kMaxCount = 1024;
    if (*text < '0' || *text > '9')
        return false;
    count = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        count = count * 10 + (*text - '0');
        // Tested after each digit, so count never exceeds 1024 * 10 + 9 and cannot overflow.
        if (count > kMaxCount)
            return false;
    }
    return true;
}

} // namespace

ChannelIOList::ChannelIOList(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    std::vector<Pair> pairs;
    for (;;)
    {
        Pair pair{};
        if (!readCount(text, pair.inputs) || *text++ != '-' || !readCount(text, pair.outputs))
            return;
        pairs.push_back(pair);
        if (*text == '\0')
            break;
        // A trailing space fails too, since the next round needs a digit.
        if (*text++ != ' ')
            return;
    }
    pairs_ = std::move(pairs);
    for (const Pair& pair : pairs_)
    {
        // Each maximum is taken separately: "1-2 2-1" gives 2 and 2, though isLegal(2, 2) is
        // false.
        maxInputs_ = pair.inputs > maxInputs_ ? pair.inputs : maxInputs_;
        maxOutputs_ = pair.outputs > maxOutputs_ ? pair.outputs : maxOutputs_;
    }
}

bool ChannelIOList::isLegal(int inputs, int outputs) const
{
    for (const Pair& pair : pairs_)
    {
        if ((inputs < 0 || inputs == pair.inputs) && (outputs < 0 || outputs == pair.outputs))
            return true;
    }
    return false;
}

} // namespace Orvo
