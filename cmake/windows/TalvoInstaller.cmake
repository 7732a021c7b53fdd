# The Windows installer: NSIS through CPack, from cmake/windows/NSIS.template.in. Shared by the Windows build and by
# the packaging check on Linux (tests/host/windows/installer), which wraps another program in it.
#
# The install tree is the program's folder as the host expects it: talvo_pharma_warehouse.exe with data/app.so
# beside it. Expects TALVO_INSTALLER_VERSION (four numbers, as in the executable's version block).
if(NOT TALVO_INSTALLER_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "TALVO_INSTALLER_VERSION must be four numbers, not '${TALVO_INSTALLER_VERSION}'")
endif()
get_filename_component(talvo_installer_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME "talvo_pharma_warehouse")
set(CPACK_PACKAGE_VENDOR "Talvo Pharma")
set(CPACK_PACKAGE_VERSION "${TALVO_INSTALLER_VERSION}")
# The folder under the user's %LOCALAPPDATA%\Programs, the Start menu entry and the uninstall entry's name.
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Talvo Pharma Warehouse")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "talvo_pharma_warehouse")
set(CPACK_PACKAGE_FILE_NAME "talvo_pharma_warehouse-${TALVO_INSTALLER_VERSION}-win64")
set(CPACK_NSIS_PACKAGE_NAME "Talvo Pharma Warehouse")
set(CPACK_NSIS_DISPLAY_NAME "Talvo Pharma Warehouse")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# Read by the template only (CPack passes every CPACK_ variable through).
set(CPACK_TALVO_PROGRAM "talvo_pharma_warehouse.exe")
set(CPACK_TALVO_ICON "${talvo_installer_root}/host/resources/talvo_pharma_warehouse.ico")
# The installer's own architecture. NSIS's Windows release ships only the x86 stubs, whose installers put the 64-bit
# program in place just as well; the check on Linux builds an amd64 installer, the only kind wine64 runs.
if(NOT CPACK_TALVO_NSIS_TARGET)
    set(CPACK_TALVO_NSIS_TARGET "x86-unicode")
endif()
# CPack takes NSIS.template.in from its module path before its own.
set(CPACK_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
# Nothing but the program's folder goes in: no license page, no components.
set(CPACK_MONOLITHIC_INSTALL ON)
include(CPack)
