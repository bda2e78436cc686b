/*
 * Checks how a text such as "1-1 2-2" becomes a list of input-output pairs, and which channel
 * layouts that list then allows. A text with any flaw gives an empty list, and an empty list
 * allows nothing.
 */
#include <gtest/gtest.h>

#include "platform/session/ChannelIOList.h"

namespace Orvo
{
namespace
{

TEST(ChannelIOListTest, ParsesPairsAndKeepsTheLargestCounts)
{
    struct Case
    {
        const char* text;
        size_t pairs;
        // The two maxima are taken separately and may come from different pairs: "0-2 1-1" gives 1
        // input and 2 outputs, though 1-2 is no pair.
        int maxInputs;
        int maxOutputs;
    };
    const Case cases[] = {
        {"1-1", 1, 1, 1},   {"1-1 2-2", 2, 2, 2}, {"0-2 1-1", 2, 1, 2}, {"12-3", 1, 12, 3},
        // Malformed: no list at all rather than half of one.
        {"", 0, 0, 0},      {nullptr, 0, 0, 0},   {"1-", 0, 0, 0},      {"-1", 0, 0, 0},
        {"1-1  2-2", 0, 0, 0}, {"1-1 ", 0, 0, 0}, {"1_1", 0, 0, 0},     {"1-1x", 0, 0, 0},
        {"99999-1", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        const ChannelIOList list(c.text);
        EXPECT_EQ(list.pairs().size(), c.pairs);
        EXPECT_EQ(list.maxInputs(), c.maxInputs);
        EXPECT_EQ(list.maxOutputs(), c.maxOutputs);
    }
}

TEST(ChannelIOListTest, ALayoutIsLegalWhenSomePairMatchesIt)
{
    const ChannelIOList list("1-1 2-2");
    struct Case
    {
        int inputs;
        int outputs;
        bool legal;
    };
    // -1 matches any count on its side: -1 with 2 outputs fits 2-2, but 3 with -1 fails because no
    // pair has 3 inputs.
    const Case cases[] = {{1, 1, true},  {2, 2, true},  {1, 2, false}, {2, 1, false},
                          {0, 0, false}, {-1, 2, true}, {1, -1, true}, {-1, -1, true},
                          {3, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(list.isLegal(c.inputs, c.outputs), c.legal) << c.inputs << "-" << c.outputs;
    // Even two wildcards need a pair to match.
    EXPECT_FALSE(ChannelIOList("").isLegal(-1, -1));
}

} // namespace
} // namespace Orvo
