// The printer configuration, exported and imported with the system's printer migration tool
// (PrintBrm.exe), kept as one archive in the PC folder's "Imprimantes" folder.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "core/log_file.h"
#include "core/parameters.h"
#include "core/user_rights.h"
#include "destination/catalogue.h"

namespace orvane::maintenance {

// Invoke-OrvanePrintBrm: backs up (restoring false) or restores the printer configuration
// of this PC into or from `pcFolder`. Needs administrator rights. Adds its lines to the
// run's log. The tool writes and reads only in a private staging folder under {Windows}\Temp;
// the PC folder and its "Imprimantes" folder are the user's: made with the user's rights, held
// from before the tool runs until the archive is published, and the archive is read and
// written through them (never through a link) with the user's rights. A file at `stopPath` ends
// the tool (kCancelledMessage). Throws core::Error with the user's message on failure.
void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log,
                          const std::wstring& stopPath = {});

// ---- what the step needs of the system --------------------------------------------------

// The two facts that tests replace: whether the process runs elevated, and where the tool
// is. Everything else (temporary folder, system drive, files, the tool's run through
// core::RunTool) is the real one; the user's rights are the worker's.
struct PrintBrmSystem {
    std::function<bool()> isAdmin;          // Test-OrvaneAdmin
    std::function<std::wstring()> toolPath; // {Windows folder}\System32\spool\tools\PrintBrm.exe
    const core::UserRights* rights = &core::UserRights::OfThisWorker();
};

// The real system: the tool in the Windows folder that the system reports
// (GetSystemWindowsDirectoryW), never the one %WINDIR% names.
PrintBrmSystem SystemPrintBrm();

// The same step with the given system.
void InvokeOrvanePrintBrm(bool restoring, const std::wstring& pcFolder, core::LogFile& log,
                          const PrintBrmSystem& system, const std::wstring& stopPath = {});

// ---- names and places -------------------------------------------------------------------

inline constexpr std::wstring_view kPrintersFolder =
    destination::CatalogueEntry(L"Imprimantes").folder; // category folder and receipt category
inline constexpr wchar_t kArchiveName[] = L"Configuration-Imprimantes.printerExport";
inline constexpr wchar_t kStagedName[] = L"Export.printerExport";

// {windows folder}\System32\spool\tools\PrintBrm.exe; empty when the Windows folder is blank.
std::wstring PrintBrmToolPath(std::wstring_view windowsFolder);

// {pcFolder}\Imprimantes\Configuration-Imprimantes.printerExport
std::wstring PrinterArchivePath(std::wstring_view pcFolder);

// True when the text holds any white-space character (Unicode's definition).
bool HasWhiteSpace(std::wstring_view text) noexcept;

inline constexpr wchar_t kFallbackTempName[] = L"OrvanePrintTemp";

// The temporary base folder: the system's own temporary folder ({Windows}\Temp, never a TEMP
// the user sets; without trailing separator) when it holds no white space (a blank one is no
// folder and counts as unusable), else the folder OrvanePrintTemp at the root of the system
// drive ("C:"); nothing when that one holds white space too or there is no drive. The step
// passes core::WindowsTempFolder() and core::SystemDrive().
std::optional<std::wstring> PrintTempBase(std::wstring_view windowsTemp, std::wstring_view systemDrive);

// OrvanePrint_{guid} and .orvane-print-{guid}.tmp, guid being 32 lower-case hexadecimal digits.
std::wstring StagingFolderName(std::wstring_view guid);
std::wstring PublishingCopyName(std::wstring_view guid);

// -b or -r, -f, the staged file, -o, force.
std::vector<std::wstring> PrintBrmArguments(bool restoring, const std::wstring& stagedFile);

// ---- the tool's output and the texts -----------------------------------------------------

// The tool's merged output as text (core::ToolOutputText), white space trimmed at both ends.
std::wstring TrimmedToolOutput(std::string_view bytes);

// An exit code as the shell shows it: a signed 32-bit number (0xC0000005 is -1073741819).
std::wstring ExitCodeText(DWORD exitCode);

// "PRINTBRM [-b] : {output} ; code={exit code}" (-r for a restore).
std::wstring ToolLogLine(bool restoring, std::wstring_view output, DWORD exitCode);

// "PrintBRM a échoué (code {code}) : {output}"
std::wstring ToolFailureMessage(std::wstring_view output, DWORD exitCode);

std::wstring BackupPublishedLine(std::wstring_view archive);
std::wstring RestoreDoneLine(std::wstring_view archive);
std::wstring StagingKeptLine(std::wstring_view stagingFolder);
std::wstring ResultLine(std::wstring_view message);

// ---- the log -------------------------------------------------------------------------------

// The bytes one line adds to a log: UTF-8 and CR LF, preceded by the byte-order mark when
// the log is still empty (a worker log is UTF-8 with a byte-order mark).
using core::LogLineBytes;

} // namespace orvane::maintenance
