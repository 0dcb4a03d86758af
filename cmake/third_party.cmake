# libarchive, the reader of mods' downloaded archives (src/modarchive), as one target that every
# preset links: `marvenko_libarchive`.
# Natively it is Debian's libarchive-dev. For the Windows presets Debian has no MinGW build, so the
# configure step cross-builds a static one from Debian's source packages, with zlib, liblzma and
# bzip2 (scripts/third-party.sh), once per target under MARVENKO_THIRD_PARTY_DIR: a later configure,
# of this build folder or a new one, finds it there and builds nothing.
add_library(marvenko_libarchive INTERFACE)
if(WIN32)
  set(MARVENKO_THIRD_PARTY_DIR ${CMAKE_SOURCE_DIR}/build/third-party CACHE PATH
      "Where the Windows builds' static libarchive and its decompressors are built and kept")
  set(triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
  set(prefix ${MARVENKO_THIRD_PARTY_DIR}/${triple})
  if(NOT EXISTS ${prefix}/done)
    message(STATUS "Cross-building libarchive, zlib, liblzma and bzip2 for ${triple} (once, into ${prefix})")
  endif()
  execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/third-party.sh ${triple} ${MARVENKO_THIRD_PARTY_DIR}
                  RESULT_VARIABLE status ERROR_VARIABLE problem)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The static libarchive for ${triple} could not be built:\n${problem}")
  endif()
  target_include_directories(marvenko_libarchive SYSTEM INTERFACE ${prefix}/include)
  target_compile_definitions(marvenko_libarchive INTERFACE LIBARCHIVE_STATIC)
  # In the order the linker needs them: libarchive before the decompressors it calls.
  target_link_libraries(marvenko_libarchive INTERFACE ${prefix}/lib/libarchive.a ${prefix}/lib/liblzma.a
                        ${prefix}/lib/libbz2.a ${prefix}/lib/libz.a)
else()
  find_package(LibArchive 3.6)
  if(NOT LibArchive_FOUND)
    message(FATAL_ERROR "libarchive is missing: install Debian's libarchive-dev (scripts/deps.sh does)")
  endif()
  target_link_libraries(marvenko_libarchive INTERFACE LibArchive::LibArchive)
endif()
