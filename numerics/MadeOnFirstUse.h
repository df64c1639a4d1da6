#pragma once

namespace kes {

// A table of the library that lives from one solve to the next, made by `make` when it is first
// used. As a plain global it would be built before main and hold its memory (megabytes for the
// largest) from the program's start, whether or not a problem of its kind is ever solved. It is
// used as the table itself: indexed, called, or passed where a reference to the table is wanted.
template <typename T>
class MadeOnFirstUse {
public:
    using Make = T (*)();
    constexpr explicit MadeOnFirstUse(Make make) : make_(make) {}
    MadeOnFirstUse(const MadeOnFirstUse&) = delete;
    MadeOnFirstUse& operator=(const MadeOnFirstUse&) = delete;

    T& get() const
    {
        if (!made_) {
            value_ = make_();
            made_ = true;
        }
        return value_;
    }
    operator T&() { return get(); }
    operator const T&() const { return get(); }
    template <typename Index>
    decltype(auto) operator[](Index i) const
    {
        return get()[i];
    }
    template <typename... Index>
    decltype(auto) operator()(Index... i) const
    {
        return get()(i...);
    }

private:
    Make make_;
    mutable T value_{};
    mutable bool made_ = false;
};

}  // namespace kes
