# Builds the Windows installer from the install rules the ZIP is made from:
# cmake --install (stripped, as cpack strips) into a stage, wixl over the
# stage, then the table entries wixl 0.101 cannot write.
#   cmake -D BUILD_DIR=... -D WORK_DIR=... -D OUTPUT=....msi -D VERSION=x.y.z
#         -D UPGRADE_CODE=... -D WIXL=... -D MSIBUILD=... -P build-msi.cmake
# WORK_DIR gets the stage (WORK_DIR/stage) and the icon: wixl takes only
# paths relative to the folder it runs in.
foreach(name BUILD_DIR WORK_DIR OUTPUT VERSION UPGRADE_CODE WIXL MSIBUILD)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "build-msi.cmake needs -D ${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/stage --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/synch-property-locations.ico DESTINATION ${WORK_DIR})

# wixl reports each element it skips on standard error; shown only when it fails.
execute_process(
  COMMAND ${WIXL} --arch x64 -D Version=${VERSION} -D UpgradeCode=${UPGRADE_CODE}
          -D StageDir=stage -D IconFile=synch-property-locations.ico
          -o ${OUTPUT} ${CMAKE_CURRENT_LIST_DIR}/synch-property-locations.wxs
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wixl failed: ${output}")
endif()

# The sample Vantor.ini: 256 a 64-bit component, 16 permanent (an uninstall
# leaves it), 128 never overwritten (installed only where no file is).
# The data folder's permissions: protected from its parent's, full control for
# the administrators and the system alone; its logs folder inherits them.
execute_process(
  COMMAND ${MSIBUILD} ${OUTPUT}
    -q "UPDATE `Component` SET `Attributes` = 400 WHERE `Component` = 'SampleSiteConfiguration'"
    -q "CREATE TABLE `MsiLockPermissionsEx` (`MsiLockPermissionsEx` CHAR(72) NOT NULL, `LockObject` CHAR(72) NOT NULL, `Table` CHAR(32) NOT NULL, `SDDL` LONGCHAR NOT NULL, `Condition` CHAR(255) PRIMARY KEY `MsiLockPermissionsEx`)"
    -q "INSERT INTO `MsiLockPermissionsEx` (`MsiLockPermissionsEx`, `LockObject`, `Table`, `SDDL`) VALUES ('DataFolderAccess', 'DataFolder', 'CreateFolder', 'D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)')"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "msibuild failed: ${output}")
endif()
