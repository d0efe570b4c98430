// Records what one call of a list operation does into a step: the lines that
// the list's code writes to std::cout, with their kinds, and the events that
// its trace points report, each with the moment after it (the memory, the
// pointers in use, the cost so far), bounded, with the call's exact cost.
//
// This is the one place that reads the list's trace points: the pointers'
// names, their functions, and what each statement wrote.
#ifndef PLAYGROUND_RECORDER_HPP
#define PLAYGROUND_RECORDER_HPP

#include "linked_list.hpp"
#include "linked_list_trace.hpp"
#include "playground_picture.hpp"
#include "playground_step.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace playground {

class Recorder final : public std::streambuf, public list_trace::Observer {
public:
    Recorder();

    // Whether the kept events are also written into the step as trace lines.
    void set_trace_lines(bool shown) { trace_lines_ = shown; }

    // Whether each kept event's moment is recorded too (off at the start): a
    // front end that prints the trace needs no moments, one that draws them does.
    void set_moments(bool recorded) { moments_ = recorded; }

    // Whether a call keeps its events: only when the trace lines or the
    // moments show them. Otherwise a call keeps its cost and its output
    // lines alone, which is all that a step without the trace shows.
    [[nodiscard]] bool keeps_events() const { return trace_lines_ || moments_; }

    // Where a call's output lines past kept_output_lines go as they come;
    // null (at the start) counts them in one cut line instead.
    void set_outlet(LineOutlet* outlet) { outlet_ = outlet; }

    // Starts a call whose lines and events go to `step`. The handles and the
    // list's length as they are now give the positions that the events name;
    // the first call of a step also gives the keys of its moments.
    void begin(
        Step& step,
        const Node* head,
        const Node* tail,
        std::size_t tail_position,
        std::size_t length);

    // Adds one of the playground's own moves of a handle to the call: the
    // tail handle's, `node` being where it is now (null or at `position`),
    // or, for handles_null, both handles' to null.
    void add_playground_move(EventKind kind, const Node* node, std::size_t position);

    // Ends the call: puts its cost and its kept events into the step.
    const Cost& end();

    void record(const list_trace::Point& point) override;

    // For as long as it lives, std::cout writes to the recorder and the list's
    // trace points report to it.
    class Listening {
    public:
        explicit Listening(Recorder& recorder);
        ~Listening();
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;
        Listening(Listening&&) = delete;
        Listening& operator=(Listening&&) = delete;

    private:
        std::streambuf* previous_buffer_;
        list_trace::Observer* previous_observer_;
    };

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    // Where a pointer of the code is, as far as the events have told, for
    // the positions that the events' words name.
    struct Pointer {
        std::string_view name;
        const Node* node = nullptr;
        NodeRef ref;
    };
    // A node whose position is known because it followed a node that was.
    struct Known {
        const Node* node = nullptr;
        std::size_t position = 0;
    };

    // What a statement wrote, as the memory's state takes it.
    struct Write {
        enum class Target : unsigned char { head, tail, local, link };  // head, tail: the handles
        Target target = Target::local;
        std::string_view name;
        const Node* owner = nullptr;  // link: the node whose next it is
        const Node* node = nullptr;
        std::size_t frame = 0;  // local: the function's, counted from the first
    };
    // A function that is running, as far as the events have told.
    struct Frame {
        std::string_view function;
        const Node* self = nullptr;  // ~Node(): the node it releases
        NodeRef self_ref;
    };
    // An event as it happened: what it did to the memory and the frames.
    struct Raw {
        TraceEvent event;
        std::array<Write, 2> writes{};
        std::size_t write_count = 0;
        std::size_t frames_kept = 0;  // the frames that stay before any push
        bool pushes = false;          // then one frame more:
        Frame pushed;
        bool pops_after = false;     // ~Node() ends with this event
        bool reach_written = false;  // a link or the head: what the head reaches may change
        const Node* added = nullptr;
        const Node* released = nullptr;
        Cost cost;
        std::size_t line_index = 0;  // where its trace line goes among the lines
    };
    // A tracked node's place among tracked_, or null, or a node beyond them.
    using NodeIndex = unsigned char;
    static constexpr NodeIndex null_node = 255;
    static constexpr NodeIndex beyond_node = 254;
    static_assert(max_tracked_nodes < beyond_node);
    // A node that the moments name apart from the others.
    struct Tracked {
        const Node* node = nullptr;
        const Node* next_node = nullptr;  // where `next` is, while `node` lives
        NodeKey key;
        NodeIndex next = null_node;
        bool live = true;
    };
    // Where a pointer is, with its node's index once a moment has asked for
    // it: the moves of a walk that are left out need no look-up.
    struct PointsTo {
        const Node* node = nullptr;
        NodeIndex index = null_node;
        bool indexed = true;
        void set(const Node* target)
        {
            node = target;
            indexed = false;
        }
    };
    struct Local {
        std::size_t frame = 0;
        std::string_view name;
        PointsTo to;
    };
    // The memory and the code's pointers as the kept moments have shown them.
    struct State {
        PointsTo head;
        PointsTo tail;
        std::array<Frame, max_frames> frames{};
        std::size_t frame_count = 0;
        std::array<Local, max_locals> locals{};
        std::size_t local_count = 0;
        std::size_t last_local = 0;  // the local written last, if it is still there
    };

