#include "ui/card_text.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::ui {

const std::array<CardDescription, 29> V5Descriptions = {{
    {L"01", L'\u25A3', L"Sauvegarde de tes pilotes"},
    {L"02", L'\u21B6', L"Restaure tes pilotes"},
    {L"03", L'\u25A4', L"Vérifier et sauvegarder"},
    {L"04", L'\u2726', L"Nettoyage prudent"},
    {L"05", L'\u229E', L"Outils Windows"},
    {L"06", L'\u2193', L"Brave, Chrome et VLC"},
    {L"07", L'\u25A3', L"Gestion des périphériques"},
    {L"08", L'\u21BB', L"Mises à jour Windows"},
    {L"09", L'\u25A4', L"Documents, photos..."},
    {L"10", L'\u21B6', L"Restaure les dossiers"},
    {L"11", L'\u25CE', L"Chrome, Edge, Brave"},
    {L"12", L'\u2692', L"DISM et SFC annulables"},
    {L"13", L'\u25A3', L"Partitions et lecteurs"},
    {L"14", L'\u25A6', L"Santé des disques"},
    {L"15", L'\u2295', L"Créer un point système"},
    {L"16", L'\u21B6', L"Choisir un point existant"},
    {L"17", L'\u2713', L"Statut de la licence Windows"},
    {L"18", L'\u2301', L"Cartes réseau Windows"},
    {L"19", L'\u25A3', L"Voir les appareils du réseau"},
    {L"20", L'\u25CE', L"Profils Wi-Fi chiffrés"},
    {L"21", L'\u25A3', L"Imprimantes et scanners"},
    {L"22", L'\u271A', L"Microsoft Defender"},
    {L"23", L'\u25CE', L"Site officiel Ninite"},
    {L"24", L'\u25A4', L"Usure de la batterie"},
    {L"25", L'\u2197', L"Programmes au démarrage"},
    {L"26", L'\u22A0', L"État BitLocker"},
    {L"27", L'\u25A3', L"Périphériques en erreur"},
    {L"28", L'\u2301', L"DNS et accès Internet"},
    {L"29", L'\u25A4', L"Historique et messages"},
}};

namespace {

struct ShortCaption {
    std::wstring_view number;
    std::wstring_view caption;
};

constexpr ShortCaption kShortCaptions[] = {
    {L"10", L"RESTAURER FICHIERS"}, {L"14", L"ÉTAT DES DISQUES"}, {L"16", L"RESTAURER WIN."},
    {L"17", L"ACTIVATION WINDOWS"}, {L"19", L"EXPLOR. RÉSEAU"},   {L"20", L"RÉSEAUX WI-FI"},
};

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}
bool IsSpace(wchar_t c) {
    return core::IsUnicodeSpace(static_cast<char16_t>(c));
}

std::wstring_view Trim(std::wstring_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<CardText> SplitCardText(std::wstring_view text) {
    // Two digits, at least one white-space character, at least one character after it.
    if (text.size() < 4 || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsSpace(text[2])) return std::nullopt;
    return CardText{std::wstring(text.substr(0, 2)), std::wstring(Trim(text.substr(2)))};
}

CardDescription LookUpCardDescription(std::wstring_view number) {
    const auto row = std::find_if(V5Descriptions.begin(), V5Descriptions.end(),
                                  [number](const CardDescription& d) { return d.number == number; });
    if (row != V5Descriptions.end()) return *row;
    return CardDescription{number, kUnknownCardSymbol, {}};
}

std::wstring_view DisplayedCaption(std::wstring_view number, std::wstring_view caption, int width) {
    if (width >= kNarrowCardWidth) return caption;
    for (const ShortCaption& s : kShortCaptions)
        if (s.number == number) return s.caption;
    return caption;
}

int CardTextLeft(int width) {
    return width < kNarrowCardWidth ? 81 : 88;
}

int CardTextWidth(int width) {
    return std::max(55, width - CardTextLeft(width) - 26);
}

bool IsCompactCard(int height) {
    return height <= 45;
}

Rgb IndicatorColour(std::wstring_view state) {
    if (state == L"green") return C(59, 236, 139);
    if (state == L"amber") return C(255, 187, 60);
    if (state == L"red") return C(255, 85, 105);
    return C(169, 180, 194);
}

Rgb ButtonPaintColour(Rgb normal, Rgb hover, bool hovered, bool enabled) {
    const Rgb colour = hovered ? hover : normal;
    return enabled ? colour : V5Tint(colour, -55);
}

} // namespace orvane::ui
