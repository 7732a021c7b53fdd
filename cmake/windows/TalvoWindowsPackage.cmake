# Install rules of the Windows build: one folder laid out as the host expects (talvo_pharma_warehouse.exe, data\app.so)
# holding everything the program loads, and the installer around it. `cmake --install` fills the folder; the package
# target (cpack) wraps it in the installer.
#
# - Qt's libraries, the plugins of the Qt modules the binaries link (platform, styles, TLS, network information,
#   multimedia, positioning) and Qt's own Arabic translations: windeployqt, over the executable, the application
#   library and the run-time loaded platform libraries.
# - Every other DLL either of them needs (QCoro, QtKeychain and what vcpkg built under them): CMake's runtime
#   dependency scan, searched in vcpkg's and Qt's bin folders.
# - The compiler's runtime DLLs beside the executable, so that a per-user install needs no redistributable.
# Every DLL goes beside the executable: the host loads data\app.so (a DLL under that name) with LoadLibrary, which
# resolves its dependencies from the executable's folder, not from data\.
install(TARGETS talvo_pharma_warehouse RUNTIME_DEPENDENCY_SET talvo_runtime RUNTIME DESTINATION .)
install(TARGETS app RUNTIME_DEPENDENCY_SET talvo_runtime
    RUNTIME DESTINATION data
    LIBRARY DESTINATION data
    ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
# The platform libraries the program loads when first needed (geolocation, printing, the camera scanner, the scanning
# sounds) sit beside the application library; their DLLs, like its, come from the executable's folder.
get_property(talvo_runtime_modules GLOBAL PROPERTY TALVO_RUNTIME_MODULES)
install(TARGETS ${talvo_runtime_modules} RUNTIME_DEPENDENCY_SET talvo_runtime
    RUNTIME DESTINATION data
    LIBRARY DESTINATION data)
set(talvo_module_files_text "")
set(talvo_module_paths "")
foreach(talvo_module IN LISTS talvo_runtime_modules)
    string(APPEND talvo_module_files_text " data/$<TARGET_FILE_NAME:${talvo_module}>")
    string(APPEND talvo_module_paths " \"\${talvo_folder}/data/$<TARGET_FILE_NAME:${talvo_module}>\"")
endforeach()

set(talvo_dll_folders "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    list(APPEND talvo_dll_folders "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
endif()
install(RUNTIME_DEPENDENCY_SET talvo_runtime
    DESTINATION .
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]"
    DIRECTORIES ${talvo_dll_folders})

set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
set(CMAKE_INSTALL_UCRT_LIBRARIES OFF) # part of Windows 10, the oldest system the program runs on
include(InstallRequiredSystemLibraries)

# vcpkg keeps Qt's tools under tools/Qt6/bin; an installer-built Qt keeps them in its bin folder.
find_program(TALVO_WINDEPLOYQT windeployqt
    HINTS "${QT6_INSTALL_PREFIX}/tools/Qt6/bin" "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
    NO_DEFAULT_PATH)
if(NOT TALVO_WINDEPLOYQT)
    message(FATAL_ERROR "windeployqt not found under ${QT6_INSTALL_PREFIX}: the qttools port (vcpkg.json) provides it")
endif()
install(CODE "
    set(talvo_folder \"\${CMAKE_INSTALL_PREFIX}\")
    execute_process(
        COMMAND \"${TALVO_WINDEPLOYQT}\" --release --no-compiler-runtime --translations ar
            --dir \"\${talvo_folder}\"
            \"\${talvo_folder}/$<TARGET_FILE_NAME:talvo_pharma_warehouse>\" \"\${talvo_folder}/data/$<TARGET_FILE_NAME:app>\"
            ${talvo_module_paths}
        RESULT_VARIABLE talvo_status)
    if(NOT talvo_status EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed (\${talvo_status})\")
    endif()
    # Qt's own paths (translations) relative to the program's folder, wherever the user installed it; plugins are
    # found beside the executable anyway.
    file(WRITE \"\${talvo_folder}/qt.conf\" \"[Paths]\\nPrefix = .\\n\")
    foreach(talvo_file $<TARGET_FILE_NAME:talvo_pharma_warehouse> data/$<TARGET_FILE_NAME:app>
            ${talvo_module_files_text} translations/qt_ar.qm platforms/qwindows.dll)
        if(NOT EXISTS \"\${talvo_folder}/\${talvo_file}\")
            message(FATAL_ERROR \"the deployed folder lacks \${talvo_file}\")
        endif()
    endforeach()
")

set(TALVO_INSTALLER_VERSION ${PROJECT_VERSION})
include(${CMAKE_CURRENT_LIST_DIR}/TalvoInstaller.cmake)
