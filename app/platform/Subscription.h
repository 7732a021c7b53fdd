#pragma once

#include <functional>
#include <memory>

namespace talvo {

// Keeps a platform listener registered for as long as it is held; dropping it unsubscribes.
using Subscription = std::shared_ptr<void>;

inline Subscription makeSubscription(std::function<void()> unsubscribe)
{
    return std::shared_ptr<void>(nullptr, [unsubscribe = std::move(unsubscribe)](void*) { unsubscribe(); });
}

} // namespace talvo
