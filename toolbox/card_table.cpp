/*
 * Serves the compile-time card table as a span, copying no row.
 */
#include "card_table.h"

namespace orvane::ui {

std::span<const Card> Cards() noexcept {
    return kCardTable;
}

} // namespace orvane::ui
