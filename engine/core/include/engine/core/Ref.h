// Ref.h - intrusive reference counting with an autorelease pool.
//
// Objects made by a create() factory start with one reference that belongs to the autorelease pool;
// the pool drops it at the end of the current frame (Stage::step) unless somebody retained the
// object meanwhile (a parent node, an action, a listener registration, RefPtr).
// Plain pointers in game code never own anything.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refs_; }
    // Drops one reference; deletes the object at zero.
    void release();
    // Hands one reference to the autorelease pool, which drops it at the end of the frame.
    Ref* autorelease();
    unsigned referenceCount() const { return refs_; }

private:
    unsigned refs_ = 1;
};

// Drops the references it was given, at drain(). Stage::step drains it once per frame. The engine
// context owns it (autorelease() uses the current context's).
class AutoreleasePool {
public:
    void add(Ref* r) { objects_.push_back(r); }
    void drain();
    std::size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// An owning smart pointer over a Ref (retains on copy, releases on destruction).
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { if (p_) p_->release(); }
    RefPtr& operator=(RefPtr o) { std::swap(p_, o.p_); return *this; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const RefPtr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

// new T(args...) -> init() -> autorelease(); nullptr (and nothing leaked) when init() fails.
template <class T, class... Args>
T* makeAutoreleased(Args&&... args) {
    T* obj = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!obj) return nullptr;
    if (!obj->init()) { delete obj; return nullptr; }
    obj->autorelease();
    return obj;
}

// new T() -> (obj->*init)(args...) -> autorelease(); nullptr (and nothing leaked) when the
// allocation or the init fails. For classes built by an init that takes arguments:
//   Sprite* Sprite::create(const std::string& f) { return makeAutoreleasedWith<Sprite>(&Sprite::initWithFile, f); }
template <class T, class Init, class... Args>
T* makeAutoreleasedWith(Init init, Args&&... args) {
    T* obj = new (std::nothrow) T();
    if (!obj) return nullptr;
    if (!(obj->*init)(std::forward<Args>(args)...)) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

}  // namespace engine
