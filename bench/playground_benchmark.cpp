// The playground's cost per command: a script of N commands (head 0, then
// tail 1 to tail N - 1) read by the line reader, run by a session and each
// step written as list_playground writes it, echo and picture included, up to
// the release of the N nodes at the end, once with the trace off and once on.
// Standard output and error go to a buffer that discards. The fitted order
// shows that a step costs the same whatever the list's length.
//
// And one step that walks a list of N nodes (`delete N+1`, which finds no
// node there and changes nothing), with the trace off and on: what recording
// each event, and each kept moment, adds to a link followed.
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

void playground_tail_commands(benchmark::State& state, playground::Trace trace, bool moments)
{
    const std::int64_t commands = state.range(0);
    std::stringbuf input(tail_script(commands), std::ios::in);
    list_bench::DiscardingBuffer discarded;
    std::ostream out(&discarded);
    for (auto _ : state) {
        input.pubseekpos(0, std::ios::in);
        playground::LineReader reader(input);
        playground::Session session(playground::Echo::on, trace);
        session.set_moments(moments);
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

void playground_walk(benchmark::State& state, playground::Trace trace, bool moments)
{
    const std::int64_t length = state.range(0);
    playground::Session session(playground::Echo::on, trace);
    session.set_moments(moments);
    for (std::int64_t value = 0; value < length; ++value) {
        session.run_line("head " + std::to_string(value));
    }
    const std::string walk = "delete " + std::to_string(length + 1);
    list_bench::DiscardingBuffer discarded;
    std::ostream out(&discarded);
    for (auto _ : state) {
        playground::write_step(session.run_line(walk), out, out);
    }
    state.SetComplexityN(length);
}

}  // namespace

BENCHMARK_CAPTURE(playground_walk, trace_off, playground::Trace::off, false)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playground_walk, trace_on, playground::Trace::on, false)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playground_walk, trace_on_moments, playground::Trace::on, true)
    ->RangeMultiplier(10)
    ->Range(1'000, 100'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(playground_tail_commands, trace_off, playground::Trace::off, false)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playground_tail_commands, trace_on, playground::Trace::on, false)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(playground_tail_commands, trace_on_moments, playground::Trace::on, true)
    ->RangeMultiplier(10)
    ->Range(1'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
