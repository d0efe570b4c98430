#include "playground_recorder.hpp"

#include "playground_text.hpp"

#include <algorithm>
#include <iostream>

namespace playground {

namespace {

bool follows_a_link(const TraceEvent& event)
{
    return event.kind == EventKind::moved || event.kind == EventKind::moved_back;
}

NodeRef listed_at(const Node* node, std::size_t position)
{
    return {NodeRef::Place::listed, position, node->data};
}

}  // namespace

Recorder::Recorder()
{
    output_.reserve(64);
}

void Recorder::begin(Step& step, const Node* head, const Node* tail, std::size_t tail_position)
{
    step_ = &step;
    cost_ = {};
    first_event_ = step.events.size();
    events_seen_ = 0;
    output_.clear();
    output_lines_ = 0;
    cut_lines_ = 0;
    pointer_count_ = 0;
    known_.fill({});
    known_next_ = 0;
    allocated_count_ = 0;
    late_start_ = 0;
    late_count_ = 0;
    left_out_ = 0;
    left_out_moves_ = 0;
    if (head != nullptr) {
        point("head", head, listed_at(head, 1));
        learn_successor(head, listed_at(head, 1));
    }
    if (tail != nullptr) {
        point("tail", tail, listed_at(tail, tail_position));
        learn_successor(tail, listed_at(tail, tail_position));
    }
}

NodeRef Recorder::ref(const Node* node) const
{
    if (node == nullptr) {
        return {};
    }
    for (std::size_t index = 0; index < allocated_count_; ++index) {
        if (allocated_.at(index) == node) {
            return {NodeRef::Place::new_node, 0, node->data};
        }
    }
    for (std::size_t index = 0; index < pointer_count_; ++index) {
        const Pointer& pointer = pointers_.at(index);
        if (pointer.node == node && pointer.ref.place != NodeRef::Place::none) {
            return pointer.ref;
        }
    }
    for (const Known& known : known_) {
        if (known.node == node) {
            return listed_at(node, known.position);
        }
    }
    return listed_at(node, 0);
}

Recorder::Pointer* Recorder::pointer_named(std::string_view name)
{
    for (std::size_t index = 0; index < pointer_count_; ++index) {
        if (pointers_.at(index).name == name) {
            return &pointers_.at(index);
        }
    }
    if (pointer_count_ == pointers_.size()) {
        return nullptr;
    }
    Pointer& added = pointers_.at(pointer_count_++);
    added.name = name;
    return &added;
}

void Recorder::point(std::string_view name, const Node* node, const NodeRef& where)
{
    if (Pointer* const pointer = pointer_named(name)) {
        pointer->node = node;
        pointer->ref = where;
    }
}

// Only a walk learns successors, and every walk goes before the call changes
// a link, so the successor learnt is the one that the node had when the step
// began.
void Recorder::learn_successor(const Node* node, const NodeRef& where)
{
    if (node == nullptr || !node->next || where.place != NodeRef::Place::listed ||
        where.position == 0) {
        return;
    }
    known_.at(known_next_) = {node->next.get(), where.position + 1};
    known_next_ = (known_next_ + 1) % known_.size();
}

void Recorder::record(const list_trace::Point& point)
{
    TraceEvent event;
    event.line = point.line;
    const std::size_t comma = point.names.find(',');
    event.variable = point.names.substr(0, comma);
    if (comma != std::string_view::npos) {
        event.owner = point.names.substr(point.names.find_first_not_of(' ', comma + 1));
    }
    const Node* const node = point.node;
    switch (point.event) {
    case list_trace::Event::started:
        event.kind = EventKind::started;
        event.node = ref(node);
        this->point(event.variable, node, event.node);
        learn_successor(node, event.node);
        break;
    case list_trace::Event::moved:
    case list_trace::Event::moved_back:
        follow(event, node, point.event == list_trace::Event::moved_back);
        break;
    case list_trace::Event::allocated:
        event.kind = EventKind::allocated;
        if (allocated_count_ < allocated_.size()) {
            allocated_.at(allocated_count_++) = node;
        }
        event.node = ref(node);
        this->point(event.variable, node, event.node);
        ++cost_.nodes_allocated;
        break;
    case list_trace::Event::linked:
        event.kind = EventKind::linked;
        event.node = ref(node);
        event.target = ref(node->next.get());
        this->point(event.variable, node, event.node);
        break;
    case list_trace::Event::took:
    case list_trace::Event::handle:
        event.kind = point.event == list_trace::Event::took ? EventKind::took : EventKind::handle;
        event.node = ref(node);
        this->point(event.variable, node, event.node);
        break;
    case list_trace::Event::unlinked:
        unlink(event, node, point.other);
        break;
    case list_trace::Event::released:
        take_output(LineKind::release);
        event.kind = EventKind::released;
        event.node = ref(node);
        ++cost_.nodes_released;
        break;
    case list_trace::Event::printed:
        take_output(LineKind::value);
        event.kind = EventKind::printed;
        event.node = ref(node);
        break;
    }
    add_event(event);
}

// One link on from where the pointer was, or one back on a reversed chain.
void Recorder::follow(TraceEvent& event, const Node* node, bool back)
{
    event.kind = back ? EventKind::moved_back : EventKind::moved;
    const Pointer* const before = pointer_named(event.variable);
    const bool from_known = node != nullptr && before != nullptr &&
                            before->ref.place == NodeRef::Place::listed &&
                            before->ref.position > (back ? 1U : 0U);
    event.node = !from_known ? ref(node)
                 : back      ? listed_at(node, before->ref.position - 1)
                             : listed_at(node, before->ref.position + 1);
    point(event.variable, node, event.node);
    if (!back) {
        learn_successor(node, event.node);
    }
    ++cost_.links_followed;
}

// The owner is either the node before the unlinked one, whose next now holds
// the unlinked node's successor, or a handle that now points to that
// successor itself.
void Recorder::unlink(TraceEvent& event, const Node* removed, const Node* owner)
{
    event.kind = EventKind::unlinked;
    event.node = ref(removed);
    const NodeRef owner_ref = ref(owner);
    const bool owner_is_predecessor = owner != nullptr &&
                                      owner_ref.place == NodeRef::Place::listed &&
                                      owner_ref.position + 1 == event.node.position;
    const Node* const successor = owner_is_predecessor ? owner->next.get() : owner;
    if (successor != nullptr) {
        event.target = listed_at(successor, event.node.position + 1);
    }
    if (owner_is_predecessor) {
        event.owner_node = owner_ref;
    } else {
        point(event.owner, successor, event.target);
    }
}

void Recorder::add_playground_move(EventKind kind, const Node* node, std::size_t position)
{
    TraceEvent event;
    event.kind = kind;
    event.variable = "tail";
    if (node != nullptr) {
        event.node = listed_at(node, position);
    }
    add_event(event);
}

// The list's code ends each line that it writes and then reports it, so the
// text written since the last report is that line.
void Recorder::take_output(LineKind kind)
{
    std::string_view output = output_;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        add_output_line(kind, output.substr(0, end));
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    }
    output_.clear();
}

