#include "playground_recorder.hpp"

#include "playground_picture.hpp"
#include "playground_text.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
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

constexpr std::string_view next_suffix = "->next";

// "node->next" is the next of the node that `node` is on.
bool names_a_next(std::string_view name)
{
    return name.size() > next_suffix.size() &&
           name.substr(name.size() - next_suffix.size()) == next_suffix;
}

std::string_view base_of(std::string_view name)
{
    return name.substr(0, name.size() - next_suffix.size());
}

constexpr std::string_view destructor = "~Node";

// Names that come from the same trace point, or __func__ of the same
// function, are the same characters: most comparisons end at the pointer.
bool same(std::string_view left, std::string_view right)
{
    return (left.data() == right.data() && left.size() == right.size()) || left == right;
}

bool is_handle(std::string_view name)
{
    return name == "head" || name == "tail";
}

}  // namespace

Recorder::Recorder()
{
    output_.reserve(64);
    shown_.at(0).name = "head";
    shown_.at(1).name = "tail";
    shown_from_.at(0) = &state_.head;
    shown_from_.at(1) = &state_.tail;
}

void Recorder::begin(
    Step& step, const Node* head, const Node* tail, std::size_t tail_position, std::size_t length)
{
    step_ = &step;
    state_.head.set(head);
    state_.tail.set(tail);
    if (step.calls.empty() && moments_) {
        start_step(head, length);
        // As the step begins, the handles' places follow from their positions.
        state_.head.index = drawn_ > 0 ? 0 : null_node;
        state_.head.indexed = true;
        beyond_tail_ = nullptr;
        if (tail_position > drawn_) {
            state_.tail.index = beyond_node;
            state_.tail.indexed = true;
            beyond_tail_ = tail;
        } else if (tail_position > 0) {
            walk_drawn();
            if (drawn_nodes_.at(tail_position - 1) == tail) {
                state_.tail.index = static_cast<NodeIndex>(tail_position - 1);
                state_.tail.indexed = true;
            }
        }
        // The handles' keys, which the first moment takes as they are.
        shown_.at(0).node = key_at(state_.head.index);
        if (state_.tail.indexed) {
            shown_.at(1).node = key_at(state_.tail.index);
        }
        walk_check_ = !drawn_walked_;
    } else if (moments_) {
        walk_drawn();
    }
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
    frame_count_ = 0;
    // Between calls the head reaches every live node: none is detached; and
    // only the handles are in use.
    moment_kept_ = false;
    shown_count_ = 2;
    shown_stale_ = false;
    last_moment_ = {};
    late_start_ = 0;
    late_count_ = 0;
    left_out_ = 0;
    left_out_moves_ = 0;
    shown_.at(0).whose = Whose::caller;
    shown_.at(1).whose = Whose::caller;
    state_.frame_count = 0;
    state_.local_count = 0;
    if (head != nullptr) {
        point("head", head, listed_at(head, 1));
        learn_successor(head, listed_at(head, 1));
    }
    if (tail != nullptr) {
        point("tail", tail, listed_at(tail, tail_position));
        learn_successor(tail, listed_at(tail, tail_position));
    }
}

// The nodes that the page draws get keys of their own, found by walking no
// further than they go (when a moment first needs them); every other node
// that the step began with is one of the nodes beyond them. Most steps look up few nodes, and most
// of those lie outside the drawn nodes' addresses, so the drawn nodes go into the hash table only
// when a look-up falls among them. They take the first places, the place of each being its position
// less one; their entries are written only when a moment needs more than their keys.
void Recorder::start_step(const Node* head, std::size_t length)
{
    if (slots_used_) {
        slots_.fill(0);
        slots_used_ = false;
    }
    added_ = 0;
    drawn_ = length <= picture_whole_up_to ? length : picture_cut_to;
    tracked_count_ = drawn_;
    drawn_ready_ = false;
    drawn_hashed_ = false;
    bounds_known_ = false;
    drawn_walked_ = false;
    walk_check_ = false;
    head_at_start_ = head;
    after_drawn_ = length > drawn_ ? beyond_node : null_node;
    beyond_ = {nullptr, nullptr, {NodeKey::Kind::beyond, 0}, null_node, length > drawn_};
    beyond_left_ = length - drawn_;
}

