// The functions that the page's script calls in the WebAssembly module: one
// session for the page's lifetime, and JSON text that stays valid until the
// next call.
#include "page_session.hpp"

#include <cstddef>
#include <string>

namespace {

page::Session& page_session()
{
    static page::Session session;
    return session;
}

std::string& last_result()
{
    static std::string result;
    return result;
}

}  // namespace

// The line comes as bytes and a length, so that any bytes reach the session,
// a NUL among them too.
extern "C" const char* page_run_line(const char* line, std::size_t length)
{
    last_result() = page_session().run_line(std::string_view(line, length));
    return last_result().c_str();
}

extern "C" const char* page_list()
{
    last_result() = page_session().list_json();
    return last_result().c_str();
}

// The command table, for the page's help.
extern "C" const char* page_commands()
{
    last_result() = page::commands_json();
    return last_result().c_str();
}
