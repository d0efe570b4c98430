// Checks a step's moments against the lists around it, as a front end would
// use them: applying each moment's changes, in order, to the list before the
// step gives the list after it; every key names a node of the step; every
// pointer is a key or null.
#ifndef MOMENT_CHECK_HPP
#define MOMENT_CHECK_HPP

#include "playground_picture.hpp"
#include "playground_step.hpp"

#include <string>

namespace moment_check {

// A key as the page's JSON writes it: "p3", "more", "n1" or "null".
std::string key_name(const playground::NodeKey& key);

// What is wrong with the moments of `step`, which ran on the list `before`
// (as the page draws it: no wider than a script's picture); empty when
// nothing is.
std::string problems(const playground::DrawnList& before, const playground::Step& step);

}  // namespace moment_check

#endif  // MOMENT_CHECK_HPP
