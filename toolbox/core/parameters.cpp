#include "core/parameters.h"

#include <bitset>

#include "core/error.h"
#include "core/text.h"

namespace orvane::core {

namespace {

struct TextParameter {
    std::wstring_view name;
    std::wstring Parameters::*field;
};

struct SwitchParameter {
    std::wstring_view name;
    bool Parameters::*field;
};

constexpr TextParameter kTextParameters[] = {
    {L"-Target", &Parameters::target},
    {L"-LogPath", &Parameters::logPath},
    {L"-ResultPath", &Parameters::resultPath},
    {L"-Selections", &Parameters::selections},
    {L"-ProgressPath", &Parameters::progressPath},
    {L"-ReadyPath", &Parameters::readyPath},
    {L"-StopPath", &Parameters::stopPath},
    {L"-PasswordFile", &Parameters::passwordFile},
};

constexpr SwitchParameter kSwitches[] = {
    {L"-OverwriteExisting", &Parameters::overwriteExisting},
    {L"-VerifyCopy", &Parameters::verifyCopy},
};

constexpr std::wstring_view kAction = L"-Action";

} // namespace

Parameters ParseParameters(std::span<const std::wstring> arguments) {
    Parameters parameters;
    std::bitset<16> seen; // by position: text parameters, then switches, then -Action
    const auto markSeen = [&](size_t slot, std::wstring_view name) {
        if (seen.test(slot)) throw Error(L"Paramètre donné deux fois : " + std::wstring(name));
        seen.set(slot);
    };
    const auto valueAfter = [&](size_t& i, std::wstring_view name) -> const std::wstring& {
        if (i + 1 >= arguments.size())
            throw Error(L"Valeur manquante pour le paramètre " + std::wstring(name));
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
