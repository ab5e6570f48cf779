/*
 * Ties a secret file's life to one owner: a non-empty path marks ownership, set before the secret
 * is written, handed on by moves and cleared by Delete.
 */
#include "ui/password_file.h"

#include <utility>

#include "core/exchange.h"
#include "core/files.h"
#include "core/secret.h"

namespace orvane::ui {

PasswordFile PasswordFile::Write(std::wstring_view prefix, std::wstring_view password) {
    PasswordFile file;
    file.path_ = core::TempExchangePath(prefix, L".dat");
    // A failure leaves the function through the owner, which deletes what was written.
    core::WriteOrvaneSecret(file.path_, password);
    return file;
}

PasswordFile::~PasswordFile() {
    Delete();
}

// The exchange leaves the source's path empty for certain, so its destructor cannot delete the
// moved file.
PasswordFile::PasswordFile(PasswordFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PasswordFile& PasswordFile::operator=(PasswordFile&& other) noexcept {
    if (this != &other) {
        Delete();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void PasswordFile::Delete() noexcept {
    core::DeleteIfPresent(path_);
    path_.clear();
}

} // namespace orvane::ui
