// Writes JSON into a string whose storage the caller reserved: every call
// appends, and the commas between members and elements are the writer's, so
// that each answer is written field by field in one pass, allocating nothing
// while it stays within the reservation.
#ifndef JSON_WRITER_HPP
#define JSON_WRITER_HPP

#include "playground_text.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace page {

// Appends `text` as a JSON string: well-formed UTF-8 as it is (a lesson's
// words may hold any letter), each byte that is not part of it as U+FFFD,
// and control characters escaped, so that the result is valid UTF-8 whatever
// bytes a line held.
void append_json_string(std::string& out, std::string_view text);

class JsonWriter {
public:
    // Writes after what `out` holds, one value at its top.
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& begin_object() { return open('{'); }
    JsonWriter& end_object() { return close('}'); }
    JsonWriter& begin_array() { return open('['); }
    JsonWriter& end_array() { return close(']'); }

    // The member that the next value is.
    JsonWriter& key(std::string_view name)
    {
        separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        after_key_ = true;
        return *this;
    }

    JsonWriter& string(std::string_view text)
    {
        separate();
        append_json_string(out_, text);
        return *this;
    }

    // A string whose text needs no escaping: words of our own, or JSON
    // escapes written already ("\u00b7").
    JsonWriter& plain_string(std::string_view text)
    {
        separate();
        out_ += '"';
        out_ += text;
        out_ += '"';
        return *this;
    }

    template <typename Number>
    JsonWriter& number(Number value)
    {
        separate();
        playground::append_number(out_, value);
        return *this;
    }

    JsonWriter& boolean(bool value) { return json(value ? "true" : "false"); }
    JsonWriter& null() { return json("null"); }

    // A value written as JSON already.
    JsonWriter& json(std::string_view value)
    {
        separate();
        out_ += value;
        return *this;
    }

private:
    JsonWriter& open(char bracket)
    {
        separate();
        out_ += bracket;
        has_items_.at(++depth_) = false;
        return *this;
    }

    JsonWriter& close(char bracket)
    {
        out_ += bracket;
        --depth_;
        return *this;
    }

    // The comma before a value that follows another in its array or object.
    void separate()
    {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (has_items_.at(depth_)) {
            out_ += ',';
        }
        has_items_.at(depth_) = true;
    }

    std::string& out_;
    // For each open array or object (a step's JSON nests eight deep): whether
    // it holds a value yet.
    std::array<bool, 12> has_items_{};
    std::size_t depth_ = 0;
    bool after_key_ = false;
};

}  // namespace page

#endif  // JSON_WRITER_HPP
