# quelvo_slowfs: a read-only FUSE mirror whose folder listings are slow or
# hang (slowfs.c), for the tests and the benchmarks of slow and remote disks.
# Built on Linux when libfuse3 is found; included by both builds that use it.
# The Windows build's tests run the program under Wine on a mirror mounted on
# the host, so there it is a host program, built by the host's compiler into
# QLV_HOST_SLOWFS.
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
elseif(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  find_program(QLV_HOST_CC NAMES cc gcc NO_CMAKE_FIND_ROOT_PATH)
  find_program(QLV_HOST_PKG_CONFIG NAMES pkg-config NO_CMAKE_FIND_ROOT_PATH)
  if(QLV_HOST_CC AND QLV_HOST_PKG_CONFIG)
    execute_process(COMMAND "${QLV_HOST_PKG_CONFIG}" --cflags --libs fuse3 OUTPUT_VARIABLE qlv_fuse_flags
                    RESULT_VARIABLE qlv_fuse_missing OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(qlv_fuse_missing EQUAL 0)
      separate_arguments(qlv_fuse_flags UNIX_COMMAND "${qlv_fuse_flags}")
      set(qlv_werror)
      if(QLV_WERROR)
        set(qlv_werror -Werror)
      endif()
      set(QLV_HOST_SLOWFS "${CMAKE_BINARY_DIR}/host/quelvo_slowfs")
      add_custom_command(
        OUTPUT "${QLV_HOST_SLOWFS}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/host"
        COMMAND "${QLV_HOST_CC}" -O2 -Wall -Wextra -Wno-missing-field-initializers ${qlv_werror}
                "${CMAKE_CURRENT_LIST_DIR}/slowfs.c" -o "${QLV_HOST_SLOWFS}" ${qlv_fuse_flags}
        DEPENDS "${CMAKE_CURRENT_LIST_DIR}/slowfs.c"
        COMMENT "Building the host's quelvo_slowfs"
        VERBATIM)
      add_custom_target(quelvo_slowfs_host ALL DEPENDS "${QLV_HOST_SLOWFS}")
    endif()
  endif()
endif()
