# The Windows packages, both made from these install rules: a ZIP whose
# folders are already a site's, unpacked as they stand into the folder that
# holds VANTOR.APP, and an installer (MSI) that lays the same folders out
# under its INSTALLFOLDER (README-site.txt). Text files get Windows line
# breaks: Notepad before Windows 10 shows no others. The programs alone
# (component Programs) install over a site without touching its Vantor.ini.
# Stripping a Windows program writes the time into its header, unless
# SOURCE_DATE_EPOCH gives one: the configure time, so that the ZIP and the
# installer, stripped apart, hold the same programs.
string(TIMESTAMP configure_time "%s" UTC)
install(CODE "set(ENV{SOURCE_DATE_EPOCH} ${configure_time})" COMPONENT Programs)
install(TARGETS synch-property-locations-run RUNTIME DESTINATION VANTOR.APP/Jail
        COMPONENT Programs)
if(TARGET synch-property-locations)
  install(TARGETS synch-property-locations RUNTIME DESTINATION VANTOR.APP/Jail
          COMPONENT Programs)
endif()

set(package_texts ${CMAKE_BINARY_DIR}/package-texts)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Vantor.ini ${package_texts}/Vantor.ini @ONLY
               NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README-site.txt ${package_texts}/README-site.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/scheduled-pass.xml
               ${package_texts}/scheduled-pass.xml @ONLY NEWLINE_STYLE CRLF)
install(FILES ${package_texts}/Vantor.ini DESTINATION Vantor.Cfg COMPONENT SiteSamples)
install(FILES ${package_texts}/README-site.txt ${package_texts}/scheduled-pass.xml
        DESTINATION VANTOR.APP/Jail COMPONENT Programs)

# cpack packs what the build made, without building the rest of 'all' (every
# test program) first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# The packages' names without ".zip" and ".msi"; include(CPack) leaves
# CPACK_PACKAGE_FILE_NAME set to the source package's.
set(WINDOWS_PACKAGE_NAME synch-property-locations-${PROJECT_VERSION}-windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME synch-property-locations)
set(CPACK_PACKAGE_FILE_NAME ${WINDOWS_PACKAGE_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The programs without their debugging information, a tenth of their size.
set(CPACK_STRIP_FILES ON)
include(CPack)

# The installer, built with the window program by Debian's wixl (msitools).
# Its version is the project's, as the window's version record is; the
# upgrade code ties every version together, so that a newer one replaces an
# older one: it never changes.
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(TARGET synch-property-locations AND WIXL AND MSIBUILD)
  set(WINDOWS_INSTALLER_UPGRADE_CODE 8E2A6C0B-3F4D-4B7E-9A51-2C6D0F1E7B93)
  if(PROJECT_VERSION_PATCH STREQUAL "")
    set(WINDOWS_INSTALLER_VERSION ${PROJECT_VERSION}.0)
  else()
    set(WINDOWS_INSTALLER_VERSION ${PROJECT_VERSION})
  endif()
  set(WINDOWS_INSTALLER ${CMAKE_BINARY_DIR}/${WINDOWS_PACKAGE_NAME}.msi)
  # The command that builds an installer of VERSION at OUTPUT from the build's
  # programs, staged in WORK_DIR; the tests build a newer one with it.
  set(WINDOWS_INSTALLER_COMMAND
      ${CMAKE_COMMAND} -D BUILD_DIR=${CMAKE_BINARY_DIR} -D UPGRADE_CODE=${WINDOWS_INSTALLER_UPGRADE_CODE}
      -D WIXL=${WIXL} -D MSIBUILD=${MSIBUILD})
  set(installer_script ${CMAKE_CURRENT_LIST_DIR}/windows/build-msi.cmake)
  set(installer_dir ${CMAKE_BINARY_DIR}/installer)
  set(WINDOWS_INSTALLER_STAGE ${installer_dir}/stage)
  add_custom_command(
    OUTPUT ${WINDOWS_INSTALLER}
    COMMAND ${WINDOWS_INSTALLER_COMMAND} -D WORK_DIR=${installer_dir}
            -D OUTPUT=${WINDOWS_INSTALLER} -D VERSION=${WINDOWS_INSTALLER_VERSION}
            -P ${installer_script}
    # cmake_install.cmake: the install rules, and the time stripping writes.
    DEPENDS synch-property-locations-run synch-property-locations ${installer_script}
            ${CMAKE_BINARY_DIR}/cmake_install.cmake
            ${CMAKE_CURRENT_LIST_DIR}/windows/synch-property-locations.wxs
            ${CMAKE_CURRENT_LIST_DIR}/windows/synch-property-locations.ico
            ${package_texts}/Vantor.ini ${package_texts}/README-site.txt
            ${package_texts}/scheduled-pass.xml
    COMMENT "Building the installer ${WINDOWS_PACKAGE_NAME}.msi"
    VERBATIM)
  add_custom_target(windows-installer ALL DEPENDS ${WINDOWS_INSTALLER})
endif()
