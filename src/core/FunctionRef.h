// A non-owning reference to a callable: two words, copied freely, never allocates (a
// std::function holding a lambda of more than two captured references goes to the heap on
// every construction). The callable must outlive every call through the reference, as a
// temporary lambda does for the call it is passed to.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace Orvanti::Core {

template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
    FunctionRef(F&& f) noexcept // NOLINT(google-explicit-constructor): stands in for std::function
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

} // namespace Orvanti::Core
