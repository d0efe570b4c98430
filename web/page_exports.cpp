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

// The text that `answer` gives, or null when it throws.
template <typename Answer>
const char* answered(Answer answer) noexcept
{
    try {
        return answer().c_str();
    } catch (...) {
        return nullptr;
    }
}

// For answers made anew at each call, kept until the next.
std::string& kept_answer()
{
    static std::string kept;
    return kept;
}

}  // namespace

// The line comes as bytes and a length, so that any bytes reach the session,
// a NUL among them too.
extern "C" const char* page_run_line(const char* line, std::size_t length)
{
    return answered([&]() -> const std::string& {
        return page_session().run_line(std::string_view(line, length));
    });
}

// What a line would do, run on a copy of the session.
extern "C" const char* page_try_line(const char* line, std::size_t length)
{
    return answered([&]() -> const std::string& {
        return page_session().try_line(std::string_view(line, length));
    });
}

extern "C" const char* page_list()
{
    return answered([]() -> const std::string& { return page_session().list_json(); });
}

// The command table, for the page's help.
extern "C" const char* page_commands()
{
    return answered([]() -> const std::string& {
        static const std::string commands = page::commands_json();
        return commands;
    });
}

// The demonstration's lines as they are to run now, one step at a time.
extern "C" const char* page_demo()
{
    return answered(
        []() -> const std::string& { return kept_answer() = page_session().demo_json(); });
}

// What a line would run, without running it.
extern "C" const char* page_parse_line(const char* line, std::size_t length)
{
    return answered([&]() -> const std::string& {
        return kept_answer() = page::parsed_line_json(std::string_view(line, length));
    });
}

// The most bytes of a line worth passing: one more than the longest line
// that the session takes, so that a longer line, cut there, is still
// rejected as too long.
extern "C" std::size_t page_line_bytes()
{
    return playground::max_line_bytes + 1;
}
