// The playground session behind the web page. The page's script passes it one
// line at a time and gets back the step record as JSON text: what the
// terminal program would have printed for that line, each line with its kind,
// the list to draw, and what the list's code did with its cost.
#ifndef PAGE_SESSION_HPP
#define PAGE_SESSION_HPP

#include "playground_session.hpp"
#include "playground_step.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace page {

class Session {
public:
    // Takes the storage that answering needs: throws std::bad_alloc when
    // there is too little memory even for that.
    Session();

    // Runs one line (without its line end) as the terminal program would and
    // returns the step:
    //   {"outcome": "valid" | "rejected" | "quit" | "out_of_memory",
    //    "lines": [{"kind": "echo" | "value" | "release" | "note" | "error" |
    //               "trace" | "cost" | "picture" | "help" | "cut" | "challenge",
    //               "text": T}, ...],
    //    "list": list_json(), the list after the step,
    //    "calls": [{"cost": {"links_followed", "nodes_allocated", "nodes_released"},
    //               "events": [EVENT, ...]}, ...],
    //    "cost_text": "links followed K \u00b7 nodes allocated A \u00b7 released R"
    //                 (the calls summed), "order": the cost's order in words;
    //                 both "" when the step called no list operation,
    //    "challenge": {"set": whether the line set a lesson's challenge,
    //                  "end": "none" | "solved" | "solved_over_budget" |
    //                         "not_solved", how a challenge ended here,
    //                  "links": the links followed from its line to its end,
    //                  when it ended here}}
    // An error line also has "line_number" and "message" (its text after
    // "list_playground: line N: ").
    //
    // An EVENT is what one statement of the list's code did, and the memory
    // after it:
    //   {"kind": playground::kind_name(), "line": its line in linked_list.cpp
    //    (0 for the playground's own), "node": {"position", "value", "new"} or
    //    null, the node it names as its words do, ("left_out",
    //    "left_out_moves" for a left_out event), "text": its words,
    //    "moment": {"added": [{"key", "value"}], "links": [{"from", "to"}],
    //               "released": [key], "detached": [key],
    //               "pointers": [{"name", "whose", "node", ("playground": true
    //                             for a handle that the playground has just moved)}],
    //               "chain": [key], "positions": [position or null],
    //               "cost_text": the call's cost so far}}
    // A key names a node for the whole step: "p3" the node at position 3 when
    // the step began, among those that "list" drew then; "more" any node
    // past those; "n1" the step's first new node; null no node. "added",
    // "links" and "released" are the moment's changes, which, applied in
    // order to the list before the step, give the list after it;
    // "detached" (the live nodes that the head no longer reaches) and
    // "pointers" (the handles, then each running function's pointers) are
    // whole at each moment. So is "chain": the keys from the head along the
    // links, up to null or a node detached, released or come to again, with
    // each one's position in the list at that moment, counted from 1: null
    // for "more", and for a node after it whose next leads back into it,
    // which is somewhere among the nodes that "more" stands for.
    //
    // `quit` ends the session as the end of the input does, with the release
    // lines of the remaining nodes, and a new session starts with the next
    // line as its line 1.
    //
    // A call's value or release lines past kept_output_lines are counted in
    // one "cut" line, "(N more lines not shown)", so that an answer stays
    // bounded however long the list is.
    //
    // All or nothing, and it never throws: the storage for the longest
    // answer is taken once, at the start, and each answer is written into it
    // without allocating, so `clear` and `quit` work on a heap that the list
    // has filled. When the session that a `quit` starts cannot be made, the
    // line is refused unread: the answer says out_of_memory with the
    // session's error line, and nothing changed. The text is valid until
    // the next call.
    const std::string& run_line(std::string_view line);

    // The list as the picture shows it:
    //   {"length": nodes, "values": [the values drawn, first node first],
    //    "more": the nodes after them, not drawn, "tail": the tail handle's
    //    node counted from 1 (0 for null), "tail_value": its value or null,
    //    "tail_on_last": whether that is the last node, "picture": the picture's
    //    two lines}, as the last step left it
    [[nodiscard]] const std::string& list_json() const { return list_; }

    // Runs the line on a copy of the session and returns that step as
    // run_line does, so that a front end can see what the line would do; the
    // session is unchanged, list_json() included. When memory for the copy
    // runs out, the answer is an out_of_memory step with no lines.
    const std::string& try_line(std::string_view line);

    // The lines that the demonstration runs now, one step each: `clear`
    // first only when the list is not empty, as `demo` does.
    [[nodiscard]] std::string demo_json() const;

    // What the words of a step's cost, and its moments' chains, need of the
    // list that it ran on.
    struct ListFacts {
        std::size_t length = 0;
        bool tail_on_last = true;
        std::size_t drawn = 0;  // the nodes that the list's picture draws...
        std::size_t more = 0;   // ...and those after them
    };

private:
    // Makes the session that the next `quit` starts, after a `quit`.
    void make_next_session();
    // Writes the step's list into `list`, then the whole step into `out`.
    void write_step(std::string& out, std::string& list, const playground::Step& step);
    const std::string& quit(const playground::Step& step);

    std::unique_ptr<playground::Session> session_;
    // The session that the next `quit` starts, made before the old one ends,
    // so that `quit` takes no memory.
    std::unique_ptr<playground::Session> next_session_;
    std::unique_ptr<playground::Session> trial_;  // try_line's copy, made when first asked
    ListFacts before_;                            // the list that the next line runs on
    std::string answer_;
    std::string refusal_;  // for a line refused unread, reserved once
    std::string list_;
    std::string trial_list_;
    std::string scratch_;  // a line of the picture or an event's description
};

// The command table as JSON, for the page's help:
//   [{"name": ..., "usage": ..., "description": ...}, ...]
std::string commands_json();

// What a line would run, read without running it, so that the page can ask
// about a step before it runs:
//   {"kind": "skip"|"command"|"challenge"|"error", "command": name, "value": V,
//    "position": P, "words": W}
// with "command", "value" and "position" for a command only (0 where the
// command takes no such argument), and "words" for a comment line, a
// challenge's included: what follows its '#' (playground::comment_words), a
// lesson's words for the command after it. An error's text is the session's
// to give.
std::string parsed_line_json(std::string_view line);

}  // namespace page

#endif  // PAGE_SESSION_HPP
