# The Debian package, ketrano_<version>_<arch>.deb, built by `cpack` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (scripts/package does all of it).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ketrano)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KETRANO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "current-voltage characteristic of a solar cell")
# Continuation lines of a Debian description; CPack indents them by one space.
set(CPACK_PACKAGE_DESCRIPTION [[Ketrano computes the current-voltage characteristic of an illuminated solar
cell described by the one-diode model with series and shunt resistance,
draws it on a chart and derives the open-circuit voltage, short-circuit
current, maximum power, fill factor, efficiency and the slopes near open
circuit and short circuit. The window is in Japanese.
.
The same computation runs without a window in the command-line tool
ketrano-cli, which writes a summary, JSON, CSV or the chart as a PNG file
and runs batches of cells from a CSV file. The Python package ketrano runs
it on NumPy arrays and pandas frames, and on Dask clusters.]])
set(CPACK_STRIP_FILES ON)
# Directories as root creates them, whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Everything a plain install gets, plus the Debian copyright and changelog (data/CMakeLists.txt).
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KETRANO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KETRANO_HOMEPAGE}")
# Libraries from dpkg-shlibdeps; the fonts the window falls back to, and Qt's translations that
# put its dialogs into Japanese (qtbase_ja.qm), are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
# The Python package: its extension is built for one Python version; pandas and Dask only for
# figures_frame and ketrano.dask.
if(TARGET ketrano_python)
  math(EXPR KETRANO_PYTHON_NEXT_MINOR "${Python3_VERSION_MINOR} + 1")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
    ", python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})"
    ", python3 (<< ${Python3_VERSION_MAJOR}.${KETRANO_PYTHON_NEXT_MINOR}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-pandas, python3-dask, python3-distributed")
endif()

include(CPack)
