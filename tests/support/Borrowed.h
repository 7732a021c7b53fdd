#pragma once

#include <memory>

namespace talvo::test {

// A shared pointer that does not own its object, for a test object that outlives everything given it.
template <typename T>
std::shared_ptr<T> borrowed(T& object)
{
    return std::shared_ptr<T>(std::shared_ptr<T>(), &object);
}

} // namespace talvo::test
