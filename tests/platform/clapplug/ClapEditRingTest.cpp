#include "platform/clapplug/ClapEditRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvo
{
namespace
{

constexpr int kParams = 10;

using Kind = ClapEditRing::Kind;

std::vector<ClapEditRing::Event> drain(ClapEditRing& ring)
{
    std::vector<ClapEditRing::Event> events;
    ring.drain([&](const ClapEditRing::Event& e) { events.push_back(e); });
    return events;
}

// What a host makes of the events of one parameter: every gesture that begins ends, and the
// last value inside it is the one the editor ended on.
struct Gesture
{
    int begins = 0;
    int ends = 0;
    int values = 0;
    double lastValue = -1.0;
    bool open = false;
    bool valueAfterLastSeen = false;
};

std::string checkGestures(const std::vector<ClapEditRing::Event>& events, int index,
                          double expectedLast, int expectedGestures)
{
    Gesture g;
    double previous = -1e300;
    for (const ClapEditRing::Event& e : events)
    {
        if (int(e.index) != index)
            continue;
        switch (e.kind)
        {
        case Kind::Begin:
            if (g.open)
                return "a second begin inside a gesture";
            g.open = true;
            ++g.begins;
            break;
        case Kind::Value:
            if (e.value < previous)
                return "values out of order";
            previous = e.value;
            g.lastValue = e.value;
            ++g.values;
            break;
        case Kind::End:
            if (!g.open)
                return "an end without its begin";
            g.open = false;
            ++g.ends;
            if (g.lastValue != expectedLast)
                return "the gesture ended on " + std::to_string(g.lastValue);
            break;
        }
    }
    if (g.open)
        return "the gesture stays open";
    if (g.begins != expectedGestures)
        return std::to_string(g.begins) + " gestures";
    if (g.values == 0)
        return "no value";
    return "";
}

struct Drag
{
    const char* name;
    int performs;   // values of the drag, 1, 2, 3, ...
    int drainEvery; // the host takes the events after so many values (0: only after the end)
    int openAlongside; // other parameters whose gestures are open during the drag
};

class ClapEditRingDragTest : public ::testing::TestWithParam<Drag>
{
};

TEST_P(ClapEditRingDragTest, EveryGestureEndsOnItsLastValue)
{
    const Drag& drag = GetParam();
    ClapEditRing ring(kParams);
    std::vector<ClapEditRing::Event> events;
    auto take = [&] {
        const auto more = drain(ring);
        events.insert(events.end(), more.begin(), more.end());
    };
    for (int p = 1; p <= drag.openAlongside; ++p)
    {
        ring.begin(p);
        ring.perform(p, 7.0);
    }
    ring.begin(0);
    for (int i = 1; i <= drag.performs; ++i)
    {
        ring.perform(0, double(i));
        if (drag.drainEvery > 0 && i % drag.drainEvery == 0)
            take();
    }
    ring.end(0);
    for (int p = 1; p <= drag.openAlongside; ++p)
        ring.end(p);
    take();

    EXPECT_EQ(checkGestures(events, 0, double(drag.performs), 1), "");
    for (int p = 1; p <= drag.openAlongside; ++p)
        EXPECT_EQ(checkGestures(events, p, 7.0, 1), "") << "parameter " << p;
    if (drag.drainEvery > 0 && drag.drainEvery < ClapEditRing::kCapacity / 2)
    {
        // A host that keeps up hears every value.
        int values = 0;
        for (const auto& e : events)
            values += e.kind == Kind::Value && e.index == 0;
        EXPECT_EQ(values, drag.performs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drags, ClapEditRingDragTest,
    ::testing::Values(Drag{"Short", 10, 0, 0}, Drag{"FillsTheRingExactly", 254, 0, 0},
                      Drag{"OneMoreThanFits", 256, 0, 0}, Drag{"Long", 5000, 0, 0},
                      Drag{"LongBesideNineOpenGestures", 5000, 0, 9},
                      Drag{"LongWithAHostThatKeepsUp", 5000, 100, 0},
                      Drag{"LongWithASlowHost", 5000, 1000, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClapEditRingTest, ABeginWithoutRoomIsDroppedWithItsEnd)
{
    ClapEditRing ring(kParams);
    // Values outside any gesture fill the ring.
    for (int i = 0; i < ClapEditRing::kCapacity; ++i)
        ring.perform(1, double(i));
    ring.begin(0);
    ring.perform(0, 1.0);
    ring.end(0);
    const auto events = drain(ring);
    int begins = 0, ends = 0;
    for (const auto& e : events)
    {
        begins += e.kind == Kind::Begin;
        ends += e.kind == Kind::End;
    }
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(int(events.size()), ClapEditRing::kCapacity);

    // The value that found no room is held back; once the host has taken the others it
    // follows with the next edit, before that edit's own events.
    ring.begin(2);
    ring.end(2);
    const auto later = drain(ring);
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[0].kind, Kind::Value);
    EXPECT_EQ(later[0].index, 0u);
    EXPECT_EQ(later[0].value, 1.0);
    EXPECT_EQ(later[1].kind, Kind::Begin);
    EXPECT_EQ(later[2].kind, Kind::End);
}

TEST(ClapEditRingTest, IndicesOfNoParameterAreIgnored)
{
    ClapEditRing ring(kParams);
    ring.begin(-1);
    ring.perform(kParams, 1.0);
    ring.end(kParams + 3);
    EXPECT_TRUE(drain(ring).empty());
}

} // namespace
} // namespace Orvo