    static constexpr std::size_t first_kept = 48;
    static constexpr std::size_t late_kept = max_events_per_call - first_kept;
    static constexpr unsigned slot_bits = 7;  // of the tracked nodes' hash table
    static constexpr std::size_t slot_count = std::size_t{1} << slot_bits;

    NodeRef ref(const Node* node) const;
    Pointer* pointer_named(std::string_view name);
    void point(std::string_view name, const Node* node, const NodeRef& where);
    void learn_successor(const Node* node, const NodeRef& where);
    void follow(TraceEvent& event, const Node* node, bool back);
    void count(const list_trace::Point& point);
    void describe(Raw& raw, const list_trace::Point& point);
    [[nodiscard]] NodeRef owner_of(std::string_view name) const;
    void add_writes(Raw& raw, const list_trace::Point& point);
    void track_frames(Raw& raw, std::string_view function, const list_trace::Point& point);
    void
    add_write(Raw& raw, std::string_view name, const Node* node, const NodeRef& where, bool named);
    void let_go(Raw& raw, const Node* node);
    [[nodiscard]] const Node* resolve(std::string_view name) const;

    void start_step(const Node* head, std::size_t length);
    void walk_drawn();
    void ready_drawn();
    NodeIndex track(const Node* node, NodeKey key);
    void hash(const Node* node, NodeIndex index, bool newest);
    // Fibonacci hashing: nodes allocated one after another lie a fixed
    // stride apart, which the multiplication spreads over all the slots.
    static std::size_t slot_of(const Node* node)
    {
        constexpr std::uint64_t golden = 0x9E3779B97F4A7C15U;
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(std::hash<const Node*>{}(node)) * golden) >>
            (64U - slot_bits));
    }
    [[nodiscard]] NodeIndex hashed_index_of(const Node* node) const
    {
        std::size_t slot = slot_of(node);
        for (std::size_t tried = 0; tried < slot_count; ++tried, ++slot) {
            const unsigned char entry = slots_.at(slot % slot_count);
            if (entry == 0) {
                break;
            }
            if (tracked_.at(entry - 1U).node == node) {
                return static_cast<NodeIndex>(entry - 1U);
            }
        }
        return beyond_node;
    }
    // A drawn node is looked for among them only when a look-up falls
    // among their addresses.
    [[nodiscard]] NodeIndex unhashed_index_of(const Node* node);
    [[nodiscard]] NodeIndex index_of(const Node* node)
    {
        if (node == nullptr) {
            return null_node;
        }
        const NodeIndex index = hashed_index_of(node);
        return index != beyond_node || drawn_hashed_ ? index : unhashed_index_of(node);
    }
    [[nodiscard]] NodeKey key_at(NodeIndex index) const
    {
        if (index == null_node) {
            return {};
        }
        if (index == beyond_node) {
            return beyond_.key;
        }
        if (index < drawn_) {
            return {NodeKey::Kind::drawn, std::uint32_t{index} + 1U};
        }
        return tracked_.at(index).key;
    }
    Tracked* tracked_at(NodeIndex index);
    Tracked* tracked(const Node* node) { return tracked_at(index_of(node)); }
    [[nodiscard]] NodeIndex index_at(PointsTo& pointer);
    // A walk's move, by far the commonest event of a long call, applied at
    // once when the local written last takes the next node and nothing else
    // changes. Names from the same trace point are the same characters; any
    // other case is left to apply(), which compares them.
    static bool moves_last_local(State& state, const Raw& raw)
    {
        if (raw.write_count != 1 || raw.writes.front().target != Write::Target::local ||
            raw.added != nullptr || raw.released != nullptr || raw.pushes || raw.pops_after ||
            raw.frames_kept < state.frame_count || state.last_local >= state.local_count) {
            return false;
        }
        const Write& write = raw.writes.front();
        Local& last = state.locals.at(state.last_local);
        if (last.frame != write.frame || last.name.data() != write.name.data() ||
            last.name.size() != write.name.size()) {
            return false;
        }
        last.to.set(write.node);
        return true;
    }
    void apply(State& state, const Raw& raw, std::vector<Change>* changes);
    void apply_local(State& state, const Write& write);
    void apply_link(const Write& write, std::vector<Change>* changes);
    void keep_moment(State& state, const Raw& raw, TraceEvent& event);
    void keep_summary(TraceEvent& event);
    void add_detached(Moment& moment, State& state);
    void lay_out_pointers();
    void add_pointers(Moment& moment);

    void take_output(LineKind kind);
    void add_output_line(LineKind kind, std::string_view text);
    void pass_on_lines();
    void write_cut_line();
    void add_event(Raw& raw);
    void add_trace_line(const TraceEvent& event);
    void leave_out_oldest_late();
    void keep_late_events();

    bool trace_lines_ = false;
    bool moments_ = false;
    LineOutlet* outlet_ = nullptr;
    Step* step_ = nullptr;
    Cost cost_;
    std::size_t first_event_ = 0;
    std::size_t events_seen_ = 0;
    std::string output_;            // what the list's code wrote since its last line was taken
    std::size_t output_lines_ = 0;  // the call's output lines that the step holds
    std::size_t cut_lines_ = 0;     // and those it counted instead, without an outlet
    std::size_t cut_line_index_ = 0;

    // What the events' words know.
    std::array<Pointer, 8> pointers_{};
    std::size_t pointer_count_ = 0;
    std::array<Known, 8> known_{};
    std::size_t known_next_ = 0;
    std::array<const Node*, 4> allocated_{};
    std::size_t allocated_count_ = 0;
    std::array<Frame, max_frames> frames_{};  // the functions running now
    std::size_t frame_count_ = 0;

    // What the moments know, for the whole step.
    std::array<Tracked, max_tracked_nodes> tracked_{};
    std::size_t tracked_count_ = 0;
    std::array<unsigned char, slot_count> slots_{};  // a tracked node's index + 1, or 0
    bool slots_used_ = false;                        // since they were emptied
    std::size_t drawn_ = 0;                          // the nodes drawn when the step began...
    // ...which are these, and the node that followed them
    std::array<const Node*, picture_whole_up_to + 1> drawn_nodes_{};
    bool drawn_walked_ = false;  // ...found (walked from this head)...
    const Node* head_at_start_ = nullptr;
    bool walk_check_ = false;  // ...or not yet, until the first event says whether they may wait...
    bool drawn_ready_ = false;   // ...in tracked_ once a moment needs more than their keys...
    bool drawn_hashed_ = false;  // ...in the slots once a look-up needs them...
    bool bounds_known_ = false;  // ...at these addresses or between, once
    const Node* lowest_drawn_ = nullptr;  // a look-up needs them...
    const Node* highest_drawn_ = nullptr;
    const Node* beyond_tail_ = nullptr;  // ...and the tail's node, when past them
    NodeIndex after_drawn_ = null_node;  // the place of the node that followed them
    std::uint32_t added_ = 0;            // the nodes that the step allocated
    Tracked beyond_;                     // every node past the drawn ones...
    std::size_t beyond_left_ = 0;        // ...of which so many are not released
    State state_;                        // after the last moment kept
    // The last moment's pointers, and where each one's node is: while the
    // same pointers are in use, a moment rewrites only their nodes.
    std::array<MomentPointer, max_pointers_per_moment> shown_{};
    std::array<PointsTo*, max_pointers_per_moment> shown_from_{};   // null: a ~Node()'s next...
    std::array<NodeIndex, max_pointers_per_moment> shown_owner_{};  // ...of this tracked node
    std::size_t shown_count_ = 0;
    bool shown_stale_ = true;  // pointers came or went since they were laid out
    // The call's last moment kept, whose pointers and detached nodes the next
    // may share.
    struct Shared {
        std::size_t first_pointer = 0;
        std::size_t pointer_count = 0;
        std::size_t first_detached = 0;
        std::size_t detached_count = 0;
    };
    Shared last_moment_;
    bool moment_kept_ = false;
    // The memory when the first left-out event came, to sum up those left out.
    std::array<Tracked, max_tracked_nodes> before_left_out_{};
    std::size_t tracked_before_left_out_ = 0;
    Tracked beyond_before_left_out_;

    std::array<Raw, late_kept> late_{};  // a ring of the latest events past the first ones
    std::size_t late_start_ = 0;
    std::size_t late_count_ = 0;
    std::size_t left_out_ = 0;
    std::size_t left_out_moves_ = 0;
    Cost left_out_cost_;  // the cost when the last event left out came
};

}  // namespace playground

#endif  // PLAYGROUND_RECORDER_HPP
