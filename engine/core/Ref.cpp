// Ref.cpp - reference counting and the per-frame autorelease pool.
#include "engine/core/Ref.h"

#include "engine/core/Context.h"

namespace engine {

void Ref::release() {
    if (refs_ == 0) return;   // already dying: a destructor path released once more
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    autoreleasePool().add(this);
    return this;
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease more objects: drain until empty.
    std::vector<Ref*> batch;
    while (!objects_.empty()) {
        batch.swap(objects_);
        for (Ref* r : batch) r->release();
        batch.clear();
    }
}

}  // namespace engine
