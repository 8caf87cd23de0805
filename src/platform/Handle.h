#pragma once
// Non-owning references that read as empty once their object is gone.
//
// Every engine object carries a shared life token; a Handle keeps the token, not the object, so a
// handle to a destroyed object never dangles even when its memory has long been reused.
#include <memory>
#include <type_traits>

namespace engine {

struct LifeToken {
    bool alive = true;
};

class Object {
public:
    Object() : life(std::make_shared<LifeToken>()) {}
    Object(const Object&) : life(std::make_shared<LifeToken>()) {}  // a copy is a new object
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { life->alive = false; }

    bool IsAlive() const { return life->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return life; }

protected:
    void MarkDead() { life->alive = false; }

private:
    std::shared_ptr<LifeToken> life;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object)  // NOLINT: implicit on purpose, handles are assigned from pointers everywhere
    {
        if (object) {
            ptr = object;
            token = static_cast<const Object*>(object)->Life();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : Handle(other.Get())
    {
    }

    T* Get() const { return token && token->alive ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when the handle once pointed at something that has since been destroyed.
    bool IsDestroyed() const { return token && !token->alive; }
    void Reset() { ptr = nullptr; token.reset(); }

    friend bool operator==(const Handle& a, const Handle& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.Get() == b; }

private:
    T* ptr = nullptr;
    std::shared_ptr<LifeToken> token;
};

}  // namespace engine
