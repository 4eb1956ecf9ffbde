/*
 * Numbers objects from one atomic counter and clears their shared liveness flag on destruction.
 */
#include "platform/engine/Object.h"

#include <atomic>

namespace Tolvane::Platform {

namespace {
std::atomic<std::uint64_t> nextId{1};
}

Object::Object() : id_(nextId.fetch_add(1)), control_(std::make_shared<ObjectControl>()) {}

Object::~Object() { control_->alive = false; }

} // namespace Tolvane::Platform
