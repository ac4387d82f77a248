# Debian's hardening flags (fortified functions, stack protector, read-only relocations bound
# at load time), as dpkg-buildflags gives them with every hardening feature on. Only those
# flags are taken: the optimisation and debug flags stay the build type's, so a packaged
# build runs the same code as a developer's. Without dpkg-buildflags, the same set is used.
# Sanitizer and fuzzing builds go without: they check memory themselves.

option(TESK_HARDENING "Build with Debian's hardening flags" ON)
if(NOT TESK_HARDENING OR TESK_ASAN OR TESK_TSAN OR TESK_FUZZ)
    return()
endif()

set(tesk_hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
set(tesk_hardening_link -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    set(tesk_hardening_compile "")
    set(tesk_hardening_link "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                ${DPKG_BUILDFLAGS} --get ${kind}
                        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        foreach(flag IN LISTS flags)
            if(flag MATCHES "^-D_FORTIFY_SOURCE|^-fstack-protector|^-fstack-clash-protection|^-fcf-protection|^-Wformat|^-Werror=format-security")
                list(APPEND tesk_hardening_compile "${flag}")
            elseif(flag MATCHES "^-Wl,-z,(relro|now)$")
                list(APPEND tesk_hardening_link "${flag}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES tesk_hardening_compile)
endif()

# Fortified functions need the optimiser; a Debug build would only warn.
add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${tesk_hardening_compile}>")
add_link_options(${tesk_hardening_link})
message(STATUS "Hardening: ${tesk_hardening_compile} ${tesk_hardening_link}")
