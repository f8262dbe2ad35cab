// Ref.cpp - reference counting and the per-frame autorelease pool.
#include "engine/core/Ref.h"

namespace engine {

void Ref::release() {
    if (refs_ == 0) return;   // already dying: a destructor path released once more
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    // Never destroyed: objects may still be released while static storage is torn down.
    static AutoreleasePool* pool = new AutoreleasePool;
    return *pool;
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