// Every list function reports before it changes a link, and a tail
// insertion from past the drawn nodes changes none of theirs: until another
// call, or a moment needs them, they are as the step began, and the walk
// waits.
void Recorder::walk_drawn()
{
    if (!drawn_walked_) {
        drawn_walked_ = true;
        const Node* node = head_at_start_;
        for (std::size_t position = 0; position < drawn_; ++position) {
            drawn_nodes_.at(position) = node;
            node = node->next.get();
        }
        drawn_nodes_.at(drawn_) = node;
    }
}

// Until then the drawn nodes are as the step began: live, each one's next
// the one after it.
void Recorder::ready_drawn()
{
    if (drawn_ready_) {
        return;
    }
    drawn_ready_ = true;
    walk_drawn();
    for (std::size_t place = 0; place < drawn_; ++place) {
        const std::size_t next = place + 1;
        tracked_.at(place) = {
            drawn_nodes_.at(place),
            drawn_nodes_.at(next),
            {NodeKey::Kind::drawn, static_cast<std::uint32_t>(next)},
            next < drawn_ ? static_cast<NodeIndex>(next) : after_drawn_,
            true};
    }
}

Recorder::NodeIndex Recorder::track(const Node* node, NodeKey key)
{
    if (tracked_count_ == tracked_.size()) {
        return static_cast<NodeIndex>(tracked_count_ - 1);  // more than a step makes: reused
    }
    const auto index = static_cast<NodeIndex>(tracked_count_++);
    tracked_.at(index) = {node, nullptr, key, null_node, true};
    hash(node, index, true);
    return index;
}

// A new node may have the address of a drawn node that the step released:
// the newest holds the address.
void Recorder::hash(const Node* node, NodeIndex index, bool newest)
{
    slots_used_ = true;
    for (std::size_t slot = slot_of(node);; ++slot) {
        unsigned char& entry = slots_.at(slot % slot_count);
        if (entry == 0 || (newest && tracked_.at(entry - 1U).node == node)) {
            entry = static_cast<unsigned char>(index + 1);
            return;
        }
        if (tracked_.at(entry - 1U).node == node) {
            return;
        }
    }
}

Recorder::NodeIndex Recorder::unhashed_index_of(const Node* node)
{
    // The tail's node, which a tail insertion links, when it was past them.
    if (node == beyond_tail_) {
        return beyond_node;
    }
    const std::less<> before;
    if (!bounds_known_) {
        bounds_known_ = true;
        walk_drawn();
        auto* const end = drawn_nodes_.begin() + static_cast<std::ptrdiff_t>(drawn_);
        const auto bounds = std::minmax_element(drawn_nodes_.begin(), end, before);
        lowest_drawn_ = drawn_ > 0 ? *bounds.first : nullptr;
        highest_drawn_ = drawn_ > 0 ? *bounds.second : nullptr;
    }
    if (drawn_ == 0 || before(node, lowest_drawn_) || before(highest_drawn_, node)) {
        return beyond_node;
    }
    // The head's node, the look-up that most steps make, needs no table.
    if (drawn_ > 0 && drawn_nodes_.front() == node) {
        return 0;
    }
    ready_drawn();
    drawn_hashed_ = true;
    for (std::size_t drawn = 0; drawn < drawn_; ++drawn) {
        hash(tracked_.at(drawn).node, static_cast<NodeIndex>(drawn), false);
    }
    return hashed_index_of(node);
}

Recorder::NodeIndex Recorder::index_at(PointsTo& pointer)
{
    if (!pointer.indexed) {
        pointer.index = index_of(pointer.node);
        pointer.indexed = true;
    }
    return pointer.index;
}

