// The functions that the page's script calls in the WebAssembly module: one
// session for the page's lifetime, whose answers are its own storage, valid
// until the next call. No exception reaches the script: an answer is null
// only when the session could not even be made, memory being that short.
#include "page_session.hpp"

#include "playground_line_reader.hpp"

#include <cstddef>
#include <string>

namespace {

page::Session& page_session()
{
    static page::Session session;
    return session;
}

}  // namespace

// The line comes as bytes and a length, so that any bytes reach the session,
// a NUL among them too.
extern "C" const char* page_run_line(const char* line, std::size_t length)
{
    try {
        return page_session().run_line(std::string_view(line, length)).c_str();
    } catch (...) {
        return nullptr;
    }
}

extern "C" const char* page_list()
{
    try {
        return page_session().list_json().c_str();
    } catch (...) {
        return nullptr;
    }
}

// The command table, for the page's help.
extern "C" const char* page_commands()
{
    try {
        static const std::string commands = page::commands_json();
        return commands.c_str();
    } catch (...) {
        return nullptr;
    }
}

// The demonstration's lines as they are to run now, one step at a time;
// valid until the next call.
extern "C" const char* page_demo()
{
    try {
        static std::string demo;
        demo = page_session().demo_json();
        return demo.c_str();
    } catch (...) {
        return nullptr;
    }
}

// What a line would do, run on a copy of the session; valid until the next call.
extern "C" const char* page_try_line(const char* line, std::size_t length)
{
    try {
        return page_session().try_line(std::string_view(line, length)).c_str();
    } catch (...) {
        return nullptr;
    }
}

// What a line would run, without running it; valid until the next call.
extern "C" const char* page_parse_line(const char* line, std::size_t length)
{
    try {
        static std::string parsed;
        parsed = page::parsed_line_json(std::string_view(line, length));
        return parsed.c_str();
    } catch (...) {
        return nullptr;
    }
}

// The most bytes of a line worth passing: one more than the longest line
// that the session takes, so that a longer line, cut there, is still
// rejected as too long.
extern "C" std::size_t page_line_bytes()
{
    return playground::max_line_bytes + 1;
}
