# Install rules, a CMake package config and a pkg-config file, so that
# another project can find the libraries.
include(CMakePackageConfigHelpers)

# Each install belongs to a component, one a Debian package
# (packaging/CMakeLists.txt): a library each, and "dev" for what a build
# against them needs.
install(TARGETS tolvcomm EXPORT tolvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libtolvcomm NAMELINK_COMPONENT dev)
install(TARGETS tolvprobe EXPORT tolvTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libtolvprobe NAMELINK_COMPONENT dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tolvcomm ${PROJECT_SOURCE_DIR}/include/tolvprobe
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT tolvTargets NAMESPACE tolv:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tolv COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tolvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tolvConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tolv)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tolvConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tolvConfig.cmake ${PROJECT_BINARY_DIR}/tolvConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tolv COMPONENT dev)

foreach(library tolvcomm tolvprobe)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${library}.pc.in ${PROJECT_BINARY_DIR}/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()
