# One static library per subsystem folder; the declared DEPS are the architecture and must stay acyclic.
function(talvo_subsystem name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(talvo_${name} STATIC ${ARG_SOURCES})
    target_include_directories(talvo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(talvo_${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY TALVO_APP_SUBSYSTEMS talvo_${name})
    # A subsystem with a folder per screen (warehouse) batches by folder: the screens' files repeat local names
    # (a row delegate's padding, say), and a batch of eight would otherwise mix folders as sources come and go.
    if(CMAKE_UNITY_BUILD AND ARG_SOURCES MATCHES "/")
        set_target_properties(talvo_${name} PROPERTIES UNITY_BUILD_MODE GROUP)
        foreach(source IN LISTS ARG_SOURCES)
            if(source MATCHES "^(.+)/[^/]+\\.cpp$")
                set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1})
            endif()
        endforeach()
    endif()
endfunction()

# A Qt Test program run by CTest under the offscreen platform. PARTS splits a long program into several CTest
# entries, so that ctest -j runs its pieces side by side: each part is "<suffix>=<function>,<function>..." and becomes
# the test <name>_<suffix> running those test functions; the test <name>_parts checks that the parts name every test
# function of the program once, so that a function added later is not left out of the run.
function(talvo_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENV;PARTS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    set(tests)
    set(covered)
    if(ARG_PARTS)
        foreach(part IN LISTS ARG_PARTS)
            if(NOT part MATCHES "^([A-Za-z0-9_]+)=([A-Za-z0-9_,]+)$")
                message(FATAL_ERROR "talvo_test(${name}): a part is <suffix>=<function>,...: '${part}'")
            endif()
            string(REPLACE "," ";" functions "${CMAKE_MATCH_2}")
            add_test(NAME ${name}_${CMAKE_MATCH_1} COMMAND ${name} ${functions})
            list(APPEND tests ${name}_${CMAKE_MATCH_1})
            list(APPEND covered ${functions})
        endforeach()
        add_test(NAME ${name}_parts
                 COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> "-DFUNCTIONS=${covered}"
                         -P ${PROJECT_SOURCE_DIR}/cmake/CheckTestParts.cmake)
        list(APPEND tests ${name}_parts)
    else()
        add_test(NAME ${name} COMMAND ${name})
        list(APPEND tests ${name})
    endif()
    set_tests_properties(${tests} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
        LABELS "${ARG_LABELS}"
        TIMEOUT 600)
    # The long programs start first under ctest -j (see tests/TestCosts.cmake).
    foreach(test IN LISTS tests)
        if(DEFINED TALVO_TEST_COST_${test})
            set_tests_properties(${test} PROPERTIES COST ${TALVO_TEST_COST_${test}})
        endif()
    endforeach()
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
