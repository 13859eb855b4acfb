# The release in one place: the version is project(VERSION) in the top-level
# CMakeLists.txt and the date is KELVARO_RELEASE_DATE there. From them come
# kelvaro/version.h for the programs (Kelvaro::version), the header lines of
# the man pages, the AppStream release and the Debian package's version and
# changelog.

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
    ${PROJECT_BINARY_DIR}/generated/kelvaro/version.h @ONLY)
add_library(kelvaro_version INTERFACE)
add_library(Kelvaro::version ALIAS kelvaro_version)
target_include_directories(kelvaro_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# kelvaro_install_manpage(<page>.<section>)
# Fills in the release (@PROJECT_VERSION@, @KELVARO_RELEASE_DATE@), compresses
# the page as Debian wants it (gzip -9n: best compression, no name or time
# stamp) and installs it into the man directory of its section, in the
# install component COMPONENT where one is given.
function(kelvaro_install_manpage page)
    cmake_parse_arguments(arg "" "COMPONENT" "" ${ARGN})
    set(component)
    if(arg_COMPONENT)
        set(component COMPONENT ${arg_COMPONENT})
    endif()
    include(GNUInstallDirs)
    string(REGEX MATCH "[1-9]$" section "${page}")
    set(filled ${CMAKE_CURRENT_BINARY_DIR}/${page})
    configure_file(${page} ${filled} @ONLY)
    add_custom_command(OUTPUT ${filled}.gz
        COMMAND gzip -9n -c ${filled} > ${filled}.gz
        DEPENDS ${filled}
        COMMENT "Compressing the man page ${page}")
    add_custom_target(manpage_${page} ALL DEPENDS ${filled}.gz)
    install(FILES ${filled}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} ${component})
endfunction()
