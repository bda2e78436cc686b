#pragma once

// The console reporter of a benchmark program that prints a summary of its runs at the end, and
// the main() of such a program.

#include <benchmark/benchmark.h>

#include <vector>

namespace Orvo::Bench
{

// Shows every run on the console as the default reporter does and hands each single run that
// completed (not an aggregate, not an error) to keep(), for the summary the program prints after
// the last run.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                keep(run);
            }
        }
    }

protected:
    virtual void keep(const Run& run) = 0;
};

// Runs the benchmarks the command line picks, shown through a `Reporter` (a SummaryReporter with
// a printSummary()), then prints its summary. Returns main()'s exit status.
template <class Reporter>
int runWithSummary(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}

} // namespace Orvo::Bench
