// The check-and-backups sequence: its plain decisions and its automatic report.
#include "diagnostics/bilan_sequence.h"

#include <windows.h>

#include "core/error.h"
#include "core/exchange.h"
#include "core/files.h"
#include "core/worker.h"
#include "diagnostics/bilan_pdf.h"

namespace orvane::diagnostics {

namespace {

// An empty list gives an empty string. Separators go between parts only, so {"A", "B"} with ","
// gives "A,B", while an empty part still keeps its separator.
std::wstring Join(const std::vector<std::wstring>& parts, std::wstring_view separator) {
    std::wstring joined;
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i ? std::wstring(separator) : L"") + parts[i];
    return joined;
}

} // namespace

// The "Incomplet" test is a prefix match, so whatever detail follows that word does not matter.
// Both tests are case-sensitive, so the wording of the states must stay in step with them.
bool CompleteTicks(std::wstring_view state) {
    return state == kStateMissing || state.starts_with(L"Incomplet");
}

SequencePlan PlanSequence(const std::vector<std::wstring>& chosen, const std::wstring& pcFolder,
                          bool driversFolderExists, bool verify) {
    SequencePlan plan;
    // Looping over the jobs rather than the keys is what fixes the order of the queue: a Wi-Fi key
    // chosen before a files key still gives the files task first. Within one job the keys keep the
    // order in which they were chosen.
    for (const core::Mode job : destination::kSavingJobOrder) {
        std::vector<std::wstring> keys;
        for (const std::wstring& key : chosen) {
            // A key the catalogue does not know is dropped without an error and makes no task.
            const destination::CatalogueItem* item = destination::FindCatalogueItem(key);
            if (item && destination::SavingJob(item->kind) == job) keys.push_back(key);
        }
        // Without this check a job nobody chose would still be queued, the files and browsers jobs
        // with an empty selection.
        if (keys.empty()) continue;
        switch (job) {
        case core::Mode::Backup:
            // Reached only when a drivers item was chosen, so driversSkipped stays false if none
            // was, even when the folder exists. If drivers were the only choice, the plan comes
            // back with no task and driversSkipped set.
            if (driversFolderExists)
                plan.driversSkipped = true;
            else
                plan.tasks.push_back({job, DriversFolder(pcFolder), L"", false});
            break;
        case core::Mode::WiFiBackup:
            plan.wifiChosen = true;
            plan.tasks.push_back({job, pcFolder, L"", false});
            break;
        default: // the files and browsers jobs take the keys
            // The verify request reaches the files job alone; a browsers task carries false
            // whatever the caller passed.
            plan.tasks.push_back({job, pcFolder, Join(keys, L","), job == core::Mode::FilesBackup && verify});
            break;
        }
    }
    return plan;
}

std::wstring DriversFolder(const std::wstring& pcFolder) {
    // The folder name is taken from the catalogue entry, so the path the job saves into follows
    // any change made there.
    return core::JoinPath(pcFolder, destination::CatalogueEntry(L"Drivers").folder);
}

std::wstring ConfirmSequenceText(size_t count, const std::wstring& pcFolder) {
    return L"Lancer " + std::to_wstring(count) + L" opération(s) de sauvegarde dans :\r\n" + pcFolder +
           L" ?\r\n\r\nLes copies peuvent demander du temps. Ne débranche pas le disque pendant les "
           L"opérations.";
}

std::wstring SequenceClosingText(int failures, const std::vector<std::wstring>& details,
                                 const std::wstring& report) {
    // Only the failure count picks the opening sentence; the details are not examined, so a caller
    // must count each failure as well as describe it.
    std::wstring text = failures > 0 ? L"Terminé avec " + std::to_wstring(failures) + L" échec(s)."
                                     : L"Toutes les opérations demandées ont abouti.";
    text += L"\r\n\r\n" + Join(details, L"\r\n");
    if (!report.empty())
        text += L"\r\n\r\nRapport PDF automatique : \r\n" + report;
    else
        text += L"\r\n\r\nATTENTION : rapport PDF automatique non créé (voir journal).";
    return text;
}

std::wstring RefusedStartDetail(core::Mode kind) {
    return std::wstring(core::ModeName(kind)) + L" : refusé ou impossible à démarrer";
}

std::wstring SequenceInterruptedText(const std::wstring& report) {
    std::wstring text = kSequenceInterrupted;
    if (!report.empty()) text += L"\r\nRapport : " + report;
    return text;
}

