#pragma once
// A value that lives elsewhere, handed down as a pair of functions: read it, write it. The editor's
// parts share the selection and the inspector tab this way without holding each other.

#include <functional>
#include <utility>

namespace pal {

template <class T>
struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    T operator()() const { return get(); }

    // A binding over a plain variable; the variable must outlive it.
    static Binding of(T& storage)
    {
        return {[&storage] { return storage; }, [&storage](T value) { storage = std::move(value); }};
    }
};

} // namespace pal
