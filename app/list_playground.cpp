// The playground: runs the five list operations on a list of the learner's
// own, one command line at a time, and shows the list and its handles after
// every step. The work is done by the playground library; this is its entry
// point: the arguments, the input, the prompt and the exit status.
#include "playground_command.hpp"
#include "playground_line_reader.hpp"
#include "playground_session.hpp"
#include "playground_step.hpp"
#include "terminal.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int usage_error = 2;

// --color's value comes after '=' (--history's and --step's also in the next argument).
constexpr std::string_view colour_prefix = "--color=";

constexpr std::string_view usage =
    "usage: list_playground [--trace] [--color[=WHEN]] [--history FILE] [FILE]\n"
    "       list_playground [--trace] [--color[=WHEN]] [--history FILE] --step FILE\n"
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
    "  --step FILE       run the lesson FILE one command at a time, each after its\n"
    "                    comment lines (the teacher's words, shown without the #);\n"
    "                    at a terminal Enter runs the lesson's next command, and a\n"
    "                    command typed instead runs first; from a file or a pipe\n"
    "                    the lesson runs on without waiting\n"
    "\n";

// The greeting at a terminal, before the keys that end the input there.
constexpr std::string_view greeting = "list_playground " LIST_PLAYGROUND_VERSION
                                      ": a singly linked list of your own. Type help for the "
                                      "commands, quit to end (or ";
// The same for a lesson.
constexpr std::string_view lesson_greeting =
    "list_playground " LIST_PLAYGROUND_VERSION ": a lesson, one step at a time. Enter runs its "
    "next command; a command that you type instead runs first. quit ends it (or ";
// At a terminal once a lesson has run its last command.
constexpr std::string_view lesson_end =
    "(end of the lesson: your own commands now; quit ends the session, or ";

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
    std::string lesson_file;   // --step FILE, empty for none
};

