# Install rules and packages: the Debian package (cpack -G DEB) on Linux,
# the release archive dareve-<version>-win64.zip (cpack -G ZIP) in the
# Windows cross build.

# The one address that names the maintainer, everywhere it is named.
set(DAREVE_MAINTAINER "dareve developers <developers@dareve.invalid>")

set(CPACK_PACKAGE_NAME dareve)
set(CPACK_PACKAGE_VENDOR "the dareve developers")
set(CPACK_PACKAGE_CONTACT "${DAREVE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a compiled glossary into a glossary source")
set(CPACK_PACKAGE_INSTALL_DIRECTORY dareve)
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# A SHA-256 checksum beside each release file.
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # Everything at the top of the archive's folder: the program, a README
  # for its users with Windows line ends (Notepad's), and the licence.  The
  # developers' README stays in the source.
  set(windows_readme "${CMAKE_CURRENT_BINARY_DIR}/README.txt")
  file(READ packaging/README-windows.txt.in readme_text)
  string(CONFIGURE "${readme_text}" readme_text @ONLY)
  # The notices of the libraries built into the program follow it.
  file(READ packaging/notices.txt notices)
  string(APPEND readme_text "\n\n${notices}")
  string(REPLACE "\n" "\r\n" readme_text "${readme_text}")
  file(WRITE "${windows_readme}" "${readme_text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in"
               "${PROJECT_SOURCE_DIR}/packaging/notices.txt")
  install(TARGETS dareve RUNTIME DESTINATION .)
  install(FILES "${windows_readme}" LICENSE DESTINATION .)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_GENERATOR ZIP)
  # The installer (cpack -G NSIS, with Debian's nsis): the project's own
  # template, for the current user without administrator rights.
  set(CPACK_MODULE_PATH "${PROJECT_SOURCE_DIR}/packaging/nsis")
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # The Send To entries, written from the format table (DocsTest holds
  # them against it).
  set(CPACK_DAREVE_SEND_TO "${PROJECT_SOURCE_DIR}/packaging/nsis/send_to.nsh")
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS dareve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Files installed compressed, as Debian wants them: gzip at maximum
# compression and without a time stamp, so the bytes do not depend on when
# they were built.
set(DAREVE_DEB_RELEASE 1)
set(DAREVE_DEB_VERSION "${PROJECT_VERSION}-${DAREVE_DEB_RELEASE}")
set(package_dir "${CMAKE_CURRENT_BINARY_DIR}/package")
configure_file(packaging/copyright.in "${package_dir}/copyright" @ONLY)
configure_file(packaging/changelog.Debian.in "${package_dir}/changelog.Debian" @ONLY)
# The manual page carries the version, from the one place it is set.
configure_file(doc/dareve.1.in "${package_dir}/dareve.1" @ONLY)
add_custom_command(
  OUTPUT "${package_dir}/dareve.1.gz" "${package_dir}/changelog.Debian.gz"
         "${package_dir}/changelog.gz"
  COMMAND gzip -9nc "${package_dir}/dareve.1" > "${package_dir}/dareve.1.gz"
  COMMAND ${CMAKE_COMMAND} -E copy "${package_dir}/changelog.Debian" "${package_dir}/changelog"
  COMMAND gzip -9nf "${package_dir}/changelog"
  COMMAND ${CMAKE_COMMAND} -E rename "${package_dir}/changelog.gz"
          "${package_dir}/changelog.Debian.gz"
  COMMAND gzip -9nc "${PROJECT_SOURCE_DIR}/CHANGES.md" > "${package_dir}/changelog.gz"
  DEPENDS "${package_dir}/dareve.1" "${package_dir}/changelog.Debian"
          "${PROJECT_SOURCE_DIR}/CHANGES.md"
  COMMENT "Compressing the manual page and the changelogs")
add_custom_target(dareve_package_files ALL
  DEPENDS "${package_dir}/dareve.1.gz" "${package_dir}/changelog.Debian.gz"
          "${package_dir}/changelog.gz")
install(FILES "${package_dir}/dareve.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A generic install (cmake --install) carries the README, the changes and
# the licence as they are; the Debian package carries Debian's files
# instead: the changes as the upstream changelog, its own changelog, the
# machine-readable copyright and the lintian overrides.
install(FILES README.md CHANGES.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT generic)
install(FILES "${package_dir}/copyright" "${package_dir}/changelog.Debian.gz"
              "${package_dir}/changelog.gz"
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# This package is built by the project, not uploaded to Debian: there is
# no bug of Debian's that its first changelog entry could close.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME dareve COMPONENT debian EXCLUDE_FROM_ALL)
# The package installs the program's own files and Debian's, one package.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_CURRENT_BINARY_DIR};dareve;Unspecified;/"
    "${CMAKE_CURRENT_BINARY_DIR};dareve;debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DAREVE_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DAREVE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libgcc-s1, libstdc++6, zlib1g, libxlsxwriter4, libuchardet0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION
    "dareve reads a compiled glossary (.qdx), a binary container that holds a
glossary's terms as a gzip-compressed stream of typed records, and writes
the glossary source (.gls) beside it: plain text with a header block of
### lines built from three questions (author, title, description), then a
headword line, a definition line and an empty line for every term.
By default headwords and definitions keep plain ASCII text; --full-text
keeps them whole, in any language, and --encoding writes them as UTF-8
from 35 code pages. It also writes tab-separated text, StarDict
dictionaries, dictd databases and TBX files.")
set(CPACK_GENERATOR TGZ)
include(CPack)