void Recorder::add_output_line(LineKind kind, std::string_view text)
{
    if (output_lines_ == kept_output_lines) {
        if (outlet_ == nullptr) {
            // The cut line stands where the first line cut would have; its
            // text is written when the count is known.
            if (cut_lines_++ == 0) {
                cut_line_index_ = step_->lines.size();
                step_->lines.push_back({LineKind::cut, step_->text.size(), 0});
            }
            return;
        }
        pass_on_lines();
    }
    step_->add_line(kind, text);
    ++output_lines_;
}

// Hands the outlet the lines before the first whose trace lines are still to
// be merged in, and keeps the rest.
void Recorder::pass_on_lines()
{
    std::size_t count = step_->lines.size();
    if (late_count_ > 0) {
        count = std::min(count, late_.at(late_start_).line_index);
    }
    outlet_->take_lines(*step_, count);
    step_->drop_first_lines(count);
    for (std::size_t index = 0; index < late_count_; ++index) {
        late_.at((late_start_ + index) % late_.size()).line_index -= count;
    }
    output_lines_ = static_cast<std::size_t>(
        std::count_if(step_->lines.begin(), step_->lines.end(), [](const Line& line) {
            return line.kind == LineKind::value || line.kind == LineKind::release;
        }));
}

void Recorder::write_cut_line()
{
    std::string& text = step_->text;
    Line& cut = step_->lines.at(cut_line_index_);
    cut.begin = text.size();
    text += '(';
    append_number(text, cut_lines_);
    text += cut_lines_ == 1 ? " more line not shown)" : " more lines not shown)";
    cut.size = text.size() - cut.begin;
}

