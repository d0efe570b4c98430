// Records what one call of a list operation does into a step: the lines that
// the list's code writes to std::cout, with their kinds, and the events that
// its trace points report, bounded, with the call's exact cost.
#ifndef PLAYGROUND_RECORDER_HPP
#define PLAYGROUND_RECORDER_HPP

#include "linked_list.hpp"
#include "linked_list_trace.hpp"
#include "playground_step.hpp"

#include <array>
#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace playground {

class Recorder final : public std::streambuf, public list_trace::Observer {
public:
    Recorder();

    // Whether the kept events are also written into the step as trace lines.
    void set_trace_lines(bool shown) { trace_lines_ = shown; }

    // Where a call's output lines past kept_output_lines go as they come;
    // null (at the start) counts them in one cut line instead.
    void set_outlet(LineOutlet* outlet) { outlet_ = outlet; }

    // Starts a call whose lines and events go to `step`. The handles as they
    // are now give the positions that the events name.
    void begin(Step& step, const Node* head, const Node* tail, std::size_t tail_position);

    // Adds one of the playground's own moves of the tail handle to the call:
    // `node` is where it is now (null or at `position`).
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
    // Where a pointer of the code is, as far as the events have told.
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
    // An event past the first ones, with where its trace line would go.
    struct Late {
        TraceEvent event;
        std::size_t line_index = 0;
    };

    static constexpr std::size_t first_kept = 48;
    static constexpr std::size_t late_kept = max_events_per_call - first_kept;

    NodeRef ref(const Node* node) const;
    Pointer* pointer_named(std::string_view name);
    void point(std::string_view name, const Node* node, const NodeRef& where);
    void learn_successor(const Node* node, const NodeRef& where);
    void follow(TraceEvent& event, const Node* node, bool back);
    void unlink(TraceEvent& event, const Node* removed, const Node* owner);
    void take_output(LineKind kind);
    void add_output_line(LineKind kind, std::string_view text);
    void pass_on_lines();
    void write_cut_line();
    void add_event(const TraceEvent& event);
    void add_trace_line(const TraceEvent& event);
    void leave_out_oldest_late();
    void keep_late_events();

    bool trace_lines_ = false;
    LineOutlet* outlet_ = nullptr;
    Step* step_ = nullptr;
    Cost cost_;
    std::size_t first_event_ = 0;
    std::size_t events_seen_ = 0;
    std::string output_;            // what the list's code wrote since its last line was taken
    std::size_t output_lines_ = 0;  // the call's output lines that the step holds
    std::size_t cut_lines_ = 0;     // and those it counted instead, without an outlet
    std::size_t cut_line_index_ = 0;

    std::array<Pointer, 8> pointers_{};
    std::size_t pointer_count_ = 0;
    std::array<Known, 8> known_{};
    std::size_t known_next_ = 0;
    std::array<const Node*, 4> allocated_{};
    std::size_t allocated_count_ = 0;

    std::array<Late, late_kept> late_{};  // a ring of the latest events past the first ones
    std::size_t late_start_ = 0;
    std::size_t late_count_ = 0;
    std::size_t left_out_ = 0;
    std::size_t left_out_moves_ = 0;
};

}  // namespace playground

#endif  // PLAYGROUND_RECORDER_HPP
