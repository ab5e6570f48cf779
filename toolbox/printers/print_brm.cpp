#include "printers/print_brm.h"

#include "core/error.h"

namespace orvane::printers {

// Placeholder until the printer step is built: the step fails with a clear message.
void InvokeOrvanePrintBrm(bool, const std::wstring&, const std::wstring&) {
    throw core::Error(L"La sauvegarde des imprimantes n'est pas encore disponible dans cette version.");
}

} // namespace orvane::printers
