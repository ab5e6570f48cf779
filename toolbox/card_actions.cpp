#include "ui/card_actions.h"

#include <utility>

namespace orvane::ui {

namespace {

// Card number -> handler. The features that cards start join this table.
constexpr std::pair<int, CardAction> kCardActions[] = {
    {0, nullptr},
};

} // namespace

CardAction FindCardAction(int number) noexcept {
    for (const auto& [card, action] : kCardActions)
        if (card == number) return action;
    return nullptr;
}

} // namespace orvane::ui