// Opens the file `path` with `open`, which returns whether it could, and
// sets errno when it cannot. Returns the usage error's exit status when the
// file cannot be read.
template <typename Open>
std::optional<int> open_file(const std::string& path, const std::string& name, Open open)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        return usage_failure("cannot read " + name + ": it is a directory");
    }
    errno = 0;
    if (!open()) {
        const int error = errno;
        return usage_failure(
            "cannot open " + name +
            (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    return std::nullopt;
}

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
    return open_file(
        path, input.name, [&path] { return std::freopen(path.c_str(), "rb", stdin) != nullptr; });
}

// The lesson's file, read as bytes through C's stdio, which tells a read
// error from the end of the file: std::filebuf does not (libstdc++'s throws
// from within the stream instead), and a lesson cut short must not pass for
// a whole one.
class LessonFile final : public std::streambuf {
public:
    // False, with errno set, when `path` cannot be opened.
    bool open(const std::string& path)
    {
        file_.reset(std::fopen(path.c_str(), "rb"));
        return file_ != nullptr;
    }

    // Whether reading stopped at an error rather than at the end.
    [[nodiscard]] bool failed() const { return file_ != nullptr && std::ferror(file_.get()) != 0; }

protected:
    int_type underflow() override
    {
        // Nothing more once the file has ended or failed.
        if (file_ == nullptr || std::feof(file_.get()) != 0 || std::ferror(file_.get()) != 0) {
            return traits_type::eof();
        }
        const std::size_t read = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        if (read == 0) {
            return traits_type::eof();
        }
        setg(
            buffer_.data(),
            buffer_.data(),
            std::next(buffer_.data(), static_cast<std::ptrdiff_t>(read)));
        return traits_type::to_int_type(buffer_.front());
    }

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> file_;
    std::array<char, 4096> buffer_{};
};

// Opens the lesson of --step FILE into `lesson`; standard input stays where
// the learner types. Returns the usage error's exit status when the lesson
// cannot be read.
std::optional<int> open_lesson(const Input& input, LessonFile& lesson)
{
    terminal::read_standard_input_as_bytes();
    return open_file(input.lesson_file, playground::quoted(input.lesson_file, 200), [&] {
        return lesson.open(input.lesson_file);
    });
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

// A session and what its steps are shown with.
class Runner {
public:
    Runner(const Input& input, playground::Echo echo)
        : session_(echo, input.trace ? playground::Trace::on : playground::Trace::off),
          shown_(colours(input.colour)), outlet_(shown_),
          // At a terminal the picture fits its width, asked anew before every
          // step (a window can be resized); scripts and pipes keep the
          // scripts' rule.
          fit_to_terminal_(terminal::standard_output_is_terminal()), interactive_(input.interactive)
    {
        session_.set_line_outlet(&outlet_);
    }

    playground::Session& session() { return session_; }

    // Whether standard output still takes what is shown: once it has
    // failed, nothing more can be shown.
    [[nodiscard]] bool writable() const { return std::cout && outlet_.written(); }

    // Runs `line`, or refuses it unread when it is nothing (reading it ran
    // out of memory); the step is shown by show().
    const playground::Step& run(std::optional<std::string_view> line)
    {
        if (!line) {
            return session_.refuse_line();
        }
        if (fit_to_terminal_) {
            session_.set_picture_columns(terminal::output_columns());
        }
        return session_.run_line(*line);
    }

    // Shows the step; false when the session ends there.
    bool show(const playground::Step& step)
    {
        playground::write_step(step, std::cout, std::cerr, shown_);
        outcome_.any_rejected = outcome_.any_rejected ||
                                step.outcome == playground::LineOutcome::rejected ||
                                step.outcome == playground::LineOutcome::out_of_memory;
        // Out of memory, a script stops there; at a terminal the learner can
        // free some (clear) and go on.
        return step.outcome != playground::LineOutcome::quit &&
               (step.outcome != playground::LineOutcome::out_of_memory || interactive_);
    }

    // Releases the list and shows its release lines, and saves the typed
    // lines' history (after the release, so that writing it finds the memory
    // it needs).
    Outcome finish(InputLines& lines)
    {
        if (writable()) {
            playground::write_step(session_.finish(), std::cout, std::cerr, shown_);
        }
        if (!outlet_.written()) {
            std::cout.setstate(std::ios::badbit);
        }
        outcome_.read_failed = lines.failed();
        lines.save_history();
        return outcome_;
    }

private:
    playground::Session session_;
    playground::Colours shown_;
    LinesAsTheyCome outlet_;
    bool fit_to_terminal_;
    bool interactive_;
    Outcome outcome_;
};

// Reads the next line of the input and runs it; false when the session ends
// there (the end of the input, quit).
bool run_next_line(Runner& runner, InputLines& lines, bool interactive)
{
    std::string_view line;
    const InputLines::Read read = lines.next(line);
    if (read == InputLines::Read::ended) {
        if (interactive) {
            std::cout << '\n';  // ends the prompt's line before the release lines
        }
        return false;
    }
    return runner.show(
        runner.run(read == InputLines::Read::line ? std::optional(line) : std::nullopt));
}

// Runs the session over the input.
Outcome run_session(const Input& input)
{
    Runner runner(input, input.interactive ? playground::Echo::off : playground::Echo::on);
    if (input.interactive) {
        std::cout << greeting << terminal::end_of_input_keys() << ")." << std::endl;
    }
    InputLines lines(input);
    while (runner.writable() && run_next_line(runner, lines, input.interactive)) {
    }
    return runner.finish(lines);
}

// A lesson's text as it is shown: its bytes as they are, but control bytes
// (which could move the cursor or change colours) as \xHH, and at most
// `max_length` bytes of it, then "...".
void append_shown(std::string& out, std::string_view text, std::size_t max_length)
{
    constexpr std::string_view hex_digits = "0123456789ABCDEF";
    constexpr unsigned char delete_byte = 0x7F;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index == max_length) {
            out += "...";
            return;
        }
        const auto byte = static_cast<unsigned char>(text[index]);
        if ((byte < ' ' && byte != '\t') || byte == delete_byte) {
            out += "\\x";
            out += hex_digits.at(byte / 16U);
            out += hex_digits.at(byte % 16U);
        } else {
            out += text[index];
        }
    }
}

// The most bytes that append_shown writes for `max_length` bytes.
constexpr std::size_t shown_bytes(std::size_t max_length)
{
    return max_length * 4 + 3;
}

// How much of the lesson's next command the prompt shows.
constexpr std::size_t prompt_command_bytes = 60;

// A lesson's line without its surrounding blanks, and without the UTF-8
// byte order mark that may start its first line.
std::string_view lesson_text(std::string_view line, std::size_t number)
{
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (number == 1 && line.substr(0, byte_order_mark.size()) == byte_order_mark) {
        line.remove_prefix(byte_order_mark.size());
    }
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    return line.substr(begin, line.find_last_not_of(" \t") - begin + 1);
}

// At a terminal, before the lesson's next command `text`: says what Enter
// runs, and runs the lines typed instead until Enter is pressed on a line
// without words. False when the session ends (the end of the input, quit).
bool wait_for_enter(
    Runner& runner,
    InputLines& typed,
    std::string_view text,
    std::size_t lines_before,
    std::string& prompt)
{
    prompt = "(Enter: ";
    append_shown(prompt, text, prompt_command_bytes);
    prompt += ')';
    for (;;) {
        std::cout << prompt << std::endl;
        std::string_view line;
        const InputLines::Read read = typed.next(line);
        if (read == InputLines::Read::ended) {
            std::cout << '\n';  // ends the prompt's line before the release lines
            return false;
        }
        if (read == InputLines::Read::line && lesson_text(line, 0).empty()) {
            return true;
        }
        // A line of the learner's own, unechoed as the terminal shows it,
        // and numbered as the lesson's line that waits.
        runner.session().set_echo(playground::Echo::off);
        runner.session().set_line_number(lines_before);
        if (!runner.show(
                runner.run(read == InputLines::Read::line ? std::optional(line) : std::nullopt)) ||
            !runner.writable()) {
            return false;
        }
    }
}

