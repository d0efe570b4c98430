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
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int usage_error = 2;

// The options that take their value after '=' (--history also in the next argument).
constexpr std::string_view colour_prefix = "--color=";
constexpr std::string_view history_prefix = "--history=";

constexpr std::string_view usage =
    "usage: list_playground [--trace] [--color[=WHEN]] [--history FILE] [FILE]\n"
    "       list_playground -h | --help | --version\n"
    "\n"
    "Runs the list operations on a list of your own and shows the list and its\n"
    "head and tail handles after every step. Reads one command a line from FILE,\n"
    "or from standard input without FILE or with -. Blank lines and lines whose\n"
    "first non-blank character is # are skipped. The command quit or the end of\n"
    "the input ends the session; at a terminal the input ends with Ctrl-D, or\n"
    "on Windows with Ctrl-Z then Enter.\n"
    "\n"
    "  --trace           start in trace mode, as the command trace on does: each\n"
    "                    step also shows what the list's code did, line by line,\n"
    "                    and what it cost\n"
    "  --color[=WHEN]    colour the notes, errors, release, trace and cost lines:\n"
    "                    WHEN is always (--color alone), never, or auto (without\n"
    "                    the option): at a terminal, unless NO_COLOR is set\n"
    "  --history FILE    at a terminal, recall the lines typed in earlier sessions\n"
    "                    from FILE and write this session's there at the end\n"
    "\n";

// The greeting at a terminal, before the keys that end the input there.
constexpr std::string_view greeting = "list_playground " LIST_PLAYGROUND_VERSION
                                      ": a singly linked list of your own. Type help for the "
                                      "commands, quit to end (or ";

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

// When the lines get colour (--color[=WHEN]).
enum class ColourWhen {
    automatic,  // at a terminal, unless NO_COLOR is set
    always,     // even with NO_COLOR set: the option asks for it
    never,
};

struct Input {
    std::string name = "standard input";  // for messages
    bool interactive = false;             // someone types at a terminal
    bool trace = false;                   // --trace
    ColourWhen colour = ColourWhen::automatic;
    std::string history_file;  // --history FILE, empty for none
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

// Which streams get colour. NO_COLOR set to anything but the empty text
// turns it off unless --color=always asks for it (no-color.org).
playground::Colours colours(ColourWhen when)
{
    playground::Colours chosen;
    switch (when) {
    case ColourWhen::never:
        return chosen;
    case ColourWhen::always:
        chosen.out = true;
        chosen.errors = true;
        break;
    case ColourWhen::automatic: {
        const char* const no_color = std::getenv("NO_COLOR");
        if (no_color != nullptr && *no_color != '\0') {
            return chosen;
        }
        chosen.out = terminal::standard_output_is_terminal();
        chosen.errors = terminal::standard_error_is_terminal();
        break;
    }
    }
    chosen.out = chosen.out && terminal::enable_colour(terminal::Stream::output);
    chosen.errors = chosen.errors && terminal::enable_colour(terminal::Stream::error);
    return chosen;
}

struct Outcome {
    bool any_rejected = false;  // a line was rejected
    bool read_failed = false;   // the typed lines could not be read
};

// Writes the lines of a long step (a display or a clear of a long list) as
// they come. std::cout writes to the step's record meanwhile, so they go
// through a stream of their own on standard output's buffer.
class LinesAsTheyCome final : public playground::LineOutlet {
public:
    explicit LinesAsTheyCome(playground::Colours colours)
        : out_(std::cout.rdbuf()), colours_(colours)
    {
    }

    void take_lines(const playground::Step& step, std::size_t count) override
    {
        playground::write_lines(step, count, out_, std::cerr, colours_);
    }

    // Whether everything written arrived.
    [[nodiscard]] bool written() const { return static_cast<bool>(out_); }

private:
    std::ostream out_;
    playground::Colours colours_;
};

// The lines of the input: typed at a terminal, or a script's.
class InputLines {
public:
    explicit InputLines(const Input& input) : reader_(*std::cin.rdbuf())
    {
        if (input.interactive) {
            typed_.emplace(reader_, input.history_file);
        }
    }

    enum class Read { line, refused, ended };

    // Reads the next line into `line`. Reading takes memory too (a line
    // editor's, its history's): when there is none, the line is refused
    // unread, as a step that ran out of memory is; should reading fail so
    // again at once, the input ends there, as a failed read.
    Read next(std::string_view& line)
    {
        try {
            const std::optional<std::string_view> read = typed_ ? typed_->next() : reader_.next();
            refused_ = false;
            line = read.value_or(std::string_view());
            return read ? Read::line : Read::ended;
        } catch (const std::bad_alloc&) {
            failed_ = refused_;
            refused_ = true;
            return failed_ ? Read::ended : Read::refused;
        }
    }

    [[nodiscard]] bool failed() const { return failed_ || (typed_ && typed_->failed()); }

