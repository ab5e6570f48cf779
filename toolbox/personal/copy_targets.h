// Where the files copy worker may write: the allowed roots of the backup tree (one list, in
// destination/folder_name.h, which the driver worker tests too) and the path forms behind
// them and behind the nesting test of the folder choices.
#pragma once

#include <string>
#include <string_view>

#include "destination/folder_name.h"

namespace orvane::personal {

using destination::AbsoluteWithSeparator;
using destination::IsInsideAllowedRoot;
using destination::StartsWithIgnoringCase;

// The path without trailing backslashes, except that a drive root keeps its own ("E:\").
std::wstring WithoutTrailingSeparators(std::wstring_view path);

// The drive the target lies on ("E:\", "\\server\share\"); empty for a relative path, which
// names no drive.
std::wstring TargetDriveRoot(std::wstring_view target);

} // namespace orvane::personal
