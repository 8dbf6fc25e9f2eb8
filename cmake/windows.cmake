# What the Windows build needs beside the sources: GoogleTest built from the source Debian ships
# (libgtest-dev), with the cross compiler, and the host's resource compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(TRALALINO_HOST_RC "" CACHE FILEPATH "tralalino-rc built for the build machine")
if(NOT EXISTS "${TRALALINO_HOST_RC}")
  message(FATAL_ERROR "TRALALINO_HOST_RC must name the host's tralalino-rc (scripts/build-windows.sh)")
endif()
add_executable(tralalino-rc IMPORTED GLOBAL)
set_target_properties(tralalino-rc PROPERTIES IMPORTED_LOCATION ${TRALALINO_HOST_RC})

enable_language(RC)

# Windows headers without min/max macros and with only the common parts.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# A layout may name a class that no code calls: the object whose initialiser registers the
# class would then stay out of the link here, where on Linux its type information draws it in.
# Each registering object is linked in through its class's constructor.
function(tralalino_link_registered_classes)
  target_link_options(platform INTERFACE
    -Wl,--undefined=_ZN6TImageC1EP10TComponent
    -Wl,--undefined=_ZN10TPopupMenuC1EP10TComponent
    -Wl,--undefined=_ZN12TCustomLabelC1EP10TComponent)
  target_link_options(components INTERFACE
    -Wl,--undefined=_ZN7TRLabelC1EP10TComponent
    -Wl,--undefined=_ZN9TTrayIconC1EP10TComponent)
endfunction()
