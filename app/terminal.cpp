#include "terminal.hpp"

#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace terminal {

bool standard_input_is_terminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

void read_standard_input_as_bytes()
{
#if defined(_WIN32)
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

}  // namespace terminal
