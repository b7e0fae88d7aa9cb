#pragma once

// The VST2 interface definitions for the test host: Debian's fst headers in the
// copy made for hosts, whose speaker arrangement has room for eight speakers as
// plug-ins expect (cmake/ZeltVst2Headers.cmake).

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstddef>

static_assert (sizeof (VstSpeakerArrangement) >=
                   offsetof (VstSpeakerArrangement, speakers) + 8 * sizeof (VstSpeakerProperties),
               "the host needs the speaker arrangement with eight speakers");
static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties as the VST2 interface has them");
