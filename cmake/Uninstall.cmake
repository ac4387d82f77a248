# Removes what the installs listed in their manifests (cmake -DMANIFEST=a;b -P),
# and the folders of our own that this leaves empty: the plug-in bundles and
# the documentation folder. Folders shared with other software (bin, lib/lv2,
# share/icons/...) stay. Honours DESTDIR as the install did (the manifest
# lists the paths without it).
#   [DESTDIR=...] cmake "-DMANIFEST=build/install_manifest.txt;build/install_manifest_user.txt" -P cmake/Uninstall.cmake

set(installed "")
set(manifests "")
foreach(manifest ${MANIFEST})
    if(EXISTS "${manifest}")
        file(STRINGS "${manifest}" files)
        list(APPEND installed ${files})
        list(APPEND manifests "${manifest}")
    endif()
endforeach()
if(NOT manifests)
    message(FATAL_ERROR "No install manifest (${MANIFEST}): nothing was installed from this build folder")
endif()

set(ownFolders "")
foreach(file ${installed})
    set(file "$ENV{DESTDIR}${file}")
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
    if(file MATCHES "^(.*/([^/]+\\.(lv2|vst3)|doc/teskreverb))/")
        list(APPEND ownFolders "${CMAKE_MATCH_1}")
    endif()
endforeach()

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
file(REMOVE ${manifests})