    void save_history()
    {
        if (typed_) {
            typed_->save_history();
        }
    }

private:
    playground::LineReader reader_;
    std::optional<terminal::TypedLines> typed_;
    bool refused_ = false;
    bool failed_ = false;
};

// Runs the session over the input.
Outcome run_session(const Input& input)
{
    Outcome outcome;
    playground::Session session(
        input.interactive ? playground::Echo::off : playground::Echo::on,
        input.trace ? playground::Trace::on : playground::Trace::off);
    const playground::Colours shown = colours(input.colour);
    LinesAsTheyCome outlet(shown);
    session.set_line_outlet(&outlet);
    // At a terminal the picture fits its width, asked anew before every step
    // (a window can be resized); scripts and pipes keep the scripts' rule.
    const bool fit_to_terminal = terminal::standard_output_is_terminal();
    if (input.interactive) {
        std::cout << greeting << terminal::end_of_input_keys() << ")." << std::endl;
    }
    InputLines lines(input);
    // Once standard output has failed, nothing more can be shown.
    while (std::cout && outlet.written()) {
        std::string_view line;
        const InputLines::Read read = lines.next(line);
        if (read == InputLines::Read::ended) {
            if (input.interactive) {
                std::cout << '\n';  // ends the prompt's line before the release lines
            }
            break;
        }
        if (fit_to_terminal && read == InputLines::Read::line) {
            session.set_picture_columns(terminal::output_columns());
        }
        const playground::Step& step =
            read == InputLines::Read::line ? session.run_line(line) : session.refuse_line();
        playground::write_step(step, std::cout, std::cerr, shown);
        outcome.any_rejected = outcome.any_rejected ||
                               step.outcome == playground::LineOutcome::rejected ||
                               step.outcome == playground::LineOutcome::out_of_memory;
        // Out of memory, a script stops there; at a terminal the learner can
        // free some (clear) and go on.
        if (step.outcome == playground::LineOutcome::quit ||
            (step.outcome == playground::LineOutcome::out_of_memory && !input.interactive)) {
            break;
        }
    }
    // The list is released first, so that writing the history finds the
    // memory it needs.
    if (std::cout && outlet.written()) {
        playground::write_step(session.finish(), std::cout, std::cerr, shown);
    }
    if (!outlet.written()) {
        std::cout.setstate(std::ios::badbit);
    }
    outcome.read_failed = lines.failed();
    lines.save_history();
    return outcome;
}

// `--color=WHEN`'s WHEN, or nothing when it is none of the three.
std::optional<ColourWhen> colour_when(std::string_view when)
{
    if (when == "always") {
        return ColourWhen::always;
    }
    if (when == "never") {
        return ColourWhen::never;
    }
    if (when == "auto") {
        return ColourWhen::automatic;
    }
    return std::nullopt;
}

// Reads the options into `input` and the other arguments into `files`.
// Returns the exit status when the program ends here: after --help or
// --version, or at a usage error.
std::optional<int> read_arguments(
    const std::vector<std::string_view>& arguments,
    Input& input,
    std::vector<std::string_view>& files)
{
    for (auto next = arguments.cbegin(); next != arguments.cend();) {
        const std::string_view argument = *next++;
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
        } else if (argument == "--color") {
            input.colour = ColourWhen::always;
        } else if (argument.substr(0, colour_prefix.size()) == colour_prefix) {
            const std::string_view when = argument.substr(colour_prefix.size());
            const std::optional<ColourWhen> chosen = colour_when(when);
            if (!chosen) {
                return usage_failure(
                    "invalid argument " + playground::quoted(when) +
                    " for --color; expected always, never or auto");
            }
            input.colour = *chosen;
        } else if (
            argument == "--history" ||
            argument.substr(0, history_prefix.size()) == history_prefix) {
            std::string_view file;
            if (argument != "--history") {
                file = argument.substr(history_prefix.size());
            } else if (next != arguments.cend()) {
                file = *next++;
            }
            if (file.empty()) {
                return usage_failure("--history needs a FILE; expected --history FILE");
            }
            input.history_file = std::string(file);
        } else if (argument.size() > 1 && argument.front() == '-') {
            return usage_failure(
                "unknown option " + playground::quoted(argument) +
                "; expected -h, --help, --version, --trace, --color[=WHEN], --history FILE, - "
                "or a file");
        } else {
            files.push_back(argument);
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[])
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): main's interface
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    Input input;
    std::vector<std::string_view> files;
    if (const std::optional<int> ended = read_arguments(arguments, input, files)) {
        return *ended;
    }
    if (files.size() > 1) {
        return usage_failure(
            "too many files (" + std::to_string(files.size()) +
            "); expected at most one file, or - for standard input");
    }

    if (const std::optional<int> failure = open_input(files.empty() ? "-" : files.front(), input)) {
        return *failure;
    }
    Outcome outcome;
    try {
        outcome = run_session(input);
    } catch (const std::bad_alloc&) {
        // Only setting up can get here: every step, and every line read,
        // handles its own.
        std::cerr << "list_playground: out of memory" << std::endl;
        return EXIT_FAILURE;
    }
    const bool read_failed = outcome.read_failed || std::ferror(stdin) != 0;
    if (!output_written()) {
        return EXIT_FAILURE;
    }
    if (read_failed) {
        std::cerr << "list_playground: reading " << input.name << " failed" << std::endl;
        return EXIT_FAILURE;
    }
    return outcome.any_rejected ? EXIT_FAILURE : EXIT_SUCCESS;
}