void Recorder::add_event(const TraceEvent& event)
{
    ++events_seen_;
    if (events_seen_ <= first_kept) {
        step_->events.push_back(event);
        if (trace_lines_) {
            add_trace_line(event);
        }
        return;
    }
    if (late_count_ == late_.size()) {
        leave_out_oldest_late();
    }
    late_.at((late_start_ + late_count_) % late_.size()) = {event, step_->lines.size()};
    ++late_count_;
}

void Recorder::add_trace_line(const TraceEvent& event)
{
    const std::size_t begin = step_->text.size();
    append_trace_line(step_->text, event);
    step_->lines.push_back({LineKind::trace, begin, step_->text.size() - begin});
}

void Recorder::leave_out_oldest_late()
{
    ++left_out_;
    if (follows_a_link(late_.at(late_start_).event)) {
        ++left_out_moves_;
    }
    late_start_ = (late_start_ + 1) % late_.size();
    --late_count_;
}

// Puts the latest events after the first ones, behind one left_out event when
// some had to go, and their trace lines where they happened among the lines.
void Recorder::keep_late_events()
{
    if (late_count_ == 0) {
        return;
    }
    if (left_out_ > 0) {
        leave_out_oldest_late();  // room for the left_out event itself
    }
    std::array<Line, late_kept> inserted{};
    std::array<std::size_t, late_kept> inserted_at{};
    std::size_t insert_count = 0;
    const auto keep = [&](const TraceEvent& event, std::size_t line_index) {
        step_->events.push_back(event);
        if (trace_lines_) {
            const std::size_t begin = step_->text.size();
            append_trace_line(step_->text, event);
            inserted.at(insert_count) = {LineKind::trace, begin, step_->text.size() - begin};
            inserted_at.at(insert_count++) = line_index;
        }
    };
    if (left_out_ > 0) {
        TraceEvent left_out;
        left_out.kind = EventKind::left_out;
        left_out.left_out = left_out_;
        left_out.left_out_moves = left_out_moves_;
        keep(left_out, late_.at(late_start_).line_index);
    }
    for (std::size_t index = 0; index < late_count_; ++index) {
        const Late& late = late_.at((late_start_ + index) % late_.size());
        keep(late.event, late.line_index);
    }
    if (insert_count == 0) {
        return;
    }
    // Merged in from the back, each line moving once.
    std::vector<Line>& lines = step_->lines;
    std::size_t read = lines.size();
    lines.resize(lines.size() + insert_count);
    std::size_t write = lines.size();
    for (std::size_t index = insert_count; index-- > 0;) {
        while (read > inserted_at.at(index)) {
            lines.at(--write) = lines.at(--read);
        }
        lines.at(--write) = inserted.at(index);
    }
}

const Cost& Recorder::end()
{
    if (!output_.empty()) {
        take_output(LineKind::value);
    }
    // Before the late trace lines are merged in, which may move the cut line.
    if (cut_lines_ > 0) {
        write_cut_line();
    }
    keep_late_events();
    step_->calls.push_back({cost_, first_event_, step_->events.size() - first_event_});
    return step_->calls.back().cost;
}

Recorder::int_type Recorder::overflow(int_type character)
{
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        output_ += traits_type::to_char_type(character);
    }
    return traits_type::not_eof(character);
}

std::streamsize Recorder::xsputn(const char* text, std::streamsize count)
{
    output_.append(text, static_cast<std::size_t>(count));
    return count;
}

Recorder::Listening::Listening(Recorder& recorder)
    : previous_buffer_(std::cout.rdbuf(&recorder)), previous_observer_(list_trace::observer())
{
    list_trace::observer() = &recorder;
}

Recorder::Listening::~Listening()
{
    std::cout.rdbuf(previous_buffer_);
    list_trace::observer() = previous_observer_;
}

}  // namespace playground
