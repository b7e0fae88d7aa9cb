# The VST2 interface definitions (Debian's fst-dev) in a folder of their own,
# laid out as <dest>/pluginterfaces/vst2.x/{aeffect.h,aeffectx.h,fst.h}, so
# that a build can see them without seeing the rest of /usr/include.
#
#   zelt_vst2_headers(<dest> [FOR_HOSTS])
#
# FOR_HOSTS: fst declares VstSpeakerArrangement's speakers as a flexible array,
# so its size covers no speaker; hosts (JUCE's VST2 hosting among them) and
# plug-ins built against the original interface expect room for eight, and a
# host that allocates fst's size and lets a plug-in fill it corrupts its heap.
# Hosts get a copy with eight speakers (the leading fields are unchanged).
# The plug-in only reads the arrangements a host passes it, and keeps fst's.
# Likewise fst's VstPinProperties ends at its eight-byte short label, where
# the original interface leaves 48 bytes to come: JUCE's VST2 wrapper writes
# a short label of eight characters and its terminating zero into it, one
# byte past the end of the structure that a host built against fst allocates.
# Hosts get the structure at its original size.

set(ZELT_FST_DIR /usr/include/pluginterfaces/fst CACHE PATH "Folder of the fst VST2 headers")

function(zelt_vst2_headers dest)
  cmake_parse_arguments(ARG "FOR_HOSTS" "" "" ${ARGN})

  if(NOT EXISTS "${ZELT_FST_DIR}/fst.h")
    message(FATAL_ERROR "The VST2 interface headers (Debian package fst-dev) are missing: ${ZELT_FST_DIR}")
  endif()

  file(READ "${ZELT_FST_DIR}/fst.h" header)
  if(ARG_FOR_HOSTS)
    set(flexible "t_fstSpeakerProperties speakers[];")
    string(FIND "${header}" "${flexible}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${ZELT_FST_DIR}/fst.h: the speaker arrangement has changed; check ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endif()
    string(REPLACE "${flexible}" "t_fstSpeakerProperties speakers[8];" header "${header}")
    set(shortLabel "char shortLabel[8];\n} FST_UNKNOWN(t_fstPinProperties);")
    string(FIND "${header}" "${shortLabel}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "${ZELT_FST_DIR}/fst.h: the pin properties have changed; check ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    endif()
    string(REPLACE "${shortLabel}" "char shortLabel[8];\n  char future[48];\n} FST_UNKNOWN(t_fstPinProperties);" header
                   "${header}")
  endif()

  set(folder "${dest}/pluginterfaces/vst2.x")
  set(wrapper "#pragma once\n#define FST2VST 1\n#include \"fst.h\"\n")
  # Written next to the destination and copied only when different, so that
  # configuring again does not make everything that includes them rebuild.
  file(WRITE "${folder}/fst.h.new" "${header}")
  file(WRITE "${folder}/aeffect.h.new" "${wrapper}")
  file(WRITE "${folder}/aeffectx.h.new" "${wrapper}")
  foreach(name fst.h aeffect.h aeffectx.h)
    configure_file("${folder}/${name}.new" "${folder}/${name}" COPYONLY)
    file(REMOVE "${folder}/${name}.new")
  endforeach()
endfunction()
