#include "terminal.hpp"

#include "playground_command.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#if defined(LIST_PLAYGROUND_LIBEDIT)
#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <histedit.h>
#include <new>
#include <sys/stat.h>
#include <utility>
#endif

namespace terminal {

namespace {

void warn(const std::string& message)
{
    std::cerr << "list_playground: warning: " << message << std::endl;
}

// A width that COLUMNS may give: a terminal says its own in 16 bits.
constexpr std::size_t widest_terminal = 65535;

// COLUMNS as a width, or 0 when it holds none.
std::size_t columns_from_environment()
{
    const char* const value = std::getenv("COLUMNS");
    if (value == nullptr) {
        return 0;
    }
    const std::string_view text(value);
    std::size_t columns = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), columns);
    if (error != std::errc() || end != text.data() + text.size() || columns > widest_terminal) {
        return 0;
    }
    return columns;
}

#if defined(_WIN32)
// The console modes that enable_colour changed, given back at exit.
struct ConsoleModes {
    HANDLE output = nullptr;
    DWORD output_mode = 0;
    HANDLE error = nullptr;
    DWORD error_mode = 0;

    ConsoleModes() = default;
    ConsoleModes(const ConsoleModes&) = delete;
    ConsoleModes& operator=(const ConsoleModes&) = delete;
    ConsoleModes(ConsoleModes&&) = delete;
    ConsoleModes& operator=(ConsoleModes&&) = delete;
    ~ConsoleModes()
    {
        if (output != nullptr) {
            SetConsoleMode(output, output_mode);
        }
        if (error != nullptr) {
            SetConsoleMode(error, error_mode);
        }
    }
};
#endif

}  // namespace

bool standard_input_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

bool standard_output_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

bool standard_error_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void read_standard_input_as_bytes()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

std::string_view end_of_input_keys()
{
#if defined(_WIN32)
    return "Ctrl-Z then Enter";
#else
    return "Ctrl-D";
#endif
}

std::size_t output_columns()
{
    if (const std::size_t columns = columns_from_environment(); columns > 0) {
        return columns;
    }
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen) == 0) {
        return 0;
    }
    return static_cast<std::size_t>(screen.srWindow.Right - screen.srWindow.Left + 1);
#else
    winsize size{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl's interface
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
#endif
}

bool enable_colour(Stream stream)
{
#if defined(_WIN32)
    static ConsoleModes changed;
    const bool output = stream == Stream::output;
    const HANDLE handle = GetStdHandle(output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) {
        return true;  // not a console: the escapes go on as bytes
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return true;
    }
    if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
        return false;  // a console older than Windows 10
    }
    (output ? changed.output : changed.error) = handle;
    (output ? changed.output_mode : changed.error_mode) = mode;
    return true;
#else
    static_cast<void>(stream);
    return true;
#endif
}

#if defined(LIST_PLAYGROUND_LIBEDIT)

namespace {

// The history keeps this many lines, in the session and in its file.
constexpr int history_lines = 1000;

char* prompt(EditLine* /*editor*/)
{
    static std::array<char, 3> text{'>', ' ', '\0'};
    return text.data();
}

// Whether `line` holds more than blanks.
bool has_words(std::string_view line)
{
    return line.find_first_not_of(" \t") != std::string_view::npos;
}

}  // namespace

// NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): el_set and history take
// their arguments so.
struct TypedLines::Editor {
    History* kept;  // the lines typed so far
    EditLine* editor;
    HistEvent event{};
    std::string file;    // the history file, empty for none
    bool write = false;  // whether save_history writes the file
    bool failed = false;
    std::string line;

