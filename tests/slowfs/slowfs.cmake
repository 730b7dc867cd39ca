# quelvo_slowfs: a read-only FUSE mirror whose folder listings are slow or
# hang (slowfs.c), for the tests and the benchmarks of slow and remote disks.
# Built on Linux when libfuse3 is found; included by both builds that use it.
include_guard(GLOBAL)
if(NOT WIN32)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(QLV_FUSE3 QUIET IMPORTED_TARGET fuse3)
  endif()
  if(QLV_FUSE3_FOUND)
    add_executable(quelvo_slowfs "${CMAKE_CURRENT_LIST_DIR}/slowfs.c")
    qlv_set_options(quelvo_slowfs)
    target_link_libraries(quelvo_slowfs PRIVATE PkgConfig::QLV_FUSE3)
  endif()
endif()
