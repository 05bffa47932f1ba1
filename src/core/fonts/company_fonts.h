#pragma once

// The two company typefaces, embedded in the application (see cmake/Fonts.cmake).
//
// Screens use the families below; they are static cuts registered under these exact names, so a
// copy of the typeface installed on the system is never picked instead. The variable fonts are
// embedded under the asset names the printed documents use. Note that a variable font's default
// instance is what Qt draws: IBM Plex Sans at weight 400, Space Grotesk at 300 (Light).

#include <QString>
#include <QStringList>

namespace valtora::company_fonts {

// Family of every text.
inline constexpr auto textFamily = "IBMPlexSans";
// Family of the three largest text styles only.
inline constexpr auto displayFamily = "SpaceGrotesk";

// Asset names (":/" + name is the resource path).
inline constexpr auto regularFontAsset = "assets/fonts/IBMPlexSans-Variable.ttf";
inline constexpr auto boldFontAsset = "assets/fonts/SpaceGrotesk-Variable.ttf";

// ":/assets/fonts/…" of an asset name.
QString resourcePath(const char* assetName);

// The embedded static cuts: IBMPlexSans Regular, SemiBold and Bold; SpaceGrotesk Regular and Bold.
QStringList staticFontAssets();

// Registers the static cuts and the two variable fonts with QFontDatabase, once per process;
// later calls answer the first result. False, with a critical log, when any could not be
// registered (then Qt falls back to a system family).
bool registerCompanyFonts();

} // namespace valtora::company_fonts
