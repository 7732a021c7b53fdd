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
