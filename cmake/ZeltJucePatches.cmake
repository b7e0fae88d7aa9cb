# Debian's JUCE, with our fixes to its plug-in wrappers.
#
# Debian's JUCE stays the dependency: at configure time the module folders that
# a fix touches are copied from JUCE_MODULES_DIR into the build tree, the patch
# files in cmake/juce-patches/ are applied to the copies in name order (each
# says at its top what it fixes), and the JUCE targets that find_package(JUCE)
# made are pointed at the copies:
#
#   - the module sources of the copied modules (the module targets and the
#     plug-in wrapper targets such as juce_audio_plugin_client_VST3) come from
#     the copies;
#   - every JUCE module puts the copies' folder in front of JUCE_MODULES_DIR on
#     the include path, so <juce_audio_processors/...> means the copy for the
#     plug-in, its wrappers, the tests and the benchmarks alike.
#
# A patch that does not apply stops the configuration. The copies are made
# again when a patch, the list of modules or JUCE's version changes.
#
# Included by the top-level CMakeLists.txt right after find_package(JUCE).

set(ZELT_JUCE_PATCHED_MODULES juce_audio_plugin_client juce_audio_processors)
set(ZELT_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
set(ZELT_JUCE_PATCHED_DIR "${CMAKE_BINARY_DIR}/juce-patched/modules")

function(_zelt_copy_and_patch_juce_modules)
  file(GLOB patches CONFIGURE_DEPENDS "${ZELT_JUCE_PATCHES_DIR}/*.patch")
  list(SORT patches)
  if(NOT patches)
    message(FATAL_ERROR "No JUCE patches found in ${ZELT_JUCE_PATCHES_DIR}")
  endif()
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

  # What the copies depend on; they are made again when any of it changes.
  set(fingerprint "${JUCE_VERSION};${JUCE_MODULES_DIR};${ZELT_JUCE_PATCHED_MODULES}")
  foreach(patch IN LISTS patches)
    file(SHA256 "${patch}" hash)
    string(APPEND fingerprint ";${patch}=${hash}")
  endforeach()
  string(SHA256 fingerprint "${fingerprint}")

  set(stamp "${ZELT_JUCE_PATCHED_DIR}/../patched.stamp")
  if(EXISTS "${stamp}" AND IS_DIRECTORY "${ZELT_JUCE_PATCHED_DIR}")
    file(READ "${stamp}" previous)
    if(previous STREQUAL fingerprint)
      return()
    endif()
  endif()

  find_program(ZELT_PATCH_PROGRAM patch)
  if(NOT ZELT_PATCH_PROGRAM)
    message(FATAL_ERROR "GNU patch is needed to apply ${ZELT_JUCE_PATCHES_DIR} (Debian package patch)")
  endif()

  message(STATUS "Copying and patching JUCE modules: ${ZELT_JUCE_PATCHED_MODULES}")
  file(REMOVE_RECURSE "${ZELT_JUCE_PATCHED_DIR}" "${stamp}")
  file(MAKE_DIRECTORY "${ZELT_JUCE_PATCHED_DIR}")
  foreach(module IN LISTS ZELT_JUCE_PATCHED_MODULES)
    if(NOT IS_DIRECTORY "${JUCE_MODULES_DIR}/${module}")
      message(FATAL_ERROR "JUCE module ${module} not found in ${JUCE_MODULES_DIR}")
    endif()
    file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${ZELT_JUCE_PATCHED_DIR}")
  endforeach()

  foreach(patch IN LISTS patches)
    execute_process(
      COMMAND "${ZELT_PATCH_PROGRAM}" -p1 --batch --forward --no-backup-if-mismatch --reject-file=-
              -d "${ZELT_JUCE_PATCHED_DIR}" -i "${patch}"
      RESULT_VARIABLE result
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "The JUCE patch ${patch} does not apply to ${JUCE_MODULES_DIR} "
                          "(JUCE ${JUCE_VERSION}):\n${output}")
    endif()
  endforeach()

  file(WRITE "${stamp}" "${fingerprint}")
endfunction()

# Replaces the original folder of each patched module by the copy's in a list property.
function(_zelt_redirect_property target property)
  get_target_property(value ${target} ${property})
  if(NOT value)
    return()
  endif()
  set(redirected "${value}")
  foreach(module IN LISTS ZELT_JUCE_PATCHED_MODULES)
    string(REPLACE "${JUCE_MODULES_DIR}/${module}/" "${ZELT_JUCE_PATCHED_DIR}/${module}/" redirected "${redirected}")
  endforeach()
  if(NOT redirected STREQUAL value)
    set_target_properties(${target} PROPERTIES ${property} "${redirected}")
    set_property(GLOBAL APPEND PROPERTY _zelt_juce_redirected_sources "${target}")
  endif()
endfunction()

function(_zelt_point_juce_at_patched_modules)
  get_property(modules GLOBAL PROPERTY _juce_module_names)
  set(targets ${modules} juce_audio_plugin_client_utils)
  foreach(kind AU AUv3 AAX LV2 Standalone Unity VST VST3)
    list(APPEND targets juce_audio_plugin_client_${kind})
  endforeach()

  foreach(target IN LISTS targets)
    if(TARGET ${target})
      _zelt_redirect_property(${target} INTERFACE_SOURCES)
      _zelt_redirect_property(${target} INTERFACE_JUCE_MODULE_SOURCES)
      _zelt_redirect_property(${target} INTERFACE_JUCE_MODULE_HEADERS)
    endif()
  endforeach()

  # The copies' folder in front of JUCE's on every module's include path.
  foreach(module IN LISTS modules)
    get_target_property(dirs ${module} INTERFACE_INCLUDE_DIRECTORIES)
    list(FIND dirs "${JUCE_MODULES_DIR}" index)
    if(index EQUAL -1)
      message(FATAL_ERROR "JUCE module target ${module} does not include ${JUCE_MODULES_DIR}; "
                          "check ${CMAKE_CURRENT_FUNCTION_LIST_FILE} against this JUCE")
    endif()
    list(INSERT dirs ${index} "${ZELT_JUCE_PATCHED_DIR}")
    set_target_properties(${module} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
  endforeach()

  # Each wrapper and module that was copied must now build from the copy.
  get_property(redirected GLOBAL PROPERTY _zelt_juce_redirected_sources)
  foreach(target juce_audio_processors juce_audio_plugin_client_VST3 juce_audio_plugin_client_VST)
    if(NOT target IN_LIST redirected)
      message(FATAL_ERROR "The sources of JUCE target ${target} were not redirected to ${ZELT_JUCE_PATCHED_DIR}; "
                          "check ${CMAKE_CURRENT_FUNCTION_LIST_FILE} against this JUCE")
    endif()
  endforeach()
endfunction()

_zelt_copy_and_patch_juce_modules()
_zelt_point_juce_at_patched_modules()
