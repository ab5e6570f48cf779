/*
 * Turns the plain facts of a copy run into decisions and into the French wording that reports
 * them. Nothing here touches the disk or keeps state, so a result depends on the arguments alone.
 * ReceiptNotice tests its verified flag before success, so the flag that ReceiptVerified computes
 * outranks the run's outcome. TemporaryFileName and IsTemporaryFileName share one prefix and must
 * change together.
 */
#include "personal/copy_rules.h"

#include "core/sizes.h"
#include "personal/copy_texts.h"

namespace orvane::personal {

FileDecision DecideFile(bool restoring, bool overwrite, const std::optional<FileStamp>& existing,
                        const FileStamp& queued) noexcept {
    if (!existing) return FileDecision::Copy;
    if (restoring) return overwrite ? FileDecision::Copy : FileDecision::Skip;
    // Reached for a backup only, where overwrite plays no part. A destination newer than the
    // queued file is replaced too: ticks 101 against 100 give Copy, as does any difference in
    // size.
    const bool same = existing->size == queued.size && existing->writeTicks == queued.writeTicks;
    return same ? FileDecision::Skip : FileDecision::Copy;
}

std::wstring SummaryMessage(const RunCounts& counts, PrintersOutcome printers, size_t failureCount) {
    std::wstring message =
        copy_text::Fill(copy_text::kSummary, {{L"copied", std::to_wstring(counts.copied)},
                                              {L"gigabytes", core::FormatGigabytes(counts.bytesCopied)},
                                              {L"skipped", std::to_wstring(counts.skipped)},
                                              {L"errors", std::to_wstring(counts.errors)}});
    // The appended texts start with their own space; NotWanted adds nothing.
    if (printers == PrintersOutcome::Succeeded) message += copy_text::kSummaryPrintersOk;
    if (printers == PrintersOutcome::Failed) message += copy_text::kSummaryPrintersFailed;
    if (failureCount > 0)
        message += copy_text::Fill(copy_text::kSummaryWarnings, {{L"n", std::to_wstring(failureCount)}});
    return message;
}

bool ReceiptVerified(bool verifyCopy, bool success, size_t queueLength) noexcept {
    // An empty queue yields false even after a successful run with verification on.
    return verifyCopy && success && queueLength > 0;
}

std::wstring_view ReceiptNotice(bool verified, bool success) noexcept {
    if (verified) return copy_text::kNoticeVerified;
    return success ? copy_text::kNoticeUnverified : copy_text::kNoticePartial;
}

std::vector<std::wstring> LogHeaderLines(bool restoring, std::wstring_view date, std::wstring_view computer,
                                         std::wstring_view target, bool overwrite) {
    return {
        copy_text::Fill(copy_text::kLogTitle,
                        {{L"kind", restoring ? copy_text::kKindRestore : copy_text::kKindBackup}}),
        copy_text::Fill(copy_text::kLogStart, {{L"date", date}}),
        copy_text::Fill(copy_text::kLogComputer, {{L"computer", computer}}),
        copy_text::Fill(copy_text::kLogTarget, {{L"target", target}}),
        copy_text::Fill(copy_text::kLogOverwrite, {{L"flag", overwrite ? L"True" : L"False"}}),
        copy_text::kLogNoDeletion,
    };
}

std::wstring TemporaryFileName(std::wstring_view guid) {
    // The guid is taken unchecked: IsTemporaryFileName recognises the result only for 32
    // lower-case hexadecimal digits without dashes.
    return std::wstring(kTemporaryPrefix) + std::wstring(guid);
}

bool IsTemporaryFileName(std::wstring_view name) noexcept {
    // The prefix has 16 characters, so only names of exactly 48 reach the digit test.
    if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryPrefix.size() + 32) return false;
    for (const wchar_t c : name.substr(kTemporaryPrefix.size()))
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    return true;
}

} // namespace orvane::personal
