// The playground: runs the five list operations on a list of the learner's
// own, one command line at a time, and shows the list and its handles after
// every step. The work is done by the playground library; this is its entry
// point: the arguments, the input, the prompt and the exit status.
#include "playground_command.hpp"
#include "playground_line_reader.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"
#include "terminal.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int usage_error = 2;

constexpr std::string_view usage =
    "usage: list_playground [--trace] [FILE]\n"
    "       list_playground -h | --help | --version\n"
    "\n"
    "Runs the list operations on a list of your own and shows the list and its\n"
    "head and tail handles after every step. Reads one command a line from FILE,\n"
    "or from standard input without FILE or with -. Blank lines and lines whose\n"
    "first non-blank character is # are skipped. --trace starts in trace mode,\n"
    "as the command trace on does: each step also shows what the list's code\n"
    "did, line by line, and what it cost.\n"
    "\n";

constexpr std::string_view greeting = "list_playground " LIST_PLAYGROUND_VERSION
                                      ": a singly linked list of your own. Type help for the "
                                      "commands, quit to end.";

int usage_failure(const std::string& message)
{
    std::cerr << "list_playground: " << message << std::endl;
    return usage_error;
}

// Flushes standard output and tells whether everything written to it arrived;
// reports it when not.
bool output_written()
{
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "list_playground: writing standard output failed" << std::endl;
        return false;
    }
    return true;
}

int exit_status_after_output()
{
    return output_written() ? EXIT_SUCCESS : EXIT_FAILURE;
}

struct Input {
    std::string name = "standard input";  // for messages
    bool interactive = false;             // someone types at a terminal
    bool trace = false;                   // --trace
};

// Makes standard input the input named by `argument` (`-`: standard input
// itself), read as bytes. Returns the usage error's exit status when there
// is no such input.
std::optional<int> open_input(std::string_view argument, Input& input)
{
    if (argument == "-") {
        terminal::read_standard_input_as_bytes();
        input.interactive = terminal::standard_input_is_terminal();
        return std::nullopt;
    }
    // The file takes standard input's place (in binary mode), so that both
    // are read alike.
    const std::string path(argument);
    input.name = playground::quoted(argument, 200);
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return usage_failure("cannot read " + input.name + ": it is a directory");
    }
    errno = 0;
    if (std::freopen(path.c_str(), "rb", stdin) == nullptr) {
        const int error = errno;
        return usage_failure(
            "cannot open " + input.name +
            (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    return std::nullopt;
}

// Runs the session over the input; tells whether any line was rejected.
bool run_session(const Input& input)
{
    bool any_rejected = false;
    playground::Session session(
        input.interactive ? playground::Echo::off : playground::Echo::on,
        input.trace ? playground::Trace::on : playground::Trace::off);
    if (input.interactive) {
        std::cout << greeting << std::endl;
    }
    playground::LineReader reader(*std::cin.rdbuf());
    // Once standard output has failed, nothing more can be shown.
    while (std::cout) {
        if (input.interactive) {
            std::cout << "> " << std::flush;
        }
        const std::optional<std::string_view> line = reader.next();
        if (!line) {
            if (input.interactive) {
                std::cout << '\n';  // ends the prompt's line before the release lines
            }
            break;
        }
        const playground::Step& step = session.run_line(*line);
        playground::write_step(step, std::cout, std::cerr);
        any_rejected = any_rejected || step.outcome == playground::LineOutcome::rejected ||
                       step.outcome == playground::LineOutcome::out_of_memory;
        // Out of memory, a script stops there; at a terminal the learner can
        // free some (clear) and go on.
        if (step.outcome == playground::LineOutcome::quit ||
            (step.outcome == playground::LineOutcome::out_of_memory && !input.interactive)) {
            break;
        }
    }
    if (std::cout) {
        playground::write_step(session.finish(), std::cout, std::cerr);
    }
    return any_rejected;
}

}  // namespace

int main(int argc, char* argv[])
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's interface
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    Input input;
    std::vector<std::string_view> files;
    for (const std::string_view argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            std::cout << usage << playground::help_text();
            return exit_status_after_output();
        }
        if (argument == "--version") {
            std::cout << "list_playground " LIST_PLAYGROUND_VERSION "\n";
            return exit_status_after_output();
        }
        if (argument == "--trace") {
            input.trace = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            return usage_failure(
                "unknown option " + playground::quoted(argument) +
                "; expected -h, --help, --version, --trace, - or a file");
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() > 1) {
        return usage_failure(
            "too many files (" + std::to_string(files.size()) +
            "); expected at most one file, or - for standard input");
    }

    if (const std::optional<int> failure = open_input(files.empty() ? "-" : files.front(), input)) {
        return *failure;
    }
    const bool any_rejected = run_session(input);
    const bool read_failed = std::ferror(stdin) != 0;
    if (!output_written()) {
        return EXIT_FAILURE;
    }
    if (read_failed) {
        std::cerr << "list_playground: reading " << input.name << " failed" << std::endl;
        return EXIT_FAILURE;
    }
    return any_rejected ? EXIT_FAILURE : EXIT_SUCCESS;
}
