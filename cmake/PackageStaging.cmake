# Run by cpack on its staging folder before it packs it: the package leaves
# out the install manifest, since the package manager keeps its own list.
file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_LUMETRA_MANIFEST}")
