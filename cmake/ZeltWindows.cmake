# Windows (MinGW-w64) specifics of the plug-in build: the image libraries that
# JUCE's PNG and JPEG loaders need, and the modules' link options. Included by
# plugin/CMakeLists.txt when MINGW is set.

# Debian's JUCE carries no zlib, libpng or libjpeg sources; zlib comes from
# libz-mingw-w64-dev, libpng and libjpeg-turbo are cross-built as static
# libraries into this folder by scripts/build-windows-deps.sh.
set(ZELT_WINDOWS_DEPS_PREFIX "" CACHE PATH
  "Folder with include/ and lib/ of the static libpng and libjpeg for Windows")
set(ZELT_MINGW_ZLIB "${CMAKE_FIND_ROOT_PATH}/lib/libz.a" CACHE FILEPATH "Static zlib for MinGW-w64")

function(zelt_windows_link_image_libraries target)
  set(prefix "${ZELT_WINDOWS_DEPS_PREFIX}")
  set(png "${prefix}/lib/libpng16.a")
  set(jpeg "${prefix}/lib/libjpeg.a")
  foreach(f "${prefix}/include/png.h" "${prefix}/include/jpeglib.h" "${prefix}/include/jpegint.h" "${png}"
            "${jpeg}" "${ZELT_MINGW_ZLIB}")
    if(NOT EXISTS "${f}")
      message(FATAL_ERROR "Missing ${f}: run scripts/build-windows-deps.sh, or set ZELT_WINDOWS_DEPS_PREFIX "
                          "to the folder it fills")
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${prefix}/include")
  target_link_libraries(${target} PUBLIC "${png}" "${jpeg}" "${ZELT_MINGW_ZLIB}")
endfunction()

# Release modules ship without the symbol table (a third of their size).
function(zelt_windows_module_properties)
  foreach(target ${ARGN})
    target_link_options(${target} PRIVATE $<$<CONFIG:Release>:-s>)
  endforeach()
endfunction()
