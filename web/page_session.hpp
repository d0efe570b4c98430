// The playground session behind the web page. The page's script passes it one
// line at a time and gets back, as JSON text, what the terminal program would
// have printed for that line and the list to draw.
#ifndef PAGE_SESSION_HPP
#define PAGE_SESSION_HPP

#include "playground_session.hpp"

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace page {

class PageSession {
public:
    PageSession();
    // Releases what is left without printing: nobody reads it any more.
    ~PageSession();

    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;
    PageSession(PageSession&&) = delete;
    PageSession& operator=(PageSession&&) = delete;

    // Runs one line (without its line end) as the terminal program would and
    // returns the step:
    //   {"outcome": "valid" | "rejected" | "quit",
    //    "printed": what went to standard output, "errors": what went to
    //    standard error, "list": list_json()}
    // `quit` ends the session as the end of the input does, which releases the
    // remaining nodes, and a new session starts with the next line as its line 1.
    std::string run_line(std::string_view line);

    // The list as the picture shows it:
    //   {"length": nodes, "values": [the values drawn, first node first],
    //    "tail": the tail handle's node counted from 1 (0 for null),
    //    "tail_value": its value or null, "picture": the picture's two lines}
    // A list of more than 20 nodes has only its first 16 values drawn.
    [[nodiscard]] std::string list_json() const;

private:
    std::ostringstream errors_;
    std::unique_ptr<playground::Session> session_;
};

}  // namespace page

#endif  // PAGE_SESSION_HPP
