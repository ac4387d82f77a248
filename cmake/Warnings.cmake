# Warnings: the framework's recommended set on every target of ours, but only
# on the sources of this repository; the framework's module sources that a
# target compiles along keep the framework's defaults (and their cached object
# files). For our sources the framework's headers are system headers, so only
# our code is judged. CI turns the warnings into errors
# (TESK_WARNINGS_AS_ERRORS, set by the presets in CMakePresets.json).
# Included at the end of the top-level CMakeLists.txt, once every target exists.

option(TESK_WARNINGS_AS_ERRORS "Treat compiler warnings in our sources as errors" OFF)

if(TARGET juce_recommended_warning_flags)
    get_target_property(TESK_WARNING_FLAGS juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    get_target_property(tesk_juce_modules juce_core INTERFACE_JUCE_MODULE_PATH)
    list(APPEND TESK_WARNING_FLAGS -isystem "${tesk_juce_modules}")
    # The framework's network code still calls curl functions that newer curl
    # releases mark deprecated; the warning says nothing about our code and
    # would print in every build, so it is off for the framework's sources only.
    set(TESK_FRAMEWORK_FLAGS -Wno-deprecated-declarations)
    # The modules' sources reach each target through the module libraries'
    # interface, so they are named here rather than found in the target.
    file(GLOB TESK_FRAMEWORK_SOURCES "${tesk_juce_modules}/*/*.cpp")
else()
    # An engine-only build, without the framework.
    set(TESK_WARNING_FLAGS -Wall -Wextra)
endif()
if(TESK_WARNINGS_AS_ERRORS)
    list(APPEND TESK_WARNING_FLAGS -Werror)
endif()

# Gives the sources of `target` that live in this repository (not in the
# build folder, not the framework's) the warning flags, and the framework's
# module sources, where the target compiles them, their own few.
function(tesk_enable_warnings target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(own_sources "")
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" in_repository)
        string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
        if(in_repository EQUAL 0 AND NOT in_build EQUAL 0)
            list(APPEND own_sources "${path}")
        endif()
    endforeach()
    if(own_sources)
        set_source_files_properties(${own_sources} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "${TESK_WARNING_FLAGS}")
    endif()
    if(TESK_FRAMEWORK_SOURCES)
        set_source_files_properties(${TESK_FRAMEWORK_SOURCES} TARGET_DIRECTORY ${target}
            PROPERTIES COMPILE_OPTIONS "${TESK_FRAMEWORK_FLAGS}")
    endif()
endfunction()

# Every compiled target defined in `dir` and the folders below it.
function(tesk_enable_warnings_below dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            tesk_enable_warnings(${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tesk_enable_warnings_below("${subdir}")
    endforeach()
endfunction()

tesk_enable_warnings_below("${PROJECT_SOURCE_DIR}")
