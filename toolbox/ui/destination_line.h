// The footer's destination line as the window knows it. The backup destination itself lives
// above the window (the executable makes it and hands it to the cards that use it); the window
// only shows the line it is told and hands the line's click back.
#pragma once

#include <functional>
#include <string>

namespace orvane::ui {

class Host;

// What the line says of the destination: the window picks the colour (an unset destination
// leaves it as it is).
enum class DestinationTone { Unset, Active, Missing };

struct DestinationLine {
    std::wstring text;
    DestinationTone tone = DestinationTone::Unset;
};

class DestinationLineSource {
public:
    virtual ~DestinationLineSource() = default;

    // How the line is shown: called at once with the line as it stands, then each time it
    // changes. An empty function stops it (the window going).
    virtual void ShowLineThrough(std::function<void(const DestinationLine& line)> show) = 0;
    // The click on the line: the destination dialog, over the host's window.
    virtual void OnLineClicked(Host& host) = 0;
};

} // namespace orvane::ui
