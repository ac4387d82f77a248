# Installation and the Debian package.
#
# Two layouts of the same files:
# - system (the default): under the prefix, e.g. /usr or /usr/local:
#   bin/, lib/vst3/, lib/lv2/, share/applications, share/icons, share/man, share/doc.
#   `cmake --install build --prefix /usr/local`; the Debian package uses it with /usr.
# - user (component "user", installed only when asked for): under the prefix $HOME:
#   .local/bin/, .vst3/, .lv2/, .local/share/...
#   `cmake --install build --component user --prefix "$HOME"`.
# The plug-in folders are the ones hosts search without any setting. The
# `uninstall` target (and scripts/install.sh --uninstall) removes what the
# install manifest lists below the prefix recorded beside it.

set(TESK_PACKAGE_MAINTAINER "Tesk <support@tesk.audio>" CACHE STRING "Maintainer field of the Debian package")
set(TESK_ICON_SIZES 16 22 24 32 48 64 128 256 512)

get_target_property(TESK_PRODUCT_NAME TeskReverb JUCE_PRODUCT_NAME)
set(TESK_APP_COMMAND teskreverb)
set(TESK_FILES_DIR "${PROJECT_BINARY_DIR}/install-files")

# Files made at build time: the icon drawn by the editor's logo code, and the
# renderer's man page made by help2man from the tool's own --help and
# --version, so the two cannot drift apart.
set(tesk_icon_files "${TESK_FILES_DIR}/icons/teskreverb.svg")
foreach(size ${TESK_ICON_SIZES})
    list(APPEND tesk_icon_files "${TESK_FILES_DIR}/icons/teskreverb-${size}.png")
endforeach()
add_custom_command(OUTPUT ${tesk_icon_files}
    COMMAND teskreverb-icon "${TESK_FILES_DIR}/icons" ${TESK_ICON_SIZES}
    DEPENDS teskreverb-icon
    COMMENT "Drawing the desktop icon"
    VERBATIM)

find_program(HELP2MAN help2man REQUIRED)
set(tesk_render_man "${TESK_FILES_DIR}/teskreverb-render.1")
add_custom_command(OUTPUT "${tesk_render_man}"
    COMMAND ${CMAKE_COMMAND} -E env HOME=${TESK_FILES_DIR}
            ${HELP2MAN} --no-info --section=1
            "--name=render audio files through the TeskReverb reverb"
            --output=${tesk_render_man} $<TARGET_FILE:teskreverb-render>
    DEPENDS teskreverb-render
    COMMENT "Writing the man page of teskreverb-render"
    VERBATIM)
configure_file("${PROJECT_SOURCE_DIR}/packaging/teskreverb.1.in" "${TESK_FILES_DIR}/teskreverb.1" @ONLY)

# Debian's changelog and machine-readable copyright (the font's licence text
# taken from its file).
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${TESK_FILES_DIR}/changelog" @ONLY)
file(READ "${PROJECT_SOURCE_DIR}/resources/BricolageGrotesque-OFL.txt" ofl_text)
string(STRIP "${ofl_text}" ofl_text)
string(REGEX REPLACE "[ \t\r]+\n" "\n" ofl_text "${ofl_text}")
string(REGEX REPLACE "\n\n+" "\n\n" ofl_text "${ofl_text}")
string(REPLACE "\n\n" "\n.\n" ofl_text "${ofl_text}")
string(REGEX REPLACE "\n" "\n " ofl_text " ${ofl_text}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/copyright.in" "${TESK_FILES_DIR}/copyright" @ONLY)

# Man pages and the changelog are installed compressed, as Debian wants them.
find_program(GZIP gzip REQUIRED)
set(tesk_gzipped "")
foreach(file "${tesk_render_man}" "${TESK_FILES_DIR}/teskreverb.1" "${TESK_FILES_DIR}/changelog")
    add_custom_command(OUTPUT "${file}.gz" COMMAND ${GZIP} -9nkf "${file}" DEPENDS "${file}" VERBATIM)
    list(APPEND tesk_gzipped "${file}.gz")
endforeach()

add_custom_target(tesk_install_files ALL DEPENDS ${tesk_icon_files} ${tesk_gzipped})

