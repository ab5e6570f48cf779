// What the launcher tells the user, and the pure rules behind it: the exit error text,
// the tail of the start-up log quoted in error boxes, and the box text itself.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace orvane::launcher {

inline constexpr std::wstring_view kBoxTitle = L"Orvane \u2013 Boîte à outils V16";
inline constexpr std::string_view kLogFirstLine = "Orvane V16 \u2013 journal de démarrage\n";

// Limits of the log tail.
inline constexpr size_t kTailMaxNulBytes = 20;
inline constexpr size_t kTailMaxBytes = 1300;

// "exit status {code}": decimal, or lower-case hexadecimal with 0x from 65536 on.
// The same form names an exit code 0 that came before the window was shown.
std::string ExitErrorText(DWORD code);

// The log tail: empty when the log holds more than 20 NUL bytes; otherwise the log
// without surrounding white space, cut to its last 1300 bytes (the cut may fall inside
// a UTF-8 sequence: the broken bytes are shown as replacement characters).
std::string LogTail(std::string_view log);

// The body of the error box, from UTF-8: ill-formed bytes become U+FFFD, and NUL
// characters, which would end the text early, are shown as U+2400 (the NUL symbol).
std::wstring BoxText(std::string_view utf8);

// Texts of the error box, each built from its parts: `error` is the failure's own text (the
// system's message), `logPath` the start-up log's path, `tail` its LogTail, `exitError` an
// ExitErrorText.
std::string RunFolderFailure(std::string_view error);
std::string ExtractionFailure(std::string_view storedName, std::string_view error);
std::string LogFolderFailure(std::string_view error);
std::string LogOpenFailure(std::string_view error);
std::string StartFailure(std::string_view error, std::string_view logPath);
std::string TimeoutFailure(std::string_view logPath, std::string_view tail);
std::string StoppedBeforeDisplayFailure(std::string_view exitError, std::string_view logPath,
                                        std::string_view tail);
std::string InterfaceErrorFailure(std::string_view exitError, std::string_view logPath,
                                  std::string_view tail);

} // namespace orvane::launcher
