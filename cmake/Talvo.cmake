# One static library per subsystem folder; the declared DEPS are the architecture and must stay acyclic.
function(talvo_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(talvo_${name} STATIC ${ARG_SOURCES})
    target_include_directories(talvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(talvo_${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY TALVO_APP_SUBSYSTEMS talvo_${name})
endfunction()

# A Qt Test program run by CTest under the offscreen platform.
function(talvo_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
        LABELS "${ARG_LABELS}"
        TIMEOUT 600)
    # The long programs start first under ctest -j (see tests/TestCosts.cmake).
    if(DEFINED TALVO_TEST_COST_${name})
        set_tests_properties(${name} PROPERTIES COST ${TALVO_TEST_COST_${name}})
    endif()
endfunction()

# Gives the target, or with SOURCE the one source file, the build that run-time loaded libraries and the code that
# loads them must share (platform/PlatformModule.h). Raise the services' revision when an interface that crosses
# changes without a new version of the program.
function(talvo_platform_module_abi)
    cmake_parse_arguments(ARG "" "TARGET;SOURCE" "" ${ARGN})
    set(abi "${TALVO_VERSION_NAME}+${TALVO_BUILD_NUMBER}/Qt-${Qt6_VERSION}/${CMAKE_CXX_COMPILER_ID}-${CMAKE_CXX_COMPILER_VERSION}/services-1")
    if(ARG_TARGET)
        target_compile_definitions(${ARG_TARGET} PRIVATE "TALVO_PLATFORM_MODULE_ABI=\"${abi}\"")
    else()
        set_property(SOURCE ${ARG_SOURCE} APPEND PROPERTY COMPILE_DEFINITIONS "TALVO_PLATFORM_MODULE_ABI=\"${abi}\"")
    endif()
endfunction()

# A library the program loads at run time the first time it needs it, as data/<name>.so beside the application
# library: a start that never uses it does not pay for loading what it links. The Windows recipe deploys every one.
function(talvo_runtime_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(talvo_module_${name} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/app/platform/PlatformModuleAbi.cpp)
    talvo_platform_module_abi(TARGET talvo_module_${name})
    target_include_directories(talvo_module_${name} PRIVATE ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(talvo_module_${name} PRIVATE ${ARG_LIBS})
    # The generator expression keeps multi-configuration generators from adding a folder per configuration.
    set_target_properties(talvo_module_${name} PROPERTIES
        PREFIX "" OUTPUT_NAME ${name} SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY "$<1:${CMAKE_BINARY_DIR}/bin/data>"
        RUNTIME_OUTPUT_DIRECTORY "$<1:${CMAKE_BINARY_DIR}/bin/data>")
    if(NOT WIN32 AND NOT APPLE)
        # Only the creation function and the build's answer are exported; the static libraries' copies stay inside.
        target_link_options(talvo_module_${name} PRIVATE "LINKER:--exclude-libs,ALL")
    endif()
    set_property(GLOBAL APPEND PROPERTY TALVO_RUNTIME_MODULES talvo_module_${name})
endfunction()
