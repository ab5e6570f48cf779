// A worker's log: opened once per run and kept open, so that every line lands in the file
// first opened, wherever its folder is moved to and whatever is put in its place meanwhile.
// The log is opened through core::OpenOwnFile (never through a link in the last component of
// its path), with the rights of the thread that made the log object: a worker makes it while it
// acts with its user's rights, so an elevated worker writes its user's log as that user.
#pragma once

#include <string>
#include <string_view>

#include "core/unique_handle.h"
#include "core/user_rights.h"

namespace orvane::core {

class LogFile {
public:
    // No log: lines go nowhere.
    LogFile() = default;
    // The log at `path` (a blank path: no log), opened at its first line, or by Open or
    // Replace, with the rights the calling thread has now.
    explicit LogFile(std::wstring path);
    // The same with the user's rights of a worker (its own when it keeps them). Throws Error
    // when the rights were refused.
    LogFile(std::wstring path, const UserRights& rights);
    LogFile(LogFile&&) noexcept = default;
    LogFile& operator=(LogFile&&) noexcept = default;

    bool HasPath() const noexcept { return !path_.empty(); }
    const std::wstring& path() const noexcept { return path_; }

    // Opens the log now (creating it), keeping what it holds. Throws Error("écrire {path} : ...").
    void Open();
    // Opens the log now (creating it) and empties it. Throws like Open.
    void Replace();

    // Adds one line: UTF-8 and CR LF, after a byte-order mark when the log is empty. Does
    // nothing without a log. Throws Error("écrire {path} : ...").
    void Line(std::wstring_view line);
    // The same, for failure paths: false when the line could not be written; never throws.
    bool TryLine(std::wstring_view line) noexcept;
    // Adds bytes as they are. Throws like Line.
    void Write(std::string_view bytes);

private:
    void Ready();

    std::wstring path_;
    UniqueHandle rights_; // the token to open the log with; empty: the process's own
    UniqueHandle file_;
};

} // namespace orvane::core