    explicit Editor(std::string history_file)
        : kept(history_init()), editor(el_init("list_playground", stdin, stdout, stderr)),
          file(std::move(history_file))
    {
        // A line is kept here without allocating, so that reading one works
        // when memory has run out.
        line.reserve(playground::max_line_bytes + 1);
        if (!ready()) {
            return;
        }
        history(kept, &event, H_SETSIZE, history_lines);
        history(kept, &event, H_SETUNIQUE, 1);
        el_set(editor, EL_EDITOR, "emacs");
        el_set(editor, EL_PROMPT, prompt);
        el_set(editor, EL_HIST, history, kept);
        // The terminal is given back as it was when a signal stops or ends
        // the program, and a resized window is redrawn.
        el_set(editor, EL_SIGNAL, 1);
        // Bound here even where libedit's emacs keys bind them so already.
        el_set(editor, EL_BIND, "^R", "em-inc-search-prev", nullptr);
        el_set(editor, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
        el_set(editor, EL_BIND, "\\e[1~", "ed-move-to-beg", nullptr);
        el_set(editor, EL_BIND, "\\e[4~", "ed-move-to-end", nullptr);
        if (!file.empty()) {
            read_history();
        }
    }

    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    Editor(Editor&&) = delete;
    Editor& operator=(Editor&&) = delete;

    ~Editor()
    {
        if (editor != nullptr) {
            el_end(editor);
        }
        if (kept != nullptr) {
            history_end(kept);
        }
    }

    // Whether libedit could set itself up (it allocates).
    [[nodiscard]] bool ready() const { return kept != nullptr && editor != nullptr; }

    // Reads the history file when it exists. One that cannot be read, or is
    // no history, is left as it is: save_history will not write over it.
    void read_history()
    {
        const std::string name = playground::quoted(file, 200);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(file, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            write = true;
            return;
        }
        if (status.type() == std::filesystem::file_type::directory) {
            warn("cannot read the history file " + name + ": it is a directory");
            return;
        }
        // A pipe or a device could keep the session waiting, or never hold a history.
        if (status.type() != std::filesystem::file_type::regular) {
            warn(
                "cannot read the history file " + name +
                ": it is not a regular file; it is left as it is");
            return;
        }
        errno = 0;
        std::FILE* const readable = std::fopen(file.c_str(), "r");
        if (readable == nullptr) {
            const int reason = errno;
            warn(
                "cannot read the history file " + name + ": " + std::strerror(reason) +
                "; it is left as it is");
            return;
        }
        const bool empty = std::fgetc(readable) == EOF;
        std::fclose(readable);
        if (!empty && history(kept, &event, H_LOAD, file.c_str()) < 0) {
            warn(
                "cannot read the history file " + name +
                ": it is not a history of typed lines; it is left as it is");
            return;
        }
        write = true;
    }

    // Writes the history into a new file beside the old one and renames it
    // over the old, so that a write that fails (a full disk, a folder that
    // cannot be written) leaves the old file whole, with one warning.
    void save()
    {
        if (!write) {
            return;
        }
        try {
            const std::string failure = write_history();
            if (!failure.empty()) {
                std::error_code error;
                const bool old_file = std::filesystem::exists(file, error);
                warn(
                    "cannot write the history file " + playground::quoted(file, 200) + ": " +
                    failure + (old_file ? "; the old one is left as it was" : ""));
            }
        } catch (const std::bad_alloc&) {
            // No memory even to say so; the old file is whole all the same.
        }
    }

    // Empty when the history is written, otherwise what went wrong.
    std::string write_history()
    {
        // Through a symbolic link, the file that it names is replaced.
        std::error_code error;
        std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
        if (error) {
            target = file;
        }
        std::string written = target.string() + ".XXXXXX";
        errno = 0;
        const int descriptor = mkstemp(written.data());
        if (descriptor < 0) {
            return std::strerror(errno);
        }
        // The old file's permissions stay; a new one is the user's alone, as
        // mkstemp makes it.
        struct stat old_file {};
        if (stat(target.c_str(), &old_file) == 0) {
            fchmod(descriptor, old_file.st_mode & 07777U);
        }
        std::FILE* const stream = fdopen(descriptor, "w");
        if (stream == nullptr) {
            const int reason = errno;
            close(descriptor);
            unlink(written.c_str());
            return std::strerror(reason);
        }
        // libedit does not check its writes, so the stream is asked.
        errno = 0;
        const bool saved = history(kept, &event, H_SAVE_FP, stream) >= 0 &&
                           std::fflush(stream) == 0 && std::ferror(stream) == 0 &&
                           fsync(descriptor) == 0;
        const int reason = errno != 0 ? errno : EIO;
        if (std::fclose(stream) != 0 || !saved ||
            std::rename(written.c_str(), target.c_str()) != 0) {
            const int failure = saved ? errno : reason;
            unlink(written.c_str());
            return std::strerror(failure);
        }
        return {};
    }

    std::optional<std::string_view> next()
    {
        int count = 0;
        const char* const typed = el_gets(editor, &count);
        if (typed == nullptr) {
            failed = count < 0;
            return std::nullopt;
        }
        // A line longer than max_line_bytes is kept as its first
        // max_line_bytes + 1 bytes, which the session rejects as too long.
        std::string_view text(typed);
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        line.assign(text.substr(0, playground::max_line_bytes + 1));
        // A line too long for the session is not kept: it is rejected unread.
        if (has_words(line) && line.size() <= playground::max_line_bytes) {
            history(kept, &event, H_ENTER, line.c_str());
        }
        return std::string_view(line);
    }
};
// NOLINTEND(cppcoreguidelines-pro-type-vararg)

TypedLines::TypedLines(playground::LineReader& reader, const std::string& history_file)
    : reader_(&reader)
{
    if (!standard_output_is_terminal()) {
        if (!history_file.empty()) {
            warn(
                "lines are not edited when standard output is not a terminal, so the history "
                "file " +
                playground::quoted(history_file, 200) + " is not used");
        }
        return;
    }
    // Characters as the terminal's locale encodes them, which libedit takes
    // when it starts, so that a typed UTF-8 character is edited as one.
    std::setlocale(LC_CTYPE, "");
    auto editor = std::make_unique<Editor>(history_file);
    if (editor->ready()) {
        editor_ = std::move(editor);
    }
}

#else

// Without libedit no line is edited.
struct TypedLines::Editor {};

TypedLines::TypedLines(playground::LineReader& reader, const std::string& history_file)
    : reader_(&reader)
{
    if (!history_file.empty()) {
        warn(
            "this build edits no typed lines, so the history file " +
            playground::quoted(history_file, 200) + " is not used");
    }
}

#endif

TypedLines::~TypedLines() = default;

std::optional<std::string_view> TypedLines::next()
{
#if defined(LIST_PLAYGROUND_LIBEDIT)
    if (editor_) {
        return editor_->next();
    }
#endif
    std::cout << "> " << std::flush;
    return reader_->next();
}

bool TypedLines::failed() const
{
#if defined(LIST_PLAYGROUND_LIBEDIT)
    return editor_ && editor_->failed;
#else
    return false;
#endif
}

void TypedLines::save_history()
{
#if defined(LIST_PLAYGROUND_LIBEDIT)
    if (editor_) {
        editor_->save();
    }
#endif
}

}  // namespace terminal