Recorder::Tracked* Recorder::tracked_at(NodeIndex index)
{
    if (index >= tracked_count_) {
        return nullptr;
    }
    if (index < drawn_) {
        ready_drawn();
    }
    return &tracked_.at(index);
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
        if (same(pointers_.at(index).name, name)) {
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
// a link, so the successor learnt is the one that the node had when the call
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

// The node that a pointer named in the code is on now: `next` in ~Node() is
// the next of the node that it releases.
const Node* Recorder::resolve(std::string_view name) const
{
    if (name == "next" && frame_count_ > 0 && frames_.at(frame_count_ - 1).self != nullptr) {
        return frames_.at(frame_count_ - 1).self->next.get();
    }
    for (std::size_t index = 0; index < pointer_count_; ++index) {
        if (same(pointers_.at(index).name, name)) {
            return pointers_.at(index).node;
        }
    }
    return nullptr;
}

// `where` is the node as the event's words name it.
void Recorder::add_write(
    Raw& raw, std::string_view name, const Node* node, const NodeRef& where, bool named)
{
    Write write;
    write.name = name;
    write.node = node;
    const bool in_destructor = frame_count_ > 0 && frames_.at(frame_count_ - 1).self != nullptr;
    if (names_a_next(name)) {
        write.target = Write::Target::link;
        write.owner = resolve(base_of(name));
        raw.reach_written = true;
    } else if (in_destructor && name == "next") {
        write.target = Write::Target::link;
        write.owner = frames_.at(frame_count_ - 1).self;
        raw.reach_written = true;
        if (!named) {
            point(name, node, where);
        }
    } else {
        write.target = Write::Target::local;
        if (name == "head") {
            write.target = Write::Target::head;
            raw.reach_written = true;
        } else if (name == "tail") {
            write.target = Write::Target::tail;
        }
        write.frame = frame_count_ == 0 ? 0 : frame_count_ - 1;
        if (!named) {
            point(name, node, where);
        }
    }
    raw.writes.at(raw.write_count++) = write;
}

// Which functions run: an event of a function that runs already ends the
// ones that it called. A function that does not run yet takes the place of
// all that do: the list's functions report nothing before they call another,
// so it is the first, or the caller that they have returned to. ~Node() is
// entered and left by its own events, for a node's release can run another's.
void Recorder::track_frames(Raw& raw, std::string_view function, const list_trace::Point& point)
{
    raw.frames_kept = frame_count_;
    raw.pushes = false;
    raw.pops_after = point.event == list_trace::Event::released;
    if (point.event == list_trace::Event::entered) {
        const Node* const self = point.pointers.at(0).node;
        raw.pushes = true;
        raw.pushed = {destructor, self, ref(self)};
    } else {
        std::size_t index = frame_count_;
        while (index > 0 && !same(frames_.at(index - 1).function, function)) {
            --index;
        }
        if (index > 0) {
            raw.frames_kept = index;
        } else {
            raw.frames_kept = 0;
            raw.pushes = true;
            raw.pushed = {function, nullptr, {}};
        }
    }
    frame_count_ = raw.frames_kept;
    if (raw.pushes && frame_count_ < frames_.size()) {
        frames_.at(frame_count_++) = raw.pushed;
        // A call's first event, which begins its function, says whether the
        // walk of the drawn nodes may wait.
        if (walk_check_) {
            walk_check_ = false;
            if (beyond_tail_ == nullptr || function != "insert_at_tail") {
                walk_drawn();
            }
        }
    }
}

// An owner in ~Node() lets go of its node by a move from the node's own next
// (`reversed = std::move(reversed->next)`), which it takes before the node's
// destructor runs: the moment shows both writes then. Without moments there
// is no moment to show them, and the drawn nodes that a look-up would walk
// may be a step old.
void Recorder::let_go(Raw& raw, const Node* node)
{
    if (!moments_ || frame_count_ < 2 || frames_.at(frame_count_ - 2).self == nullptr ||
        raw.event.variable.empty()) {
        return;
    }
    const Tracked* const released = tracked(node);
    if (released == nullptr) {
        return;
    }
    Write owner;
    owner.target = Write::Target::local;
    owner.name = raw.event.variable;
    owner.node = released->next_node;
    owner.frame = frame_count_ - 2;
    Write link;
    link.target = Write::Target::link;
    link.name = "next";
    link.owner = node;
    raw.writes.at(raw.write_count++) = owner;
    raw.writes.at(raw.write_count++) = link;
    raw.reach_written = true;
}

void Recorder::record(const list_trace::Point& point)
{
    if (!keeps_events()) {
        count(point);
        return;
    }
    Raw raw;
    raw.event.line = point.line;
    raw.event.function = point.function;
    track_frames(raw, point.function, point);
    describe(raw, point);
    if (raw.pops_after && frame_count_ > 0) {
        --frame_count_;
    }
    raw.cost = cost_;
    add_event(raw);
}

// What an event adds to the call's cost and lines when its events are not kept.
void Recorder::count(const list_trace::Point& point)
{
    switch (point.event) {
    case list_trace::Event::moved:
    case list_trace::Event::moved_back:
        ++cost_.links_followed;
        return;
    case list_trace::Event::allocated:
        ++cost_.nodes_allocated;
        return;
    case list_trace::Event::released:
        take_output(LineKind::release);
        ++cost_.nodes_released;
        return;
    case list_trace::Event::printed:
        take_output(LineKind::value);
        return;
    case list_trace::Event::entered:
    case list_trace::Event::started:
    case list_trace::Event::stopped:
    case list_trace::Event::set:
    case list_trace::Event::linked:
    case list_trace::Event::took:
    case list_trace::Event::handle:
    case list_trace::Event::unlinked:
    case list_trace::Event::returned:
        return;
    }
}

// Puts the event's words and what it wrote into `raw`.
void Recorder::describe(Raw& raw, const list_trace::Point& point)
{
    TraceEvent& event = raw.event;
    const list_trace::Written& first = point.pointers.at(0);
    const list_trace::Written& second = point.pointers.at(1);
    event.variable = first.name;
    const Node* const node = first.node;
    switch (point.event) {
    case list_trace::Event::entered:
        event.kind = EventKind::entered;
        event.node = ref(node);
        // What runs the destructor: the playground's `delete head`, or an
        // owner of the code that lets go of the node.
        event.variable = frame_count_ == 1 ? std::string_view("delete head") : std::string_view();
        for (std::size_t index = 0; index < pointer_count_ && frame_count_ > 1; ++index) {
            if (pointers_.at(index).node == node && !is_handle(pointers_.at(index).name)) {
                event.variable = pointers_.at(index).name;
            }
        }
        let_go(raw, node);
        return;
    case list_trace::Event::started:
        event.kind = EventKind::started;
        event.node = ref(node);
        learn_successor(node, event.node);
        add_write(raw, first.name, node, event.node, false);
        return;
    case list_trace::Event::moved:
    case list_trace::Event::moved_back:
        follow(event, node, point.event == list_trace::Event::moved_back);
        break;
    case list_trace::Event::stopped:
        event.kind = EventKind::stopped;
        event.node = ref(node);
        if (first.name == "next") {
            event.owner_node = frame_count_ > 0 ? frames_.at(frame_count_ - 1).self_ref : NodeRef{};
        }
        return;
    case list_trace::Event::set:
        event.kind = EventKind::set;
        event.node = ref(node);
        break;
    case list_trace::Event::allocated:
        event.kind = EventKind::allocated;
        if (allocated_count_ < allocated_.size()) {
            allocated_.at(allocated_count_++) = node;
        }
        event.node = ref(node);
        raw.added = node;
        ++cost_.nodes_allocated;
        break;
    case list_trace::Event::linked:
        event.kind = EventKind::linked;
        event.node = ref(node);
        break;
    case list_trace::Event::took:
        event.kind = EventKind::took;
        event.node = ref(node);
        break;
    case list_trace::Event::handle:
        event.kind = EventKind::handle;
        event.node = ref(node);
        break;
    case list_trace::Event::unlinked:
        event.kind = EventKind::unlinked;
        event.target = ref(resolve(base_of(second.name)));
        event.node = node == nullptr             ? NodeRef{}
                     : event.target.position > 0 ? listed_at(node, event.target.position + 1)
                                                 : ref(node);
        break;
    case list_trace::Event::returned:
        event.kind = EventKind::returned;
        return;
    case list_trace::Event::released:
        take_output(LineKind::release);
        event.kind = EventKind::released;
        event.node = ref(node);
        raw.released = node;
        ++cost_.nodes_released;
        return;
    case list_trace::Event::printed:
        take_output(LineKind::value);
        event.kind = EventKind::printed;
        event.node = ref(node);
        return;
    }
    add_writes(raw, point);
}

// The node whose next a pointer named in the code is, if it names one.
NodeRef Recorder::owner_of(std::string_view name) const
{
    if (names_a_next(name)) {
        return ref(resolve(base_of(name)));
    }
    if (name == "next" && frame_count_ > 0) {
        return frames_.at(frame_count_ - 1).self_ref;
    }
    return {};
}

// The pointers that the statement wrote, in the words' terms first.
void Recorder::add_writes(Raw& raw, const list_trace::Point& point)
{
    TraceEvent& event = raw.event;
    const list_trace::Written& first = point.pointers.at(0);
    const list_trace::Written& second = point.pointers.at(1);
    const Node* const node = first.node;
    event.owner_node = owner_of(first.name);
    if (point.pointer_count > 1) {
        event.other = second.name;
        event.other_owner = owner_of(second.name);
    }
    // A node moved out of a next that was on the chain as the call began
    // is the one after that next's node.
    if (event.other_owner.place == NodeRef::Place::listed && event.other_owner.position > 0 &&
        node != nullptr && event.node.place == NodeRef::Place::listed && event.node.position == 0) {
        event.node = listed_at(node, event.other_owner.position + 1);
        known_.at(known_next_) = {node, event.node.position};
        known_next_ = (known_next_ + 1) % known_.size();
    }
    // A move's pointer is named already; the emptied one is null.
    add_write(raw, first.name, node, event.node, follows_a_link(event));
    if (point.pointer_count > 1) {
        add_write(raw, second.name, second.node, ref(second.node), false);
    }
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

void Recorder::add_playground_move(EventKind kind, const Node* node, std::size_t position)
{
    if (!keeps_events()) {
        return;
    }
    Raw raw;
    raw.event.kind = kind;
    raw.event.variable = "tail";
    if (node != nullptr) {
        raw.event.node = listed_at(node, position);
    }
    raw.frames_kept = 0;
    for (const Write::Target handle : {Write::Target::head, Write::Target::tail}) {
        if (handle == Write::Target::tail || kind == EventKind::handles_null) {
            Write write;
            write.target = handle;
            write.name = handle == Write::Target::head ? "head" : "tail";
            write.node = node;
            raw.writes.at(raw.write_count++) = write;
            raw.reach_written |= handle == Write::Target::head;
        }
    }
    raw.cost = cost_;
    frame_count_ = 0;
    add_event(raw);
}

// What each kept moment runs is inline, so that the compiler may fold it
// into its callers here rather than pay for a call at every moment.

// A local takes a node: a new one comes last among its function's.
inline void Recorder::apply_local(State& state, const Write& write)
{
    const std::size_t frame = write.frame;
    // A plain loop: a function has a local or two, too few for find_if's unrolling.
    std::size_t place = 0;
    while (place < state.local_count && !(state.locals.at(place).frame == frame &&
                                          same(state.locals.at(place).name, write.name))) {
        ++place;
    }
    if (place == state.locals.size()) {
        return;
    }
    Local& local = state.locals.at(place);
    if (place == state.local_count) {
        ++state.local_count;
        // It comes last among the pointers shown.
        if (!shown_stale_ && frame + 1 == state.frame_count) {
            shown_.at(shown_count_) = {write.name, state.frames.at(frame).function, {}};
            shown_from_.at(shown_count_) = &local.to;
            shown_owner_.at(shown_count_++) = null_node;
        } else {
            shown_stale_ = true;
        }
    }
    local.frame = frame;
    local.name = write.name;
    local.to.set(write.node);
    state.last_local = place;
}

// A next takes a node; the link goes into `changes`, when given.
inline void Recorder::apply_link(const Write& write, std::vector<Change>* changes)
{
    const NodeIndex next = index_of(write.node);
    const NodeIndex owner_index = index_of(write.owner);
    if (Tracked* const owner = tracked_at(owner_index)) {
        owner->next = next;
        owner->next_node = write.node;
    } else if (next != beyond_node) {
        beyond_.next = next;
    }
    // A link among the nodes beyond the drawn ones does not show.
    if (changes != nullptr && (owner_index != beyond_node || next != beyond_node)) {
        changes->push_back({Change::Kind::link, key_at(owner_index), key_at(next), 0});
    }
}

// The moments' memory and pointers after `raw`; what it changed goes into
// `changes`, when given.
inline void Recorder::apply(State& state, const Raw& raw, std::vector<Change>* changes)
{
    const auto drop_locals_from = [&state](std::size_t frame) {
        auto* const kept = std::remove_if(
            state.locals.begin(),
            state.locals.begin() + static_cast<std::ptrdiff_t>(state.local_count),
            [frame](const Local& local) { return local.frame >= frame; });
        state.local_count = static_cast<std::size_t>(kept - state.locals.begin());
    };
    if (raw.frames_kept < state.frame_count) {
        state.frame_count = raw.frames_kept;
        drop_locals_from(state.frame_count);
        shown_stale_ = true;
    }
    if (raw.pushes && state.frame_count < state.frames.size()) {
        state.frames.at(state.frame_count++) = raw.pushed;
        // A function shows no pointer until it has a local, but ~Node() its next.
        shown_stale_ |= raw.pushed.self != nullptr;
    }
    if (raw.added != nullptr) {
        const NodeIndex next = index_of(raw.added->next.get());
        const NodeIndex index = track(raw.added, {NodeKey::Kind::added, ++added_});
        Tracked& added = tracked_.at(index);
        added.next = next;
        added.next_node = raw.added->next.get();
        if (changes != nullptr) {
            changes->push_back({Change::Kind::added, key_at(index), {}, raw.added->data});
        }
    }
    // What each write does; a link written goes into `changes`, when given.
    const Whose handle_whose = raw.event.line == 0 ? Whose::playground : Whose::caller;
    for (std::size_t index = 0; index < raw.write_count; ++index) {
        const Write& write = raw.writes.at(index);
        switch (write.target) {
        case Write::Target::head:
            state.head.set(write.node);
            shown_.at(0).whose = handle_whose;
            break;
        case Write::Target::tail:
            state.tail.set(write.node);
            shown_.at(1).whose = handle_whose;
            break;
        case Write::Target::local:
            apply_local(state, write);
            break;
        case Write::Target::link:
            apply_link(write, changes);
            break;
        }
    }
    if (raw.released != nullptr) {
        if (Tracked* const released = tracked(raw.released)) {
            released->live = false;
            if (changes != nullptr) {
                changes->push_back({Change::Kind::released, released->key, {}, 0});
            }
        } else if (beyond_left_ > 0 && --beyond_left_ == 0) {
            beyond_.live = false;
        }
    }
    if (raw.pops_after && state.frame_count > 0) {
        --state.frame_count;
        drop_locals_from(state.frame_count);
        shown_stale_ = true;
    }
}

// Which pointers are in use, in the order that a moment shows them: the
// handles, then each running function's (a ~Node()'s next, its locals).
void Recorder::lay_out_pointers()
{
    State& state = state_;
    shown_count_ = 2;  // the handles, always first
    const auto show = [this](const MomentPointer& pointer, PointsTo* from, NodeIndex owner) {
        shown_.at(shown_count_) = pointer;
        shown_from_.at(shown_count_) = from;
        shown_owner_.at(shown_count_++) = owner;
    };
    for (std::size_t frame = 0; frame < state.frame_count; ++frame) {
        const Frame& running = state.frames.at(frame);
        if (running.self != nullptr) {
            const NodeIndex self = index_of(running.self);
            if (self < tracked_count_) {
                // No list holds four thousand million nodes.
                MomentPointer next{"next", {}, {}};
                next.owner_position = static_cast<std::uint32_t>(running.self_ref.position);
                next.owner_value = running.self_ref.value;
                next.whose = Whose::node_next;
                next.owner_is_new = running.self_ref.place == NodeRef::Place::new_node;
                show(next, nullptr, self);
            }
        }
        for (std::size_t index = 0; index < state.local_count; ++index) {
            Local& local = state.locals.at(index);
            if (local.frame == frame) {
                show({local.name, running.function, {}}, &local.to, null_node);
            }
        }
    }
    shown_stale_ = false;
}

inline void Recorder::add_pointers(Moment& moment)
{
    // A node's key stays its key for the step: only the pointers that moved,
    // and a ~Node()'s next, need a look-up.
    const bool laid_out = shown_stale_;
    if (laid_out) {
        lay_out_pointers();
    }
    std::vector<MomentPointer>& pointers = step_->pointers;
    moment.first_pointer = pointers.size();
    moment.pointer_count = shown_count_;
    // One pass: each pointer goes into the step as soon as its node is known.
    for (std::size_t index = 0; index < shown_count_; ++index) {
        MomentPointer& shown = shown_.at(index);
        PointsTo* const from = shown_from_.at(index);
        if (from == nullptr) {
            // A ~Node()'s next, whose owner lay_out_pointers() found tracked.
            const Tracked* const owner = tracked_at(shown_owner_.at(index));
            shown.node = owner != nullptr ? key_at(owner->next) : NodeKey{};
        } else if (laid_out || !from->indexed) {
            shown.node = key_at(index_at(*from));
        }
        pointers.push_back(shown);
    }
}

// The live nodes that the head no longer reaches.
void Recorder::add_detached(Moment& moment, State& state)
{
    static_assert(max_tracked_nodes <= 64);
    const auto bit = [](std::size_t place) { return std::uint64_t{1} << place; };
    std::uint64_t reached = 0;
    bool beyond_reached = false;
    for (NodeIndex index = index_at(state.head); index != null_node;) {
        if (index == beyond_node) {
            if (beyond_reached) {
                break;
            }
            beyond_reached = true;
            index = beyond_.next;
        } else if (index >= tracked_count_ || (reached & bit(index)) != 0) {
            break;
        } else if (index < drawn_ && !drawn_ready_) {
            // The drawn nodes as the step began: one chain to their end.
            reached |= bit(drawn_) - bit(index);
            index = after_drawn_;
        } else {
            reached |= bit(index);
            index = tracked_.at(index).next;
        }
    }
    std::vector<NodeKey>& detached = step_->detached;
    moment.first_detached = detached.size();
    if (reached != bit(tracked_count_) - 1) {
        for (std::size_t index = 0; index < tracked_count_; ++index) {
            const bool live = (index < drawn_ && !drawn_ready_) || tracked_.at(index).live;
            if (live && (reached & bit(index)) == 0) {
                detached.push_back(key_at(static_cast<NodeIndex>(index)));
            }
        }
    }
    if (beyond_.live && !beyond_reached) {
        detached.push_back(beyond_.key);
    }
    moment.detached_count = detached.size() - moment.first_detached;
}

// The moment after `raw`, which it applies first.
void Recorder::keep_moment(State& state, const Raw& raw, TraceEvent& event)
{
    Moment& moment = event.moment;
    std::vector<Change>& changes = step_->changes;
    // An event that changes nothing (a loop's end, an early return, a value
    // written) shows the last moment again.
    if (moment_kept_ && raw.write_count == 0 && raw.added == nullptr && raw.released == nullptr &&
        !raw.pushes && !raw.pops_after && raw.frames_kept >= state.frame_count) {
        moment.cost = raw.cost;
        moment.first_change = changes.size();
        moment.change_count = 0;
        moment.first_pointer = last_moment_.first_pointer;
        moment.pointer_count = last_moment_.pointer_count;
        moment.first_detached = last_moment_.first_detached;
        moment.detached_count = last_moment_.detached_count;
        return;
    }
    // Every field is set below.
    moment.cost = raw.cost;
    moment.first_change = changes.size();
    if (!moves_last_local(state, raw)) {
        apply(state, raw, &changes);
    }
    moment.change_count = changes.size() - moment.first_change;
    // A moment that wrote no pointer, and began or ended no function, shows
    // the pointers of the last.
    const bool same_pointers = raw.write_count == 0 && !raw.pushes && !raw.pops_after &&
                               raw.frames_kept >= state.frame_count && moment_kept_;
    if (same_pointers) {
        moment.first_pointer = last_moment_.first_pointer;
        moment.pointer_count = last_moment_.pointer_count;
    } else {
        add_pointers(moment);
    }
    // Only a link, the head or a release changes which nodes the head
    // reaches; a new node is apart until a link takes it. Otherwise the
    // moment shares the last moment's detached nodes.
    const bool reach_changed = raw.reach_written;
    if (!reach_changed && raw.released == nullptr && raw.added == nullptr) {
        moment.first_detached = last_moment_.first_detached;
        moment.detached_count = last_moment_.detached_count;
    } else if (raw.added != nullptr && !reach_changed) {
        std::vector<NodeKey>& detached = step_->detached;
        moment.first_detached = detached.size();
        for (std::size_t index = 0; index < last_moment_.detached_count; ++index) {
            detached.push_back(detached[last_moment_.first_detached + index]);
        }
        detached.push_back(key_at(index_of(raw.added)));
        moment.detached_count = detached.size() - moment.first_detached;
    } else {
        add_detached(moment, state);
    }
    last_moment_ = {
        moment.first_pointer, moment.pointer_count, moment.first_detached, moment.detached_count};
    moment_kept_ = true;
}

// The left-out events' moment: all that they changed, taken together.
void Recorder::keep_summary(TraceEvent& event)
{
    Moment& moment = event.moment;
    moment = {};
    moment.cost = left_out_cost_;
    std::vector<Change>& changes = step_->changes;
    moment.first_change = changes.size();
    for (std::size_t index = 0; index < tracked_count_; ++index) {
        const Tracked& now = tracked_.at(index);
        const bool is_new = index >= tracked_before_left_out_;
        const Tracked& before = before_left_out_.at(index);
        if (is_new) {
            changes.push_back({Change::Kind::added, now.key, {}, now.node->data});
        }
        if (is_new ? now.next != null_node : now.next != before.next) {
            changes.push_back({Change::Kind::link, now.key, key_at(now.next), 0});
        }
        if (!now.live && (is_new || before.live)) {
            changes.push_back({Change::Kind::released, now.key, {}, 0});
        }
    }
    if (beyond_.next != beyond_before_left_out_.next) {
        changes.push_back({Change::Kind::link, beyond_.key, key_at(beyond_.next), 0});
    }
    moment.change_count = changes.size() - moment.first_change;
    add_pointers(moment);
    add_detached(moment, state_);
    last_moment_ = {
        moment.first_pointer, moment.pointer_count, moment.first_detached, moment.detached_count};
    moment_kept_ = true;
}

void Recorder::add_event(Raw& raw)
{
    ++events_seen_;
    if (events_seen_ <= first_kept) {
        if (moments_) {
            keep_moment(state_, raw, raw.event);
        }
        step_->events.push_back(raw.event);
        if (trace_lines_) {
            add_trace_line(raw.event);
        }
        return;
    }
    if (late_count_ == late_.size()) {
        leave_out_oldest_late();
    }
    raw.line_index = step_->lines.size();
    late_.at((late_start_ + late_count_) % late_.size()) = raw;
    ++late_count_;
}

// The oldest late event leaves the ring: the memory takes what it did, and
// the left-out events' moment will show it.
void Recorder::leave_out_oldest_late()
{
    const Raw& oldest = late_.at(late_start_);
    if (left_out_ == 0) {
        if (moments_) {
            ready_drawn();
        }
        before_left_out_ = tracked_;
        tracked_before_left_out_ = tracked_count_;
        beyond_before_left_out_ = beyond_;
    }
    if (moments_ && !moves_last_local(state_, oldest)) {
        apply(state_, oldest, nullptr);
    }
    ++left_out_;
    if (follows_a_link(oldest.event)) {
        ++left_out_moves_;
    }
    left_out_cost_ = oldest.cost;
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
        if (moments_) {
            keep_summary(left_out);
        }
        keep(left_out, late_.at(late_start_).line_index);
    }
    for (std::size_t index = 0; index < late_count_; ++index) {
        Raw& late = late_.at((late_start_ + index) % late_.size());
        if (moments_) {
            keep_moment(state_, late, late.event);
        }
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

void Recorder::add_trace_line(const TraceEvent& event)
{
    const std::size_t begin = step_->text.size();
    append_trace_line(step_->text, event);
    step_->lines.push_back({LineKind::trace, begin, step_->text.size() - begin});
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
