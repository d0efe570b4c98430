// The playground's cost per command: a script of N commands (head 0, then
// tail 1 to tail N - 1) read by the line reader, run by a session and each
// step written as list_playground writes it, echo and picture included, up to
// the release of the N nodes at the end, once with the trace off and once on.
// Standard output and error go to a buffer that discards. The fitted order
// shows that a step costs the same whatever the list's length.
#include "discarding_buffer.hpp"
#include "playground_line_reader.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string tail_script(std::int64_t commands)
{
    std::string script = "head 0\n";
    for (std::int64_t value = 1; value < commands; ++value) {
        script += "tail " + std::to_string(value) + "\n";
    }
    return script;
}

void playground_tail_commands(benchmark::State& state, playground::Trace trace)
{
    const std::int64_t commands = state.range(0);
    std::stringbuf input(tail_script(commands), std::ios::in);
    list_bench::DiscardingBuffer discarded;
    std::ostream out(&discarded);
    for (auto _ : state) {
        input.pubseekpos(0, std::ios::in);
        playground::LineReader reader(input);
        playground::Session session(playground::Echo::on, trace);
        while (const std::optional<std::string_view> line = reader.next()) {
            playground::write_step(session.run_line(*line), out, out);
        }
        playground::write_step(session.finish(), out, out);
        benchmark::DoNotOptimize(session.length());
    }
    state.SetComplexityN(commands);
    state.counters["commands_per_second"] = benchmark::Counter(
        static_cast<double>(commands), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(playground_tail_commands, trace_off, playground::Trace::off)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playground_tail_commands, trace_on, playground::Trace::on)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
