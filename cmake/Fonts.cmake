# The two company typefaces, IBM Plex Sans (text) and Space Grotesk (display), as embedded assets.
#
# npm carries both as Latin-subset variable WOFF2 (enough for English and Spanish). They are fetched
# at configure time with pinned hashes, turned back into TrueType at build time (lossless), and cut
# into static instances: Qt 6.4 cannot pick a weight on a variable font and would draw a synthetic
# bold of the default instance instead. The variable files are kept as they are for the documents,
# which embed them by asset name.
#
# Tools: woff2_decompress (Debian woff2) and fontTools (Debian python3-fonttools, run by the system
# Python so that a virtual environment without fontTools does not get in the way).

valtora_fetch_npm_tarball(
  PACKAGE "@fontsource-variable/ibm-plex-sans"
  VERSION "5.3.0"
  SHA512 "6a01bcb57144a34843f7e27b9e96b8bdb6d6ba5b79d9e30b55a43a59046586cfe2080a23acc0287a3aeef395bd1d35571dfc948fde8a33b829fca1804bced769"
  OUT_DIR "${CMAKE_BINARY_DIR}/_deps/font-ibm-plex-sans")
valtora_fetch_npm_tarball(
  PACKAGE "@fontsource-variable/space-grotesk"
  VERSION "5.3.0"
  SHA512 "d88c66bdf074f22f6f9c6077626fc05ef85113ef173a358c5c8c83ba6d3773eb4fc07d0552830d41f1a953c3573f18dbc2cd15becb37007d19aade2824104077"
  OUT_DIR "${CMAKE_BINARY_DIR}/_deps/font-space-grotesk")

find_program(WOFF2_DECOMPRESS_EXECUTABLE woff2_decompress REQUIRED)
find_program(VALTORA_FONTTOOLS_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
execute_process(
  COMMAND "${VALTORA_FONTTOOLS_PYTHON}" -c "import fontTools.varLib.instancer"
  RESULT_VARIABLE fonttools_rc OUTPUT_QUIET ERROR_QUIET)
if(NOT fonttools_rc EQUAL 0)
  message(FATAL_ERROR "${VALTORA_FONTTOOLS_PYTHON} cannot import fontTools; install python3-fonttools")
endif()

# valtora_add_company_fonts(TARGET target NAMING_SCRIPT script)
# Builds the font assets and embeds them in TARGET under ":/assets/fonts/". NAMING_SCRIPT renames a
# static instance: SCRIPT INPUT OUTPUT FAMILY STYLE.
function(valtora_add_company_fonts)
  cmake_parse_arguments(ARG "" "TARGET;NAMING_SCRIPT" "" ${ARGN})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/fonts")
  set(plex_woff2 "${CMAKE_BINARY_DIR}/_deps/font-ibm-plex-sans/package/files/ibm-plex-sans-latin-wght-normal.woff2")
  set(grotesk_woff2 "${CMAKE_BINARY_DIR}/_deps/font-space-grotesk/package/files/space-grotesk-latin-wght-normal.woff2")
  set(outputs "")

  # Variable fonts: WOFF2 -> TTF under the asset names.
  foreach(pair "IBMPlexSans|${plex_woff2}" "SpaceGrotesk|${grotesk_woff2}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 family)
    list(GET pair 1 woff2)
    set(ttf "${work}/${family}-Variable.ttf")
    add_custom_command(
      OUTPUT "${ttf}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${work}"
      COMMAND "${CMAKE_COMMAND}" -E copy "${woff2}" "${work}/${family}-Variable.woff2"
      COMMAND "${WOFF2_DECOMPRESS_EXECUTABLE}" "${work}/${family}-Variable.woff2"
      COMMAND "${CMAKE_COMMAND}" -E rm -f "${work}/${family}-Variable.woff2"
      DEPENDS "${woff2}"
      COMMENT "Decompressing the ${family} variable font"
      VERBATIM)
    set_source_files_properties("${ttf}" PROPERTIES
      QT_RESOURCE_ALIAS "assets/fonts/${family}-Variable.ttf" GENERATED TRUE)
    list(APPEND outputs "${ttf}")
  endforeach()

  # Static instances: family|weight|style.
  foreach(cut "IBMPlexSans|400|Regular" "IBMPlexSans|600|SemiBold" "IBMPlexSans|700|Bold"
              "SpaceGrotesk|400|Regular" "SpaceGrotesk|700|Bold")
    string(REPLACE "|" ";" cut "${cut}")
    list(GET cut 0 family)
    list(GET cut 1 weight)
    list(GET cut 2 style)
    set(variable "${work}/${family}-Variable.ttf")
    set(instance "${work}/${family}-${style}.ttf")
    add_custom_command(
      OUTPUT "${instance}"
      COMMAND "${VALTORA_FONTTOOLS_PYTHON}" -m fontTools.varLib.instancer "${variable}" "wght=${weight}"
              -o "${instance}.tmp" --update-name-table --no-recalc-timestamp -q
      COMMAND "${VALTORA_FONTTOOLS_PYTHON}" "${ARG_NAMING_SCRIPT}" "${instance}.tmp" "${instance}" "${family}" "${style}"
      COMMAND "${CMAKE_COMMAND}" -E rm -f "${instance}.tmp"
      DEPENDS "${variable}" "${ARG_NAMING_SCRIPT}"
      COMMENT "Cutting ${family} ${style} (weight ${weight})"
      VERBATIM)
    set_source_files_properties("${instance}" PROPERTIES
      QT_RESOURCE_ALIAS "assets/fonts/${family}-${style}.ttf" GENERATED TRUE)
    list(APPEND outputs "${instance}")
  endforeach()

  # The Open Font License travels with the fonts.
  set(plex_license "${CMAKE_BINARY_DIR}/_deps/font-ibm-plex-sans/package/LICENSE")
  set(grotesk_license "${CMAKE_BINARY_DIR}/_deps/font-space-grotesk/package/LICENSE")
  set_source_files_properties("${plex_license}" PROPERTIES QT_RESOURCE_ALIAS "assets/fonts/IBMPlexSans-OFL.txt")
  set_source_files_properties("${grotesk_license}" PROPERTIES QT_RESOURCE_ALIAS "assets/fonts/SpaceGrotesk-OFL.txt")

  qt_add_resources(${ARG_TARGET} "valtora_company_fonts" PREFIX "/"
    FILES ${outputs} "${plex_license}" "${grotesk_license}")
endfunction()
