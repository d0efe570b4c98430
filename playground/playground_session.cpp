#include "playground_session.hpp"

#include "playground_line_reader.hpp"
#include "playground_picture.hpp"
#include "playground_recorder.hpp"
#include "playground_text.hpp"

#include <algorithm>
#include <array>
#include <iostream>
#include <new>
#include <vector>

namespace playground {

namespace {

// A UTF-8 byte order mark, which some editors put before the first line.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

constexpr std::size_t reserved_calls = demo_script.size() + 1;
constexpr std::size_t reserved_line = longest_line_bytes;

// Bounds on what a call and the rest of its step record, beside the lines of
// the list's own output: its trace lines, the playground's move, a note, the
// cost line and the picture; and the bytes of any such line.
constexpr std::size_t lines_beside_output = max_events_per_call + 8;

constexpr std::size_t longest_drawn_node = 18;  // " -> [-2147483648]"
constexpr std::size_t picture_line_room = 128;  // the rest of both picture lines

// The length rounded up to a power of two: a growing list takes its step's
// storage again each time its length doubles, not at every node.
constexpr std::size_t rounded_up(std::size_t nodes)
{
    std::size_t rounded = 1;
    while (rounded < nodes) {
        rounded *= 2;
    }
    return rounded;
}

}  // namespace

namespace {

// For as long as it lives, std::cout writes nothing: for releases that
// nobody is to read.
class Silence {
public:
    Silence() : state_(std::cout.rdstate()), previous_(std::cout.rdbuf(nullptr)) {}
    ~Silence()
    {
        std::cout.rdbuf(previous_);
        std::cout.clear(state_);
    }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;
    Silence(Silence&&) = delete;
    Silence& operator=(Silence&&) = delete;

private:
    std::ios::iostate state_;
    std::streambuf* previous_;
};

// Room for `count` more elements, checked here so that a step whose storage
// is already large enough, as almost every step's is, calls nothing.
template <typename Element>
void reserve_more(std::vector<Element>& elements, std::size_t count)
{
    if (elements.capacity() - elements.size() < count) {
        elements.reserve(elements.size() + count);
    }
}

}  // namespace

Session::Session(Echo echo, Trace trace)
    : echo_(echo), trace_(trace),
      // Default-initialised, not zero-filled: nothing reads the spare.
      spare_(new Spare),  // NOLINT(modernize-make-unique): make_unique would zero-fill it
      recorder_(std::make_unique<Recorder>())
{
    recorder_->set_trace_lines(trace_ == Trace::on);
    // What a step that calls one operation and writes no more than a line of
    // its own needs, taken once, so that such a step allocates nothing but
    // the list's own nodes.
    step_.list.values.reserve(picture_whole_up_to);
    step_.text.resize(max_line_bytes + 2);  // as after the longest echo
    step_.lines.resize(1);
    reserve_for_call(1);
    step_.clear();
    step_.calls.reserve(reserved_calls);
    scratch_.reserve(reserved_line);
}

void Session::set_line_outlet(LineOutlet* outlet)
{
    recorder_->set_outlet(outlet);
}

void Session::set_moments(bool recorded)
{
    moments_ = recorded;
    recorder_->set_moments(recorded);
}

Session::~Session()
{
    // Nobody reads what is left any more.
    const Silence silence;
    delete head_;
}

void Session::copy_from(const Session& other)
{
    const Silence silence;
    delete head_;
    head_ = nullptr;
    tail_ = nullptr;
    last_ = nullptr;
    length_ = 0;
    tail_position_ = 0;
    std::unique_ptr<Node> first;
    Node* last = nullptr;
    Node* tail = nullptr;
    for (const Node* node = other.head_; node != nullptr; node = node->next.get()) {
        auto copy = std::make_unique<Node>(node->data);
        Node* const added = copy.get();
        (last == nullptr ? first : last->next) = std::move(copy);
        last = added;
        if (node == other.tail_) {
            tail = added;
        }
    }
    head_ = first.release();
    last_ = last;
    tail_ = tail;
    length_ = other.length_;
    tail_position_ = other.tail_position_;
    line_number_ = other.line_number_;
    trace_ = other.trace_;
    echo_ = other.echo_;
    set_moments(other.moments_);
    recorder_->set_trace_lines(trace_ == Trace::on);
    picture_columns_ = other.picture_columns_;
    challenge_ = other.challenge_;
    challenge_open_ = other.challenge_open_;
    challenge_links_ = other.challenge_links_;
}

void Session::set_picture_columns(std::size_t columns) noexcept
{
    try {
        step_.list.values.reserve(std::max(picture_whole_up_to, columns / 6 + 1));
        picture_columns_ = columns;
    } catch (const std::bad_alloc&) {
        // Drawn as wide as before.
    }
}

const Step& Session::run_line(std::string_view line)
{
    if (!spare_) {
        spare_.reset(new (std::nothrow) Spare);
    }
    step_.clear();
    step_.line_number = ++line_number_;
    mark_ = {};
    in_demo_ = false;
    try {
        run_parsed(line);
    } catch (const std::bad_alloc&) {
        roll_back_out_of_memory();
    }
    draw_list(step_.list, head_, length_, tail_, tail_position_, picture_columns_);
    return step_;
}

const Step& Session::refuse_line()
{
    step_.clear();
    step_.line_number = ++line_number_;
    mark_ = {};
    in_demo_ = false;
    roll_back_out_of_memory();
    draw_list(step_.list, head_, length_, tail_, tail_position_, picture_columns_);
    return step_;
}

void Session::run_parsed(std::string_view line)
{
    if (line_number_ == 1 && line.size() <= max_line_bytes &&
        line.substr(0, byte_order_mark.size()) == byte_order_mark) {
        line.remove_prefix(byte_order_mark.size());
    }
    parse_line(line, parsed_);
    const ParsedLine& parsed = parsed_;
    switch (parsed.kind) {
    case ParsedLine::Kind::skip:
        break;
    case ParsedLine::Kind::error:
        step_.outcome = LineOutcome::rejected;
        add_error_line(parsed.error);
        break;
    case ParsedLine::Kind::challenge:
        set_challenge(parsed.challenge);
        break;
    case ParsedLine::Kind::command:
        step_.ran_command = true;
        step_.command = parsed.command;
        run(parsed.command, parsed.text, echo_ == Echo::on);
        if (parsed.command.kind == CommandKind::quit) {
            step_.outcome = LineOutcome::quit;
        } else if (challenge_open_ && step_.outcome == LineOutcome::valid) {
            for (const Call& call : step_.calls) {
                challenge_links_ += call.cost.links_followed;
            }
            if (challenge_reached()) {
                end_challenge(
                    challenge_links_ <= challenge_.budget ? ChallengeEnd::solved
                                                          : ChallengeEnd::solved_over_budget);
            }
        }
        break;
    }
}

bool Session::challenge_reached() const
{
    if (length_ != challenge_.value_count) {
        return false;
    }
    const Node* node = head_;
    for (std::size_t index = 0; index < challenge_.value_count; ++index, node = node->next.get()) {
        if (node->data != challenge_.values.at(index)) {
            return false;
        }
    }
    return true;
}

void Session::append_challenge_values()
{
    for (std::size_t index = 0; index < challenge_.value_count; ++index) {
        if (index > 0) {
            scratch_ += ' ';
        }
        append_number(scratch_, challenge_.values.at(index));
    }
}

// "challenge: reach 3 8 5 within 2 links"; a challenge still open ends
// unsolved. One that the list meets already would be solved by nothing.
void Session::set_challenge(const Challenge& challenge)
{
    const Challenge previous = challenge_;
    challenge_ = challenge;
    if (challenge_reached()) {
        scratch_ = "the list is ";
        append_challenge_values();
        scratch_ += " already; expected a challenge that the list does not meet yet";
        challenge_ = previous;
        step_.outcome = LineOutcome::rejected;
        add_error_line(scratch_);
        return;
    }
    if (challenge_open_) {
        challenge_ = previous;
        end_challenge(ChallengeEnd::not_solved);
        challenge_ = challenge;
    }
    challenge_open_ = true;
    challenge_links_ = 0;
    step_.challenge_set = true;
    scratch_ = "challenge: reach ";
    append_challenge_values();
    scratch_ += " within ";
    append_links(scratch_, challenge_.budget);
    add_line(LineKind::challenge, scratch_);
}

void Session::end_challenge(ChallengeEnd end)
{
    challenge_open_ = false;
    step_.challenge_end = end;
    step_.challenge_links = challenge_links_;
    switch (end) {
    case ChallengeEnd::solved:
    case ChallengeEnd::solved_over_budget:
        scratch_ =
            end == ChallengeEnd::solved ? "challenge: solved: " : "challenge: solved over budget: ";
        append_challenge_values();
        scratch_ += " reached with ";
        append_links(scratch_, challenge_links_);
        scratch_ += end == ChallengeEnd::solved ? " followed, within " : " followed, over ";
        scratch_ += "the budget of ";
        append_number(scratch_, challenge_.budget);
        break;
    case ChallengeEnd::not_solved:
    case ChallengeEnd::none:
        scratch_ = "challenge: not solved: the list never became ";
        append_challenge_values();
        break;
    }
    add_line(LineKind::challenge, scratch_);
}

// Gives back what the step recorded since its last echo and says what
// happened, in storage that the step already holds.
void Session::roll_back_out_of_memory()
{
    step_.lines.resize(mark_.lines);
    step_.text.resize(mark_.text);
    step_.events.resize(mark_.events);
    step_.calls.resize(mark_.calls);
    step_.changes.resize(mark_.changes);
    step_.pointers.resize(mark_.pointers);
    step_.detached.resize(mark_.detached);
    step_.outcome = LineOutcome::out_of_memory;
    spare_.reset();
    if (!in_demo_) {
        scratch_ = "out of memory; nothing changed";
    } else if (demo_steps_done_ == 0) {
        scratch_ = "out of memory at step 1 of demo; the list was released, and nothing else ran";
    } else {
        scratch_ = "out of memory at step ";
        append_number(scratch_, demo_steps_done_ + 1);
        scratch_ += " of demo; the list is as its step ";
        append_number(scratch_, demo_steps_done_);
        scratch_ += " left it";
    }
    add_error_line(scratch_);
}

const Step& Session::finish()
{
    step_.clear();
    mark_ = {};
    // The end of the input is no command: its release shows no trace, and
    // no front end draws its moments.
    recorder_->set_trace_lines(false);
    recorder_->set_moments(false);
    if (challenge_open_) {
        end_challenge(ChallengeEnd::not_solved);
    }
    try {
        release_all();
    } catch (const std::bad_alloc&) {
        // No room to record the release lines: they go out as the list
        // writes them, and the list is released all the same.
        step_.clear();
        delete head_;
        head_ = nullptr;
        tail_ = nullptr;
        last_ = nullptr;
        length_ = 0;
        tail_position_ = 0;
        std::cout.flush();
    }
    recorder_->set_trace_lines(trace_ == Trace::on);
    recorder_->set_moments(moments_);
    draw_list(step_.list, head_, length_, tail_, tail_position_, picture_columns_);
    return step_;
}

void Session::run(const Command& command, std::string_view text, bool echo)
{
    if (echo) {
        scratch_ = "> ";
        scratch_ += text;
        add_line(LineKind::echo, scratch_);
    }
    mark_ = {
        step_.lines.size(),
        step_.text.size(),
        step_.events.size(),
        step_.calls.size(),
        step_.changes.size(),
        step_.pointers.size(),
        step_.detached.size()};
    switch (command.kind) {
    case CommandKind::head:
        insert_head(command.value);
        break;
    case CommandKind::tail:
        insert_tail(command.value);
        break;
    case CommandKind::at:
        insert_at(command.value, command.position);
        break;
    case CommandKind::delete_node:
        remove(command.position);
        break;
    case CommandKind::display:
        call([this] { display(head_); });
        recorder_->end();
        break;
    case CommandKind::clear:
        release_all();
        break;
    case CommandKind::demo:
        // Each of its steps draws its own picture; the last one is the list's.
        demo();
        return;
    case CommandKind::trace:
        trace_ = command.on ? Trace::on : Trace::off;
        recorder_->set_trace_lines(command.on);
        return;
    case CommandKind::help:
        add_line(LineKind::help, help_heading);
        for (const CommandSpec& listed : commands) {
            scratch_.clear();
            append_help_line(scratch_, listed);
            add_line(LineKind::help, scratch_);
        }
        add_line(LineKind::help, help_closing);
        return;
    case CommandKind::quit:
        return;
    }
    if (trace_ == Trace::on) {
        scratch_.clear();
        append_cost_line(scratch_, step_.calls.back().cost);
        add_line(LineKind::cost, scratch_);
    }
    add_picture();
}

void Session::reserve_for_call(std::size_t nodes)
{
    const std::size_t lines = std::min(rounded_up(nodes), kept_output_lines);
    const std::size_t drawn_nodes = step_.list.values.capacity();
    step_.lines.reserve(step_.lines.size() + lines + lines_beside_output);
    const std::size_t text_bytes = step_.text.size() + lines * longest_node_line_bytes +
                                   lines_beside_output * longest_trace_bytes +
                                   drawn_nodes * longest_drawn_node + picture_line_room;
    // Some libraries take a reserve below the capacity as a request to
    // shrink, which would allocate: ask only for more.
    if (step_.text.capacity() < text_bytes) {
        step_.text.reserve(text_bytes);
    }
    if (recorder_->keeps_events()) {
        reserve_more(step_.events, max_events_per_call);
    }
    reserve_more(step_.calls, 1);
    if (moments_) {
        reserve_more(step_.changes, max_changes_per_call);
        reserve_more(step_.pointers, max_events_per_call * max_pointers_per_moment);
        reserve_more(step_.detached, max_events_per_call * max_detached_per_moment);
    }
}

void Session::make_room_for_a_node()
{
    if (!spare_) {
        throw std::bad_alloc();
    }
    reserve_for_call(length_ + 1);
}

template <typename Operation>
void Session::call(Operation operation)
{
    reserve_for_call(length_);
    recorder_->begin(step_, head_, tail_, tail_position_, length_);
    const Recorder::Listening listening(*recorder_);
    operation();
}

void Session::insert_head(int value)
{
    make_room_for_a_node();
    const bool was_empty = head_ == nullptr;
    call([&] { insert_at_head(head_, value); });
    ++length_;
    if (was_empty) {
        put_tail_on_first_node();
    } else {
        ++tail_position_;
    }
    recorder_->end();
}

// A command made an empty list non-empty: the tail handle goes on its node.
void Session::put_tail_on_first_node()
{
    tail_ = head_;
    last_ = head_;
    tail_position_ = 1;
    recorder_->add_playground_move(EventKind::tail_on_first, tail_, tail_position_);
}

void Session::insert_tail(int value)
{
    if (tail_ == nullptr) {
        call([&] { insert_at_tail(tail_, value); });  // does nothing
        recorder_->end();
        add_line(LineKind::note, "note: the tail handle is null on an empty list; nothing changed");
        return;
    }
    make_room_for_a_node();
    const std::size_t from = tail_position_;
    call([&] { insert_at_tail(tail_, value); });
    recorder_->end();
    ++length_;
    last_ = tail_;
    tail_position_ = length_;
    if (from != length_ - 1) {
        scratch_ = "note: the tail handle was on node ";
        append_number(scratch_, from);
        scratch_ += " of ";
        append_number(scratch_, length_ - 1);
        scratch_ += ", not the last node; insert_at_tail walked on to node ";
        append_number(scratch_, length_ - 1);
        scratch_ += " first";
        add_line(LineKind::note, scratch_);
    }
}

void Session::insert_at(int value, int position)
{
    if (position < 1 || static_cast<std::size_t>(position) > length_ + 1) {
        call([&] { insert_at_postion(head_, value, position); });  // does nothing
        recorder_->end();
        scratch_ = "note: position ";
        append_number(scratch_, position);
        scratch_ += " lies outside 1 to ";
        append_number(scratch_, length_ + 1);
        scratch_ += " (the length + 1); nothing changed";
        add_line(LineKind::note, scratch_);
        return;
    }
    make_room_for_a_node();
    const bool was_empty = head_ == nullptr;
    const auto place = static_cast<std::size_t>(position);
    call([&] { insert_at_postion(head_, value, position); });
    ++length_;
    if (was_empty) {
        put_tail_on_first_node();
    } else {
        if (place == length_) {
            last_ = last_->next.get();  // the new node went in behind the last one
        }
        if (place <= tail_position_) {
            ++tail_position_;
        }
    }
    recorder_->end();
}

void Session::remove(int position)
{
    if (head_ == nullptr || position < 1 || static_cast<std::size_t>(position) > length_) {
        call([&] { deleteNode(position, head_); });  // does nothing
        recorder_->end();
        if (head_ == nullptr) {
            add_line(
                LineKind::note,
                "note: the list is empty, so no position can be deleted; nothing changed");
            return;
        }
        scratch_ = "note: position ";
        append_number(scratch_, position);
        scratch_ += " lies outside 1 to ";
        append_number(scratch_, length_);
        scratch_ += " (the length); nothing changed";
        add_line(LineKind::note, scratch_);
        return;
    }
    const auto place = static_cast<std::size_t>(position);
    // Removing the last node makes its predecessor the last: deleteNode walks
    // as far to find it, so finding it here costs no more than the operation.
    Node* new_last = last_;
    if (place == length_) {
        new_last = nullptr;
        if (place >= 2) {
            new_last = head_;
            for (std::size_t step = 2; step < place; ++step) {
                new_last = new_last->next.get();
            }
        }
    }
    const bool removes_tail = place == tail_position_;
    call([&] { deleteNode(position, head_); });
    --length_;
    last_ = new_last;
    if (removes_tail) {
        // deleteNode leaves a caller's tail handle on the released node; the
        // playground moves it before anything can use it.
        tail_ = new_last;
        tail_position_ = length_;
        recorder_->add_playground_move(EventKind::tail_off_released, tail_, tail_position_);
    } else if (place < tail_position_) {
        --tail_position_;
    }
    recorder_->end();
    if (removes_tail) {
        add_line(
            LineKind::note,
            tail_ != nullptr ? "note: deleteNode left the tail handle dangling on the node it "
                               "released; the playground moved it to the new last node"
                             : "note: deleteNode left the tail handle dangling on the node it "
                               "released; the playground set it to null (the list is empty)");
    }
}

void Session::release_all()
{
    call([this] { delete head_; });
    if (head_ != nullptr) {
        recorder_->add_playground_move(EventKind::handles_null, nullptr, 0);
    }
    head_ = nullptr;
    tail_ = nullptr;
    last_ = nullptr;
    length_ = 0;
    tail_position_ = 0;
    recorder_->end();
}

void Session::demo()
{
    make_room_for_a_node();
    // The release of what was there is a step of its own only when there is
    // something to release.
    if (demo_clears_first()) {
        release_all();
        if (trace_ == Trace::on) {
            scratch_.clear();
            append_cost_line(scratch_, step_.calls.back().cost);
            add_line(LineKind::cost, scratch_);
        }
    }
    in_demo_ = true;
    demo_steps_done_ = 0;
    for (const std::string_view line : demo_script) {
        const ParsedLine parsed = parse_line(line);
        run(parsed.command, parsed.text, true);
        ++demo_steps_done_;
    }
}

void Session::add_line(LineKind kind, std::string_view text)
{
    step_.add_line(kind, text);
}

void Session::add_error_line(std::string_view message)
{
    const std::size_t begin = step_.text.size();
    step_.text += error_prefix;
    append_number(step_.text, line_number_);
    step_.text += ": ";
    const std::size_t message_begin = step_.text.size() - begin;
    step_.text += message;
    step_.lines.push_back({LineKind::error, begin, step_.text.size() - begin, message_begin});
}

void Session::add_picture()
{
    draw_list(step_.list, head_, length_, tail_, tail_position_, picture_columns_);
    const std::size_t head_begin = step_.text.size();
    append_head_line(step_.text, step_.list);
    step_.lines.push_back({LineKind::picture, head_begin, step_.text.size() - head_begin});
    const std::size_t tail_begin = step_.text.size();
    append_tail_line(step_.text, step_.list);
    step_.lines.push_back({LineKind::picture, tail_begin, step_.text.size() - tail_begin});
}

}  // namespace playground
