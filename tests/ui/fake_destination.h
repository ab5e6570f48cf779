// The backup destination as the dialogs and the cards' handlers see it, for their tests: the
// destinations they set are recorded, the state and drives come from public fields.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "destination/backup_destination.h"
#include "destination/folder_name.h"

namespace orvane::test {

class FakeDestination final : public destination::BackupDestination {
public:
    // No destination yet, under `backupRoot`; of the backup drives, only E: exists.
    explicit FakeDestination(std::wstring backupRoot = {}) {
        state.backupRoot = std::move(backupRoot);
        drives.rootExists = [](std::wstring_view drive) { return drive == L"E:"; };
        drives.serial = [](std::wstring_view) { return std::wstring(); };
    }

    const destination::DestinationState& State() const noexcept override { return state; }
    const destination::Drives& Drives() const noexcept override { return drives; }
    // The real checks of the name, with the root kept where the test put it.
    void SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName) override {
        if (!destination::TestOrvaneFolderName(pcName)) throw core::Error(L"Nom du dossier PC incorrect.");
        set.push_back(drive + L"|" + pcName);
        state.backupDrive = drive;
        state.pcName = pcName;
        state.valid = true;
    }
    void UpdateOrvaneDestinationLabel() override {}
    bool SelectOrvaneDestination(ui::Host&) override { return false; }
    bool EnsureOrvaneDestination(ui::Host&) override { return state.valid; }

    destination::DestinationState state;
    destination::Drives drives;
    std::vector<std::wstring> set; // "{drive}|{name}", in order
};

} // namespace orvane::test
