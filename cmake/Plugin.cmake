# The plug-in: one juce_add_plugin target whose shared-code library is also
# what the tests, the command-line tool and the benchmarks link.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE leaves out the libraries that upstream bundles.
pkg_check_modules(TESK_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    libcurl flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)

# JACK next to ALSA in the app. The framework opens libjack.so.0 itself when it looks for a
# JACK server, so it needs only the headers here: the app and the plug-ins start without
# libjack, and PipeWire's libjack serves in its place.
pkg_check_modules(TESK_JACK REQUIRED jack)

# The LV2 plug-in (folder lv2) is our own wrapper, not the framework's.
set(TESK_LV2_URI "https://tesk.audio/plugins/teskreverb" CACHE STRING "LV2 URI of the plug-in")

# Address of the maker's web service for the update check. Empty means the
# check makes no request at all. The environment variables
# TESKREVERB_UPDATE_URL (base) and TESKREVERB_UPDATE_PATH (path) override them
# at run time. Only https:// addresses (or http:// on 127.0.0.1/localhost) are used.
set(TESK_UPDATE_SERVICE_BASE "" CACHE STRING "Base address of the update service (https://...)")
set(TESK_UPDATE_LATEST_PATH "/api/reverb/latest" CACHE STRING "Path of the latest-release resource")

juce_add_binary_data(TeskReverbData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        "${PROJECT_SOURCE_DIR}/resources/Presets.xml"
        "${PROJECT_SOURCE_DIR}/resources/BricolageGrotesqueExtraBold.ttf")
set_target_properties(TeskReverbData PROPERTIES POSITION_INDEPENDENT_CODE ON)

juce_add_plugin(TeskReverb
    PRODUCT_NAME "TeskReverb"
    COMPANY_NAME "Tesk"
    COMPANY_WEBSITE "https://tesk.audio"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Tesk
    PLUGIN_CODE Tkrv
    FORMATS Standalone VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_CURL TRUE
    VST3_CATEGORIES Fx Reverb)

# TeskReverb, the framework's shared code, holds the framework's modules (compiled once, for
# everything that uses them) and nothing of ours. Ours is in two libraries on top of it: the
# plug-in core (plugin/: processor, parameters, presets, state), which knows no editor, and the
# editor (editor/), which links the core. The plug-in formats link the editor.
target_include_directories(TeskReverb PUBLIC "${PROJECT_SOURCE_DIR}")
target_include_directories(TeskReverb PRIVATE ${TESK_JACK_INCLUDE_DIRS})
target_compile_options(TeskReverb PRIVATE ${TESK_JACK_CFLAGS_OTHER})

target_compile_definitions(TeskReverb
    PUBLIC
        JucePlugin_LV2URI="${TESK_LV2_URI}"
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_JACK=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        TESK_UPDATE_SERVICE_BASE="${TESK_UPDATE_SERVICE_BASE}"
        TESK_UPDATE_LATEST_PATH="${TESK_UPDATE_LATEST_PATH}")

target_link_libraries(TeskReverb
    PRIVATE
        TeskReverbData
        juce::juce_audio_utils
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::TESK_SYSTEM_LIBS
        juce::juce_recommended_config_flags)

# Compiles target against the framework's headers as the shared code sees them (without the
# definitions that only the shared code and the format wrappers take).
function(tesk_use_framework target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:TeskReverb,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<FILTER:$<TARGET_PROPERTY:TeskReverb,COMPILE_DEFINITIONS>,EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)
endfunction()

# Our code goes into the plug-in binaries: hidden there like the framework's.
function(tesk_plugin_library target folder)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    add_library(${target} STATIC ${sources})
    tesk_use_framework(${target})
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

tesk_plugin_library(tesk_plugin_core plugin)
target_link_libraries(tesk_plugin_core PUBLIC tesk_engine TeskReverb TeskReverbData)

tesk_plugin_library(tesk_editor editor)
target_link_libraries(tesk_editor PUBLIC tesk_plugin_core)

foreach(format VST3 Standalone)
    target_link_libraries(TeskReverb_${format} PRIVATE tesk_editor)
endforeach()

# The standalone app is the framework's window with a checked settings file
# and a command line that works without a display.
target_sources(TeskReverb_Standalone PRIVATE
    "${PROJECT_SOURCE_DIR}/standalone/StandaloneApp.cpp" "${PROJECT_SOURCE_DIR}/standalone/AppCommandLine.cpp"
    "${PROJECT_SOURCE_DIR}/standalone/StandaloneWindow.cpp")
target_compile_definitions(TeskReverb_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)

# Anything else that uses the plug-in's code (tests, tools) links the plug-in core, or the
# editor where it needs the window, and with it the one shared-code library, so the framework
# is compiled exactly once.
function(tesk_link_shared_code target)
    target_link_libraries(${target} PRIVATE tesk_plugin_core)
    tesk_use_framework(${target})
endfunction()

function(tesk_link_editor target)
    target_link_libraries(${target} PRIVATE tesk_editor)
    tesk_use_framework(${target})
endfunction()
