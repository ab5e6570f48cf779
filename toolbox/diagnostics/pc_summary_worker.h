// The PC summary probe's worker (mode PCSummary): maker and model, processor, memory, Windows
// edition and version, and drive C:'s free space, as the header's PC column shows them.
#pragma once

#include <string>

#include "core/parameters.h"
#include "diagnostics/probe_records.h"

namespace orvane::diagnostics {

// The record, each of its four steps failing alone (its keys keep their fallback values).
// Numbers in the regional settings of `locale` (empty: the user's).
PCSummaryRecord GatherPCSummaryRecord(const std::wstring& locale = {});

// Invoke-PCSummaryWorker: writes the record to -ResultPath; always exits with 0.
int InvokePCSummaryWorker(const core::WorkerRequest& parameters);

} // namespace orvane::diagnostics
