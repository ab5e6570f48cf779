/*
 * Builds the launcher's error texts in UTF-8 and converts a finished text to UTF-16 for display.
 * ExitErrorText and LogTail prepare the variable parts, the failure functions set such parts
 * between fixed French wording, and BoxText comes last, on the whole message. The functions share
 * no state and return new strings.
 */
#include "launcher/startup_messages.h"

#include <algorithm>
#include <cstdio>

#include "core/text.h"

namespace orvane::launcher {

namespace {

std::string Concat(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const auto part : parts)
        text += part;
    return text;
}

} // namespace

std::string ExitErrorText(DWORD code) {
    char buffer[32];
    // 65535 gives "exit status 65535", 65536 gives "exit status 0x10000"; the longest result, with
    // eight hexadecimal digits, takes 22 characters and fits the buffer.
    if (code >= 65536)
        std::snprintf(buffer, sizeof buffer, "exit status 0x%lx", static_cast<unsigned long>(code));
    else
        std::snprintf(buffer, sizeof buffer, "exit status %lu", static_cast<unsigned long>(code));
    return buffer;
}

std::string LogTail(std::string_view log) {
    // Counted over the whole log, before trimming or cutting: 20 NUL bytes still give a tail, 21
    // give none.
    if (static_cast<size_t>(std::count(log.begin(), log.end(), '\0')) > kTailMaxNulBytes) return {};
    std::string_view tail = core::TrimUnicodeSpaceUtf8(log);
    // Trimming comes first so that white space at the end does not use up the limit; of 1500
    // remaining bytes the first 200 are dropped.
    if (tail.size() > kTailMaxBytes) tail.remove_prefix(tail.size() - kTailMaxBytes);
    return std::string(tail);
}

std::wstring BoxText(std::string_view utf8) {
    std::wstring text = core::Utf8ToWide(utf8);
    // One character replaces one character, so the text after a NUL stays visible and the length
    // is unchanged.
    std::replace(text.begin(), text.end(), L'\0', L'\u2400');
    return text;
}

std::string RunFolderFailure(std::string_view error) {
    return Concat({"Création du dossier temporaire : ", error});
}

std::string ExtractionFailure(std::string_view storedName, std::string_view error) {
    return Concat({"Extraction ", storedName, " : ", error});
}

std::string LogFolderFailure(std::string_view error) {
    return Concat({"Dossier de diagnostic : ", error});
}

std::string LogOpenFailure(std::string_view error) {
    return Concat({"Ouverture du journal : ", error});
}

std::string StartFailure(std::string_view error, std::string_view logPath) {
    return Concat({"Impossible de démarrer Windows PowerShell : ", error, "\nJournal : ", logPath});
}

std::string TimeoutFailure(std::string_view logPath, std::string_view tail) {
    // With an empty tail the text simply ends in two line breaks after the log path.
    return Concat(
        {"L'interface n'est pas apparue dans les 18 secondes.\n\nJournal : ", logPath, "\n\n", tail});
}

std::string StoppedBeforeDisplayFailure(std::string_view exitError, std::string_view logPath,
                                        std::string_view tail) {
    return Concat({"L'interface s'est arrêtée avant son affichage (", exitError, ").\n\nJournal : ", logPath,
                   "\n\n", tail});
}

std::string InterfaceErrorFailure(std::string_view exitError, std::string_view logPath,
                                  std::string_view tail) {
    return Concat(
        {"Une erreur est survenue dans l'interface : ", exitError, "\n\nJournal : ", logPath, "\n\n", tail});
}

} // namespace orvane::launcher
