#include "page_session.hpp"

#include "playground_picture.hpp"

#include <array>
#include <iostream>
#include <streambuf>

namespace page {

namespace {

// Sends std::cout, where the session and the list operations write, to another
// stream buffer for as long as it lives.
class CoutRedirect {
public:
    explicit CoutRedirect(std::streambuf* target) : previous_(std::cout.rdbuf(target)) {}
    ~CoutRedirect() { std::cout.rdbuf(previous_); }
    CoutRedirect(const CoutRedirect&) = delete;
    CoutRedirect& operator=(const CoutRedirect&) = delete;
    CoutRedirect(CoutRedirect&&) = delete;
    CoutRedirect& operator=(CoutRedirect&&) = delete;

private:
    std::streambuf* previous_;
};

// `text` as a JSON string. Every byte outside printable ASCII is escaped, so
// that the result is ASCII whatever bytes a line held.
std::string json_string(std::string_view text)
{
    constexpr std::array<char, 16> hex_digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string json = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            json += '\\';
            json += character;
        } else if (character == '\n') {
            json += "\\n";
        } else if (byte < 0x20 || byte > 0x7e) {
            json += "\\u00";
            json += hex_digits.at(byte / 16);
            json += hex_digits.at(byte % 16);
        } else {
            json += character;
        }
    }
    json += '"';
    return json;
}

const char* outcome_name(playground::LineOutcome outcome)
{
    switch (outcome) {
    case playground::LineOutcome::valid:
        return "valid";
    case playground::LineOutcome::rejected:
        return "rejected";
    case playground::LineOutcome::quit:
        return "quit";
    }
    return "valid";
}

}  // namespace

PageSession::PageSession() : session_(std::make_unique<playground::Session>(errors_)) {}

PageSession::~PageSession()
{
    std::ostringstream discarded;
    const CoutRedirect quiet(discarded.rdbuf());
    session_.reset();
}

std::string PageSession::run_line(std::string_view line)
{
    std::ostringstream printed;
    errors_.str("");
    playground::LineOutcome outcome{};
    {
        const CoutRedirect capture(printed.rdbuf());
        outcome = session_->run_line(line);
        if (outcome == playground::LineOutcome::quit) {
            session_ = std::make_unique<playground::Session>(errors_);
        }
    }
    return R"({"outcome":")" + std::string(outcome_name(outcome)) + R"(","printed":)" +
           json_string(printed.str()) + R"(,"errors":)" + json_string(errors_.str()) +
           R"(,"list":)" + list_json() + "}";
}

std::string PageSession::list_json() const
{
    const std::size_t length = session_->length();
    const std::size_t drawn = playground::nodes_drawn(length);
    const std::size_t tail_position = session_->tail_position();

    std::string values;
    std::size_t position = 1;
    for (const Node* node = session_->head(); node != nullptr && position <= drawn;
         node = node->next.get(), ++position) {
        values += (values.empty() ? "" : ",") + std::to_string(node->data);
    }
    const Node* const tail = session_->tail();

    std::ostringstream picture;
    playground::draw_picture(picture, session_->head(), length, tail, tail_position);
    return R"({"length":)" + std::to_string(length) + R"(,"values":[)" + values + R"(],"tail":)" +
           std::to_string(tail_position) + R"(,"tail_value":)" +
           (tail == nullptr ? "null" : std::to_string(tail->data)) + R"(,"picture":)" +
           json_string(picture.str()) + "}";
}

}  // namespace page