// Runs the lesson of --step FILE, read from `file` line by line: the words
// of its comment lines are shown as they are read, so none is kept, and at
// a terminal each command waits for Enter.
Outcome run_lesson(const Input& input, LessonFile& file)
{
    Runner runner(input, playground::Echo::on);
    if (input.interactive) {
        std::cout << lesson_greeting << terminal::end_of_input_keys() << ")." << std::endl;
    }
    // The lines typed at a terminal; from a file or a pipe none is read.
    InputLines typed(input);
    playground::LineReader lesson(file);
    std::size_t number = 0;      // of the lesson's line
    bool after_command = false;  // whether the last line but blank ones held a command
    bool going = true;
    // Taken once, so that showing words and prompts takes no memory.
    std::string words_line;
    words_line.reserve(shown_bytes(playground::max_line_bytes));
    std::string prompt;
    prompt.reserve(shown_bytes(prompt_command_bytes) + 16);
    while (going && runner.writable()) {
        const std::optional<std::string_view> line = lesson.next();
        if (!line) {
            break;
        }
        ++number;
        const std::string_view text = lesson_text(*line, number);
        std::string_view words;
        const bool comment = playground::comment_words(text, words);
        if (input.interactive && !comment && !text.empty()) {
            going = wait_for_enter(runner, typed, text, number - 1, prompt);
            if (!going) {
                break;
            }
            runner.session().set_echo(playground::Echo::on);
            runner.session().set_line_number(number - 1);
        }
        const playground::Step& step = runner.run(*line);
        // A blank line sets the words of a step apart from the step before.
        if (comment && after_command) {
            std::cout << '\n';
        }
        if (!text.empty()) {
            after_command = !comment;
        }
        // A challenge that the line sets is shown by the session's own
        // "challenge: reach ..." line.
        if (comment && !step.challenge_set && line->size() <= playground::max_line_bytes) {
            words_line.clear();
            append_shown(words_line, words, playground::max_line_bytes);
            std::cout << words_line << '\n';
        }
        going = runner.show(step);
    }
    // At a terminal the learner goes on with commands of their own, to meet
    // the lesson's last challenge, until the end of the input or quit; not
    // after a lesson that could not be read to its end.
    if (going && input.interactive && runner.writable() && !file.failed()) {
        runner.session().set_echo(playground::Echo::off);
        std::cout << lesson_end << terminal::end_of_input_keys() << ')' << std::endl;
        while (runner.writable() && run_next_line(runner, typed, true)) {
        }
    }
    return runner.finish(typed);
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

// When `argument` is the option `name` that takes a FILE (--history, --step),
// its FILE: after '=', or the next of `arguments`, which `next` then passes;
// empty when there is none. Nothing for another argument.
std::optional<std::string_view> file_of_option(
    std::string_view name,
    std::string_view argument,
    std::vector<std::string_view>::const_iterator& next,
    const std::vector<std::string_view>& arguments)
{
    if (argument == name) {
        return next != arguments.cend() ? *next++ : std::string_view();
    }
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
        argument[name.size()] == '=') {
        return argument.substr(name.size() + 1);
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
        } else if (const auto history = file_of_option("--history", argument, next, arguments)) {
            if (history->empty()) {
                return usage_failure("--history needs a FILE; expected --history FILE");
            }
            input.history_file = std::string(*history);
        } else if (const auto lesson = file_of_option("--step", argument, next, arguments)) {
            if (lesson->empty()) {
                return usage_failure("--step needs a FILE; expected --step FILE");
            }
            input.lesson_file = std::string(*lesson);
        } else if (argument.size() > 1 && argument.front() == '-') {
            return usage_failure(
                "unknown option " + playground::quoted(argument) +
                "; expected -h, --help, --version, --trace, --color[=WHEN], --history FILE, "
                "--step FILE, - or a file");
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

    LessonFile lesson;
    if (!input.lesson_file.empty()) {
        if (!files.empty()) {
            return usage_failure("a file beside --step FILE; expected --step FILE alone");
        }
        if (const std::optional<int> failure = open_lesson(input, lesson)) {
            return *failure;
        }
        input.interactive = terminal::standard_input_is_terminal();
    } else if (
        const std::optional<int> failure = open_input(files.empty() ? "-" : files.front(), input)) {
        return *failure;
    }
    Outcome outcome;
    try {
        outcome = input.lesson_file.empty() ? run_session(input) : run_lesson(input, lesson);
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
    if (lesson.failed()) {
        std::cerr << "list_playground: reading " << playground::quoted(input.lesson_file, 200)
                  << " failed" << std::endl;
        return EXIT_FAILURE;
    }
    return outcome.any_rejected ? EXIT_FAILURE : EXIT_SUCCESS;
}