std::wstring StartInterruptedText(const std::wstring& report) {
    std::wstring text = kStartInterrupted;
    if (!report.empty()) text += L"\r\nRapport : " + report;
    return text;
}

std::wstring AutoBilanFileName(const core::Instant& now) {
    // Ticks are 100 ns units, 10,000,000 to the second, so an offset of 120 minutes adds
    // 72,000,000,000. The sum is signed so that offsets west of UTC can be subtracted.
    const int64_t localTicks =
        static_cast<int64_t>(now.utcTicks) + static_cast<int64_t>(now.offsetMinutes) * 60 * 10'000'000;
    SYSTEMTIME local{};
    const FILETIME time = core::ToFileTime(static_cast<uint64_t>(localTicks));
    ::FileTimeToSystemTime(&time, &local);
    // The suffix is padded to three digits, so 7 ms gives "_007". With its terminator it takes
    // five of the eight characters.
    wchar_t millis[8];
    ::swprintf(millis, 8, L"_%03u", static_cast<unsigned>(local.wMilliseconds));
    return L"Bilan_Orvane_" + core::NameStamp(now) + millis + L".pdf";
}

std::vector<std::wstring> AutoBilanRows(const SequenceSummary& summary, const std::wstring& endState,
                                        const std::vector<BilanItem>& items) {
    // The last, empty element separates this heading block from the details. With no details, the
    // empty row pushed after them makes two in a row.
    std::vector<std::wstring> rows{L"Destination : " + summary.targetFolder,
                                   L"Bilan de séquence : " + endState,
                                   L"Éléments demandés : " + Join(summary.requested, L", "),
                                   L"Échecs signalés : " + std::to_wstring(summary.failures), L""};
    rows.insert(rows.end(), summary.details.begin(), summary.details.end());
    rows.push_back(L"");
    for (const BilanItem& item : items)
        rows.push_back(item.label + L" : " + item.state);
    rows.push_back(L"ATTENTION : dossier présent ne signifie pas données vérifiées.");
    return rows;
}

std::vector<std::wstring> DialogBilanRows(const std::wstring& pcFolder, const std::vector<BilanItem>& shown,
                                          const std::vector<std::wstring>& notes) {
    std::vector<std::wstring> rows{L"Destination : " + pcFolder};
    for (const BilanItem& item : shown)
        rows.push_back(item.label + L" : " + item.state);
    rows.push_back(L"");
    rows.insert(rows.end(), notes.begin(), notes.end());
    return rows;
}

// Any exception, from creating the folder to writing the PDF, ends in the catch block, so the
// caller learns of a failure only through the empty path. SequenceClosingText turns that empty
// path into its warning, and the two interruption texts leave out their report line.
std::wstring SaveOrvaneAutoBilan(const SequenceSummary& summary, const std::wstring& endState,
                                 const std::wstring& failureLog) {
    // This early return writes no log line, unlike a real failure.
    if (summary.targetFolder.empty()) return {};
    try {
        const std::wstring reports = core::JoinPath(summary.targetFolder, L"Rapports");
        core::CreateDirectories(reports);
        // One report per sequence, never overwritten: a name taken in the same millisecond
        // waits for the next one.
        std::wstring file = core::JoinPath(reports, AutoBilanFileName(core::Now()));
        // The name changes only with the clock, so the loop must wait and read the time again;
        // retrying with the same instant would never end.
        while (core::PathExists(file)) {
            ::Sleep(1);
            file = core::JoinPath(reports, AutoBilanFileName(core::Now()));
        }
        // The items are judged here, after the sequence has ended, so the report shows the folder
        // as the jobs left it rather than as it was when the items were chosen.
        SaveOrvaneBilanPDF(file, AutoBilanRows(summary, endState, GetOrvaneBilanItems(summary.targetFolder)));
        return file;
    } catch (...) {
        // The message is read inside the handler because the current exception exists only until
        // the handler is left.
        core::AppendUtf8Line(failureLog, core::SortableLocal(core::Now()) +
                                             L" PDF automatique impossible : " +
                                             core::CurrentExceptionMessage());
        return {};
    }
}

std::wstring ReportFailureLog() {
    return core::JoinPath(core::OrvaneLogFolder(), L"Rapports-V16.log");
}

} // namespace orvane::diagnostics
