/*
 * Holds the current destination and keeps the state file and the footer's line in step with it.
 * The state comes from the file at construction and later changes through SetOrvaneDestination;
 * the dialog receives this object to work on. The line is worked out afresh from the state and the
 * drives at each update.
 */
#include "destination/backup_destination.h"

#include "destination/backups.h"
#include "destination/destination_dialog.h"

namespace orvane::destination {

namespace {

ui::DestinationTone ToneOf(DestinationLabelState state) noexcept {
    switch (state) {
    case DestinationLabelState::Active:
        return ui::DestinationTone::Active;
    case DestinationLabelState::Missing:
        return ui::DestinationTone::Missing;
    case DestinationLabelState::Unset:
        break;
    }
    return ui::DestinationTone::Unset;
}

} // namespace

RememberedDestination::RememberedDestination(destination::Drives drives) : drives_(std::move(drives)) {
    // Reads through the member, because the parameter has already been moved from.
    if (auto loaded = LoadOrvaneDestination(drives_)) state_ = std::move(*loaded);
}

void RememberedDestination::SetOrvaneDestination(const std::wstring& drive, const std::wstring& pcName) {
    // Comes first so that a refused drive or name, which throws, leaves the file and the line
    // untouched.
    SetDestination(state_, drive, pcName, drives_);
    SaveOrvaneDestination(state_, drives_);
    UpdateOrvaneDestinationLabel();
}

void RememberedDestination::UpdateOrvaneDestinationLabel() {
    if (!showLine_) return;
    DestinationLabel label = DestinationLabelFor(state_, drives_);
    showLine_({std::move(label.text), ToneOf(label.state)});
}

bool RememberedDestination::SelectOrvaneDestination(ui::Host& host) {
    DestinationDialog dialog;
    return dialog.Show(host, *this);
}

bool RememberedDestination::EnsureOrvaneDestination(ui::Host& host) {
    // A valid state is not enough: the disk may have been unplugged since, so its root is tested
    // at each call.
    if (state_.valid && drives_.rootExists(state_.backupDrive)) return true;
    return SelectOrvaneDestination(host);
}

void RememberedDestination::ShowLineThrough(std::function<void(const ui::DestinationLine& line)> show) {
    showLine_ = std::move(show);
    // Updates made before a function was given were dropped, so the line is shown at once.
    UpdateOrvaneDestinationLabel();
}

} // namespace orvane::destination
