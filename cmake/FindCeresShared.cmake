# Ceres Solver as its shared library (Debian's libceres.so.3), the imported target
# CeresShared::ceres:
#
#   find_package(CeresShared 2.1 REQUIRED)
#   target_link_libraries(mine PRIVATE CeresShared::ceres)
#
# Debian's CMake configuration for Ceres imports only the static archive libceres.a as
# Ceres::ceres, so that every module linking it carries a copy of the solver. This target links
# the shared library that lies beside the archive, with the configuration's compile interface
# (include directories, compile features) and the libraries Ceres' headers call into: glog (whose
# header includes gflags', and which links gflags), Eigen (headers only) and the threads. The
# libraries only the archive needs at the link (SuiteSparse, CXSparse, LAPACK, BLAS) are
# dependencies of the shared library itself and load with it.

include(FindPackageHandleStandardArgs)

find_package(Ceres ${CeresShared_FIND_VERSION} CONFIG QUIET)
if(Ceres_FOUND)
  # The archive's folder, so that the shared library comes from the same installation as the
  # headers.
  get_target_property(_ceres_configurations Ceres::ceres IMPORTED_CONFIGURATIONS)
  list(GET _ceres_configurations 0 _ceres_configuration)
  get_target_property(_ceres_archive Ceres::ceres IMPORTED_LOCATION_${_ceres_configuration})
  get_filename_component(_ceres_libdir "${_ceres_archive}" DIRECTORY)
  find_library(CeresShared_LIBRARY
    NAMES ${CMAKE_SHARED_LIBRARY_PREFIX}ceres${CMAKE_SHARED_LIBRARY_SUFFIX}
    HINTS "${_ceres_libdir}" NO_DEFAULT_PATH)
  if(CeresShared_LIBRARY)
    # The shared library's real file is libceres.so.<version>: it must be the headers' version,
    # or the solver would run with another layout of its options than the one compiled in.
    file(REAL_PATH "${CeresShared_LIBRARY}" _ceres_real)
    get_filename_component(_ceres_real_name "${_ceres_real}" NAME)
    set(_ceres_expected_name
        "${CMAKE_SHARED_LIBRARY_PREFIX}ceres${CMAKE_SHARED_LIBRARY_SUFFIX}.${Ceres_VERSION}")
    if(NOT _ceres_real_name STREQUAL _ceres_expected_name)
      message(FATAL_ERROR "${CeresShared_LIBRARY} is ${_ceres_real_name}, not the headers' "
                          "${_ceres_expected_name}")
    endif()
  endif()
endif()

find_package_handle_standard_args(CeresShared
  REQUIRED_VARS CeresShared_LIBRARY Ceres_DIR
  VERSION_VAR Ceres_VERSION)

if(CeresShared_FOUND AND NOT TARGET CeresShared::ceres)
  set(CeresShared_VERSION ${Ceres_VERSION})
  get_target_property(_ceres_includes Ceres::ceres INTERFACE_INCLUDE_DIRECTORIES)
  get_target_property(_ceres_features Ceres::ceres INTERFACE_COMPILE_FEATURES)
  add_library(CeresShared::ceres SHARED IMPORTED)
  set_target_properties(CeresShared::ceres PROPERTIES
    IMPORTED_LOCATION "${CeresShared_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${_ceres_includes}"
    INTERFACE_COMPILE_FEATURES "${_ceres_features}"
    INTERFACE_LINK_LIBRARIES "glog::glog;Eigen3::Eigen;Threads::Threads")
endif()
