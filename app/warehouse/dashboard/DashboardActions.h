#pragma once

#include <functional>

namespace talvo {

// What the home shell lets the dashboard do outside itself. The shell reloads the dashboard after the offers
// page it opens has closed.
struct DashboardActions
{
    std::function<void()> showInventory;
    std::function<void()> showOrders;
    std::function<void()> openOffers;
};

} // namespace talvo
