# The Debian package (scripts/package.sh runs cpack with this configuration) and the `uninstall` target.
# The package installs into /usr whatever the build's own prefix, so the tests can package their build.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME repbreak)
set(CPACK_PACKAGE_VENDOR "RepBreak")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# cpack installs with DESTDIR at its staging folder and this prefix, so the files that name installed
# paths (the bus service, the desktop entry) name /usr.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "RepBreak developers <maintainers@repbreak.dev>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://repbreak.dev")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "micro-workouts while your AI coding tool generates")
# The extended description; cpack indents it and marks the empty line as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A tray application for developers who work with AI coding agents. When you
sit idle while the agent works (a terminal, an IDE or an AI app in front,
the agent's processes busy, no key for a few seconds) it offers a short
micro-workout in a small floating panel, with a notification.

It comes with LoadScout, a small service that the session bus starts on
demand and that measures the CPU the agent's processes use.")
# The libraries come from dpkg-shlibdeps; the rest is what the application loads or runs by name: Qt's
# platform plugins and the icon font of the panel; recommended, the session bus that starts LoadScout,
# Qt's Wayland platform and xdg-open for the help page.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "default-dbus-session-bus | dbus-session-bus, qt6-wayland, xdg-utils")
# gsettings enables the GNOME Shell extension; the AppIndicator extension gives GNOME a tray.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libglib2.0-bin, gnome-shell-extension-appindicator")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The Debian documents (packaging/debian) are a component of their own that only the package installs.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)

add_custom_target(uninstall COMMAND ${PROJECT_SOURCE_DIR}/scripts/uninstall.sh ${CMAKE_INSTALL_PREFIX}
                  COMMENT "Removing what the install put in ${CMAKE_INSTALL_PREFIX}" USES_TERMINAL)

# Last of the install rules: the list of what the install wrote, kept in the prefix for
# scripts/uninstall.sh, which may run long after the build tree is gone. A staged install (DESTDIR, as
# for the package) is a packager's, whose package manager keeps its own list.
install(CODE "set(repbreak_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
    set(repbreak_manifest "${CMAKE_INSTALL_PREFIX}/${repbreak_datadir}/repbreak/install-manifest.txt")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${repbreak_manifest}")
    list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES "\n" repbreak_manifest_text)
    file(WRITE "${repbreak_manifest}" "${repbreak_manifest_text}\n")
    message(STATUS "Installing: ${repbreak_manifest}")
  endif()
]])
