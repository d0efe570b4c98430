// The playground's one platform-specific place: how standard input is read.
#ifndef TERMINAL_HPP
#define TERMINAL_HPP

namespace terminal {

// Whether standard input is a terminal (someone typing) rather than a file or
// a pipe.
bool standard_input_is_terminal();

// Makes standard input deliver its bytes unchanged. On Windows it is a text
// stream, which turns CR LF into LF and ends the input at a Ctrl-Z byte; the
// playground handles CR LF itself and reads a Ctrl-Z as a byte of a line.
// Elsewhere there is nothing to do.
void read_standard_input_as_bytes();

}  // namespace terminal

#endif  // TERMINAL_HPP
