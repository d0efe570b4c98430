#include "moment_check.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace moment_check {

namespace {

using playground::Change;
using playground::NodeKey;

struct Node {
    bool exists = false;
    std::optional<int> value;  // none for the nodes past the drawn ones
    NodeKey next;
    bool released = false;
};

// Where a key's node is kept: the nodes past the drawn ones first, then the
// drawn ones, then the new ones; a step names no more (no allocation, as
// the fuzzer checks every step).
constexpr std::size_t most_keys =
    1 + playground::picture_whole_up_to + playground::max_tracked_nodes;

std::optional<std::size_t> slot_of(const NodeKey& key)
{
    std::size_t slot = most_keys;
    switch (key.kind) {
    case NodeKey::Kind::none:
        break;
    case NodeKey::Kind::beyond:
        slot = 0;
        break;
    case NodeKey::Kind::drawn:
        slot = key.number;
        break;
    case NodeKey::Kind::added:
        slot = playground::picture_whole_up_to + key.number;
        break;
    }
    if (slot == 0 ? key.kind != NodeKey::Kind::beyond : slot >= most_keys || key.number == 0) {
        return std::nullopt;
    }
    return slot;
}

class Memory {
public:
    explicit Memory(const playground::DrawnList& before)
    {
        const std::size_t drawn = before.values.size();
        for (std::size_t position = 1; position <= drawn; ++position) {
            nodes_.at(position) = {
                true,
                before.values[position - 1],
                position < drawn
                    ? NodeKey{NodeKey::Kind::drawn, static_cast<std::uint32_t>(position + 1)}
                : before.more > 0 ? NodeKey{NodeKey::Kind::beyond, 0}
                                  : NodeKey{},
                false};
        }
        if (before.more > 0) {
            nodes_.at(0).exists = true;
        }
    }

    // Empty, or what is wrong with the key.
    std::string check(const NodeKey& key, const char* where) const
    {
        if (key.kind == NodeKey::Kind::none) {
            return {};
        }
        if (const std::optional<std::size_t> slot = slot_of(key); slot && nodes_.at(*slot).exists) {
            return {};
        }
        return std::string(where) + " names " + key_name(key) + ", no node of the step";
    }

    std::string apply(const Change& change)
    {
        if (change.kind == Change::Kind::added) {
            const std::optional<std::size_t> slot = slot_of(change.node);
            if (change.node.kind != NodeKey::Kind::added || !slot || nodes_.at(*slot).exists) {
                return "a new node keyed " + key_name(change.node);
            }
            nodes_.at(*slot) = {true, change.value, {}, false};
            return {};
        }
        if (std::string problem = check(change.node, "a change"); !problem.empty()) {
            return problem;
        }
        if (change.node.kind == NodeKey::Kind::none) {
            return "a change to null";
        }
        Node& node = nodes_.at(*slot_of(change.node));
        if (change.kind == Change::Kind::released) {
            node.released = true;
            return {};
        }
        node.next = change.next;
        return check(change.next, "a link");
    }

    // Whether the chain from `key` on holds the values of `after`, as far
    // as both go; and, when it ends before the nodes past the drawn ones and
    // `after` draws every node, as many. Read in place: the fuzzer checks
    // every step, and a copy of the chain would allocate each time.
    [[nodiscard]] bool chain_matches(NodeKey key, const playground::DrawnList& after) const
    {
        std::size_t count = 0;
        while (key.kind != NodeKey::Kind::none && count <= nodes_.size()) {
            if (key.kind == NodeKey::Kind::beyond) {
                return true;
            }
            const Node& node = nodes_.at(*slot_of(key));
            if (count < after.values.size() && node.value.value_or(0) != after.values[count]) {
                return false;
            }
            ++count;
            key = node.next;
        }
        return after.more != 0 || count == after.values.size();
    }

    [[nodiscard]] std::optional<int> value(const NodeKey& key) const
    {
        const std::optional<std::size_t> slot = slot_of(key);
        return slot ? nodes_.at(*slot).value : std::nullopt;
    }

private:
    std::array<Node, most_keys> nodes_{};
};

std::string compare(
    const Memory& memory,
    const playground::DrawnList& after,
    const NodeKey& head,
    const NodeKey& tail)
{
    if (!memory.chain_matches(head, after)) {
        return "the last moment's chain is not the list after the step";
    }
    if (after.tail_position == 0
            ? tail.kind != NodeKey::Kind::none
            : tail.kind != NodeKey::Kind::beyond && memory.value(tail) != after.tail_value) {
        return "the last moment's tail is not the tail after the step";
    }
    return {};
}

}  // namespace

std::string key_name(const NodeKey& key)
{
    switch (key.kind) {
    case NodeKey::Kind::none:
        return "null";
    case NodeKey::Kind::drawn:
        return "p" + std::to_string(key.number);
    case NodeKey::Kind::beyond:
        return "more";
    case NodeKey::Kind::added:
        return "n" + std::to_string(key.number);
    }
    return "?";
}

std::string problems(const playground::DrawnList& before, const playground::Step& step)
{
    Memory memory(before);
    NodeKey head;
    NodeKey tail;
    bool any = false;
    for (const playground::TraceEvent& event : step.events) {
        const playground::Moment& moment = event.moment;
        for (std::size_t index = 0; index < moment.change_count; ++index) {
            if (std::string problem = memory.apply(step.changes.at(moment.first_change + index));
                !problem.empty()) {
                return problem;
            }
        }
        for (std::size_t index = 0; index < moment.detached_count; ++index) {
            if (std::string problem =
                    memory.check(step.detached.at(moment.first_detached + index), "detached");
                !problem.empty()) {
                return problem;
            }
        }
        for (std::size_t index = 0; index < moment.pointer_count; ++index) {
            const playground::MomentPointer& pointer =
                step.pointers.at(moment.first_pointer + index);
            if (std::string problem = memory.check(pointer.node, "a pointer"); !problem.empty()) {
                return problem + " (" + std::string(pointer.name) + ")";
            }
            if (pointer.name == "head" && pointer.whose != playground::Whose::local) {
                head = pointer.node;
            } else if (pointer.name == "tail" && pointer.whose != playground::Whose::local) {
                tail = pointer.node;
            }
        }
        any = true;
    }
    // A step that calls no operation changes nothing; nor does the release
    // that a failed step, or `quit`, leaves to the session.
    if (!any || step.outcome != playground::LineOutcome::valid) {
        return {};
    }
    return compare(memory, step.list, head, tail);
}

}  // namespace moment_check
