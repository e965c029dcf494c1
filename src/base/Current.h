#pragma once
// The one object of a kind that the program runs with (its settings, its buffers, its
// pattern lists...). The program's state owner installs its members here while it lives,
// so the accessors of every layer (Setting(), WallpaperBuffer()...) reach them without
// knowing the owner; a test gets a fresh owner, and with it fresh objects.
#include <stdexcept>
#include <string>

namespace muralto {

template <class T> T*& CurrentSlot() {
    static T* object = nullptr;
    return object;
}

// The installed object; raises when no owner has installed one (a program part used
// before the program's state was made).
template <class T> T& Current(const char* what) {
    T* object = CurrentSlot<T>();
    if (!object)
        throw std::logic_error(std::string(what) + " used before the program's state was made");
    return *object;
}

// Installs an object for its own lifetime; the one installed before comes back after.
template <class T> class TInstalled {
public:
    explicit TInstalled(T& object) : previous_(CurrentSlot<T>()) { CurrentSlot<T>() = &object; }
    ~TInstalled() { CurrentSlot<T>() = previous_; }
    TInstalled(const TInstalled&) = delete;
    TInstalled& operator=(const TInstalled&) = delete;

private:
    T* previous_;
};

// An object installed for its own lifetime: the members of the state owners, made in order
// and installed as they are made, so later ones may use earlier ones.
template <class T> struct TCurrentObject {
    TCurrentObject() : installed(object) {}
    T object;
    TInstalled<T> installed;
};

} // namespace muralto
