// The playground's one platform-specific place: what it asks of the terminal
// and of the platform, and the reading of the lines typed at a terminal.
#ifndef TERMINAL_HPP
#define TERMINAL_HPP

#include "playground_line_reader.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// Whether standard input, output or error is a terminal (someone typing,
// someone reading) rather than a file or a pipe.
bool standard_input_is_terminal();
bool standard_output_is_terminal();
bool standard_error_is_terminal();

// Makes standard input deliver its bytes unchanged. On Windows it is a text
// stream, which turns CR LF into LF and ends the input at a Ctrl-Z byte; the
// playground handles CR LF itself and reads a Ctrl-Z as a byte of a line.
// Elsewhere there is nothing to do.
void read_standard_input_as_bytes();

// The keys that end the input at a terminal: "Ctrl-D", or on Windows, whose
// console ends it with a line that starts with Ctrl-Z, "Ctrl-Z then Enter".
std::string_view end_of_input_keys();

// The width in columns of the terminal on standard output, asked anew at
// every call so that a resized window is followed: COLUMNS when it holds a
// number from 1 to 65535, otherwise what the terminal says; 0 when it says
// nothing.
std::size_t output_columns();

enum class Stream { output, error };

// Gets the terminal on `stream` ready to show colour (SGR escapes): a
// Windows console needs its virtual-terminal processing switched on, and
// gets its mode back at exit; elsewhere, and for a file or a pipe, there is
// nothing to do. False when the console cannot show them.
bool enable_colour(Stream stream);

// The lines typed at the terminal on standard input, each after the prompt
// "> ". With libedit, when standard output is a terminal too, a line can be
// edited (arrows, Home, End, Ctrl-A, E, K, U, W, L) and this session's lines
// are kept in a history (Up, Down, Ctrl-R), which is read from
// `history_file` at the start when that file exists and written to it by
// save_history(); an empty name keeps no file. Otherwise the prompt is
// written to standard output and the line read with `reader`, as a script
// is, and a history file is not used (one warning says so).
class TypedLines {
public:
    TypedLines(playground::LineReader& reader, const std::string& history_file);
    ~TypedLines();

    TypedLines(const TypedLines&) = delete;
    TypedLines& operator=(const TypedLines&) = delete;
    TypedLines(TypedLines&&) = delete;
    TypedLines& operator=(TypedLines&&) = delete;

    // The next line without its line end, or nothing at the end of the input
    // (or when reading failed). The view is valid until the next call.
    std::optional<std::string_view> next();

    // Whether the line editor could not read the terminal (a plain read's
    // failure shows on std::cin's stream as a script's does).
    [[nodiscard]] bool failed() const;

    // Writes the history to the file named at the start, if any: into a new
    // file beside it, which then replaces it, so that a write that fails gets
    // a one-line warning on standard error and leaves the old file whole.
    void save_history();

private:
    struct Editor;  // libedit's state, when lines are edited
    playground::LineReader* reader_;
    std::unique_ptr<Editor> editor_;
};

}  // namespace terminal

#endif  // TERMINAL_HPP
