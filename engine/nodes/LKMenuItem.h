#pragma once
// A node a menu hit-tests and activates; click listeners are its script listeners.

#include "scene/LKNode.h"

namespace lark {

class LKMenuItem : public LKNode {
};

} // namespace lark
