# Removes what the installs listed in their manifests (cmake -DMANIFEST=a;b -P),
# and the folders of our own that this leaves empty: the plug-in bundles and
# the documentation folder. Folders shared with other software (bin, lib/lv2,
# share/icons/...) stay. Honours DESTDIR as the install did (the manifest
# lists the paths without it).
#   [DESTDIR=...] cmake "-DMANIFEST=build/install_manifest.txt;build/install_manifest_user.txt" -P cmake/Uninstall.cmake
#
# This may run as root on a manifest anyone with the build folder can edit, so
# a line is removed only when it names a file below the prefix the install
# recorded beside its manifest (install_prefix*.txt), with ".." and links in
# the folders resolved. The file itself is never followed: a link is removed
# as a link. Anything else is refused with a message, and the manifest is kept.
# -DPREFIX=... stands in for a manifest whose install recorded no prefix.

# The prefix recorded beside manifest (with DESTDIR, links resolved), or empty with a message.
function(tesk_recorded_prefix manifest out)
    string(REGEX REPLACE "install_manifest([^/]*)$" "install_prefix\\1" record "${manifest}")
    set(prefix "${PREFIX}")
    if(EXISTS "${record}")
        file(STRINGS "${record}" prefix LIMIT_COUNT 1)
    endif()
    if(NOT prefix MATCHES "^/." OR prefix MATCHES "^/+$")
        message(WARNING "Not removing what ${manifest} lists: no usable install prefix recorded in ${record} (\"${prefix}\"); "
                        "give it as -DPREFIX=... if the install recorded none")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    file(REAL_PATH "$ENV{DESTDIR}${prefix}" real)
    if(real STREQUAL "/")
        message(WARNING "Not removing what ${manifest} lists: its install prefix \"${prefix}\" is the whole file system")
        set(real "")
    endif()
    set(${out} "${real}" PARENT_SCOPE)
endfunction()

# The path line names with its folder's links and ".." resolved, in out when it
# lies below root; otherwise out is empty (refused is set when it leads elsewhere).
function(tesk_path_below root line out refused)
    set(${out} "" PARENT_SCOPE)
    set(${refused} FALSE PARENT_SCOPE)
    set(path "$ENV{DESTDIR}${line}")
    cmake_path(GET path FILENAME name)
    cmake_path(GET path PARENT_PATH folder)
    if(NOT line MATCHES "^/" OR name STREQUAL "" OR name STREQUAL "." OR name STREQUAL "..")
        set(${refused} TRUE PARENT_SCOPE)
        return()
    endif()
    if(NOT IS_DIRECTORY "${folder}")
        # Nothing there to remove, unless the folder part leads out through a link that is gone.
        cmake_path(NORMAL_PATH path OUTPUT_VARIABLE normal)
        cmake_path(IS_PREFIX root "${normal}" NORMALIZE inside)
        if(NOT inside)
            set(${refused} TRUE PARENT_SCOPE)
        endif()
        return()
    endif()
    file(REAL_PATH "${folder}" realFolder)
    set(candidate "${realFolder}/${name}")
    cmake_path(IS_PREFIX root "${candidate}" NORMALIZE inside)
    if(NOT inside OR candidate STREQUAL root)
        set(${refused} TRUE PARENT_SCOPE)
        return()
    endif()
    set(${out} "${candidate}" PARENT_SCOPE)
endfunction()

set(manifests "")
set(ownFolders "")
set(refusals 0)
foreach(manifest ${MANIFEST})
    if(NOT EXISTS "${manifest}")
        continue()
    endif()
    list(APPEND manifests "${manifest}")
    tesk_recorded_prefix("${manifest}" root)
    if(root STREQUAL "")
        math(EXPR refusals "${refusals} + 1")
        continue()
    endif()
    file(STRINGS "${manifest}" lines)
    foreach(line ${lines})
        tesk_path_below("${root}" "${line}" file refused)
        if(refused)
            message(WARNING "Refusing to remove ${line}: it is not below the install prefix ${root}")
            math(EXPR refusals "${refusals} + 1")
        elseif(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
            message(STATUS "Removing ${file}")
            file(REMOVE "${file}")
        endif()
        if(file MATCHES "^(.*/([^/]+\\.(lv2|vst3)|doc/teskreverb))/")
            list(APPEND ownFolders "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endforeach()
if(NOT manifests)
    message(FATAL_ERROR "No install manifest (${MANIFEST}): nothing was installed from this build folder")
endif()

# Empty folders inside our own folders, deepest first, then those folders.
list(REMOVE_DUPLICATES ownFolders)
foreach(folder ${ownFolders})
    file(GLOB_RECURSE inside LIST_DIRECTORIES true "${folder}/*")
    list(SORT inside ORDER DESCENDING)
    foreach(dir ${inside} "${folder}")
        if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}")
            execute_process(COMMAND rmdir "${dir}" ERROR_QUIET) # only when empty
        endif()
    endforeach()
endforeach()

if(refusals GREATER 0)
    message(FATAL_ERROR "${refusals} manifest entries were refused and left alone; the manifests are kept for a look: ${manifests}")
endif()
foreach(manifest ${manifests})
    string(REGEX REPLACE "install_manifest([^/]*)$" "install_prefix\\1" record "${manifest}")
    file(REMOVE "${manifest}" "${record}")
endforeach()
