# vcpkg's x64-windows triplet (dynamic libraries, dynamic CRT), with one change: QtKeychain is built without the
# Windows credential store, in its DPAPI mode (host/plugins/securestore/WINDOWS.md). Being part of the triplet, the
# option also enters vcpkg's package hashes, so a cached QtKeychain built the other way is never reused.
set(VCPKG_TARGET_ARCHITECTURE x64)
set(VCPKG_CRT_LINKAGE dynamic)
set(VCPKG_LIBRARY_LINKAGE dynamic)

if(PORT STREQUAL "qtkeychain-qt6")
    list(APPEND VCPKG_CMAKE_CONFIGURE_OPTIONS -DUSE_CREDENTIAL_STORE=OFF)
endif()
