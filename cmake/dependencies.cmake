# Third-party code: utf8proc (compiled library), toml++ and nlohmann-json
# (header only), GoogleTest (tests only).
find_package(Threads REQUIRED)

if(CMAKE_CROSSCOMPILING AND WIN32)
  # The Windows build compiles utf8proc from its source and sees the
  # header-only libraries through a folder that holds only their directories,
  # never the host's /usr/include as a whole. scripts/windows-deps prepares both.
  set(QLV_WIN_DEPS "${CMAKE_SOURCE_DIR}/.deps/windows" CACHE PATH "Windows build dependencies")
  if(NOT EXISTS "${QLV_WIN_DEPS}/utf8proc/utf8proc.c")
    message(FATAL_ERROR "utf8proc source not found in ${QLV_WIN_DEPS}; run scripts/windows-deps")
  endif()
  add_library(qlv_utf8proc STATIC "${QLV_WIN_DEPS}/utf8proc/utf8proc.c")
  target_compile_definitions(qlv_utf8proc PUBLIC UTF8PROC_STATIC)
  target_include_directories(qlv_utf8proc PUBLIC "${QLV_WIN_DEPS}/utf8proc")
  add_library(qlv::utf8proc ALIAS qlv_utf8proc)

  add_library(qlv_headers INTERFACE)
  target_include_directories(qlv_headers SYSTEM INTERFACE "${QLV_WIN_DEPS}/include")
  add_library(qlv::headers ALIAS qlv_headers)
else()
  find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
  find_library(UTF8PROC_LIBRARY utf8proc REQUIRED)
  add_library(qlv_utf8proc INTERFACE)
  target_include_directories(qlv_utf8proc INTERFACE "${UTF8PROC_INCLUDE_DIR}")
  target_link_libraries(qlv_utf8proc INTERFACE "${UTF8PROC_LIBRARY}")
  add_library(qlv::utf8proc ALIAS qlv_utf8proc)

  add_library(qlv_headers INTERFACE)
  add_library(qlv::headers ALIAS qlv_headers)
endif()