# One layout's rules: where the programs, the plug-in bundles and the shared
# data go, relative to the prefix. Extra arguments (EXCLUDE_FROM_ALL) go to
# every rule.
function(tesk_install_layout component bin_dir vst3_dir lv2_dir data_dir)
    set(rule COMPONENT ${component} ${ARGN})
    set(vst3_bundle "${vst3_dir}/${TESK_PRODUCT_NAME}.vst3")
    set(lv2_bundle "${lv2_dir}/${TESK_PRODUCT_NAME}.lv2")

    install(PROGRAMS $<TARGET_FILE:TeskReverb_Standalone> DESTINATION ${bin_dir} RENAME ${TESK_APP_COMMAND} ${rule})
    install(PROGRAMS $<TARGET_FILE:teskreverb-render> DESTINATION ${bin_dir} ${rule})
    # Whole bundle folders, whatever files the formats put into them.
    install(DIRECTORY "$<TARGET_FILE_DIR:TeskReverb_VST3>/../../" DESTINATION ${vst3_bundle} ${rule})
    install(DIRECTORY "$<TARGET_FILE_DIR:TeskReverb_LV2>/" DESTINATION ${lv2_bundle} ${rule})

    # `cmake --install --strip` and the package strip the programs and the
    # plug-ins' shared objects (the rules above copy them as built).
    string(CONFIGURE [=[
        if(CMAKE_INSTALL_DO_STRIP)
            set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
            file(GLOB_RECURSE objects "${root}/@vst3_bundle@/*.so" "${root}/@lv2_bundle@/*.so")
            foreach(binary "${root}/@bin_dir@/@TESK_APP_COMMAND@" "${root}/@bin_dir@/teskreverb-render" ${objects})
                execute_process(COMMAND "@CMAKE_STRIP@" --strip-unneeded --remove-section=.comment "${binary}"
                    COMMAND_ERROR_IS_FATAL ANY)
            endforeach()
        endif()
        ]=] strip_code @ONLY)
    install(CODE "${strip_code}" ${rule})

    # The menu entry starts the app by its full path: a per-user ~/.local/bin
    # is not always on the PATH the desktop was started with.
    string(CONFIGURE [=[
        set(app "${CMAKE_INSTALL_PREFIX}/@bin_dir@/@TESK_APP_COMMAND@")
        configure_file("@PROJECT_SOURCE_DIR@/packaging/teskreverb.desktop.in"
            "@TESK_FILES_DIR@/@component@/teskreverb.desktop" @ONLY)
        file(INSTALL "@TESK_FILES_DIR@/@component@/teskreverb.desktop"
            DESTINATION "${CMAKE_INSTALL_PREFIX}/@data_dir@/applications")
        ]=] desktop_code @ONLY)
    install(CODE "${desktop_code}" ${rule})

    # The prefix, beside the manifest this install writes (named as it is), so
    # that the uninstall removes nothing the manifest lists outside it.
    string(CONFIGURE [=[
        if(CMAKE_INSTALL_COMPONENT)
            set(record "install_prefix_${CMAKE_INSTALL_COMPONENT}.txt")
        else()
            set(record "install_prefix.txt")
        endif()
        file(WRITE "@PROJECT_BINARY_DIR@/${record}" "${CMAKE_INSTALL_PREFIX}\n")
        ]=] prefix_code @ONLY)
    install(CODE "${prefix_code}" ${rule})

    set(icons "${data_dir}/icons/hicolor")
    install(FILES "${TESK_FILES_DIR}/icons/teskreverb.svg" DESTINATION ${icons}/scalable/apps ${rule})
    foreach(size ${TESK_ICON_SIZES})
        install(FILES "${TESK_FILES_DIR}/icons/teskreverb-${size}.png"
            DESTINATION ${icons}/${size}x${size}/apps RENAME teskreverb.png ${rule})
    endforeach()
    install(FILES "${tesk_render_man}.gz" "${TESK_FILES_DIR}/teskreverb.1.gz" DESTINATION ${data_dir}/man/man1 ${rule})
endfunction()

tesk_install_layout(system bin lib/vst3 lib/lv2 share)
install(FILES "${TESK_FILES_DIR}/copyright" "${TESK_FILES_DIR}/changelog.gz"
    DESTINATION share/doc/teskreverb COMPONENT system)

tesk_install_layout(user .local/bin .vst3 .lv2 .local/share EXCLUDE_FROM_ALL)

# Removes what the last system and user installs from this build folder put in place.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND}
            "-DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt;${PROJECT_BINARY_DIR}/install_manifest_user.txt"
            -P "${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake"
    VERBATIM)

# The Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME teskreverb)
set(CPACK_PACKAGE_VENDOR Tesk)
set(CPACK_PACKAGE_CONTACT "${TESK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo algorithmic reverb: standalone app, VST3 and LV2 plug-ins")
set(CPACK_PACKAGE_DESCRIPTION "TeskReverb is a stereo algorithmic reverb with thirteen room types, band
decay ratios with two crossovers, early reflections, modulation, echo,
lo-cut and hi-cut filters, a choice of internal processing rate and 32- or
64-bit processing. It comes with 37 factory presets and reads user preset
files.

This package holds the standalone application with its menu entry, the
VST3 and LV2 plug-ins for Linux hosts such as Ardour, and the command-line
renderer teskreverb-render.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tesk.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The app opens libjack itself when a JACK server runs (jackd2's, or PipeWire's in its place).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0 | pipewire-jack")
set(CPACK_STRIP_FILES ON) # runs the install rules' strip step
include(CPack)
