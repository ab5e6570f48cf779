/*
 * Turns a WorkerRequest into command-line arguments and back. Both directions use the same two
 * tables, which tie each parameter name to a member of the request, so a new parameter needs its
 * field and a row. ToArguments emits canonical names in table order, while Parse takes them in any
 * order and throws at the first argument it cannot accept.
 */
#include "core/parameters.h"

#include <bitset>

#include "core/error.h"
#include "core/text.h"

namespace orvane::core {

namespace {

constexpr std::wstring_view kAction = L"-Action";
// The window's own parameter: a worker is never given it.
constexpr std::wstring_view kReadyPath = L"-ReadyPath";

struct TextParameter {
    std::wstring_view name;
    std::wstring WorkerRequest::*field;
};

struct SwitchParameter {
    std::wstring_view name;
    bool WorkerRequest::*field;
};

// A row's index is also its slot in the set of seen parameters that Parse keeps.
constexpr TextParameter kTextParameters[] = {
    {L"-Target", &WorkerRequest::target},
    {L"-LogPath", &WorkerRequest::logPath},
    {L"-ResultPath", &WorkerRequest::resultPath},
    {L"-Selections", &WorkerRequest::selections},
    {L"-ProgressPath", &WorkerRequest::progressPath},
    {kReadyPath, &WorkerRequest::readyPath},
    {L"-StopPath", &WorkerRequest::stopPath},
    {L"-PasswordFile", &WorkerRequest::passwordFile},
};

constexpr SwitchParameter kSwitches[] = {
    {L"-OverwriteExisting", &WorkerRequest::overwriteExisting},
    {L"-VerifyCopy", &WorkerRequest::verifyCopy},
};

} // namespace

std::vector<std::wstring> WorkerRequest::ToArguments() const {
    std::vector<std::wstring> arguments;
    if (action != Mode::GUI) {
        arguments = {std::wstring(kAction), std::wstring(ModeName(action))};
        for (const TextParameter& parameter : kTextParameters) {
            // Skipped here because the block at the end adds it for any mode, GUI included;
            // without this a worker request could carry it twice, which Parse refuses.
            if (parameter.name == kReadyPath) continue;
            arguments.emplace_back(parameter.name);
            // Pushed even when empty, so that the name keeps its value and the next name is not
            // read in its place.
            arguments.push_back(this->*parameter.field);
        }
        for (const SwitchParameter& parameter : kSwitches)
            if (this->*parameter.field) arguments.emplace_back(parameter.name);
    }
    if (!readyPath.empty()) {
        arguments.emplace_back(kReadyPath);
        arguments.push_back(readyPath);
    }
    return arguments;
}

WorkerRequest WorkerRequest::Parse(std::span<const std::wstring> arguments) {
    WorkerRequest parameters;
    // The tables use 8 + 2 slots and -Action takes slot 10, so 11 of the 16 are in use; the bitset
    // must grow before the rows outnumber it, since test throws on a position out of range.
    std::bitset<16> seen; // by position: text parameters, then switches, then -Action
    const auto markSeen = [&](size_t slot, std::wstring_view name) {
        if (seen.test(slot)) throw Error(L"Paramètre donné deux fois : " + std::wstring(name));
        seen.set(slot);
    };
    const auto valueAfter = [&](size_t& i, std::wstring_view name) -> const std::wstring& {
        if (i + 1 >= arguments.size())
            throw Error(L"Valeur manquante pour le paramètre " + std::wstring(name));
        // Moves the caller's loop index too, so the value is not examined as a parameter
        // afterwards. It is taken whatever it looks like: "-Target" followed by "-Action" sets
        // target to "-Action".
        return arguments[++i];
    };

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (EqualsIgnoringCase(argument, kAction)) {
            markSeen(std::size(kTextParameters) + std::size(kSwitches), kAction);
            const std::wstring& value = valueAfter(i, kAction);
            const auto mode = ParseMode(value);
            if (!mode) throw Error(L"Mode inconnu : " + value);
            parameters.action = *mode;
            continue;
        }
        bool known = false;
        for (size_t t = 0; t < std::size(kTextParameters) && !known; ++t) {
            if (!EqualsIgnoringCase(argument, kTextParameters[t].name)) continue;
            markSeen(t, kTextParameters[t].name);
            parameters.*kTextParameters[t].field = valueAfter(i, kTextParameters[t].name);
            known = true;
        }
        for (size_t s = 0; s < std::size(kSwitches) && !known; ++s) {
            if (!EqualsIgnoringCase(argument, kSwitches[s].name)) continue;
            markSeen(std::size(kTextParameters) + s, kSwitches[s].name);
            parameters.*kSwitches[s].field = true;
            known = true;
        }
        if (!known) throw Error(L"Paramètre inconnu : " + argument);
    }
    return parameters;
}

} // namespace orvane::core
