# The Debian package made from this build, unpacked and run.
add_test(NAME package.DebianPackageInstallsAndRuns
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package.DebianPackageInstallsAndRuns PROPERTIES TIMEOUT 600)

# The set-up script's deb-src entries, derived from a machine's own apt sources.
add_test(NAME package.DebSrcEntriesFollowTheMachinesSources
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/deb_src_test.sh ${PROJECT_SOURCE_DIR}/tools/deb-src.sh)
