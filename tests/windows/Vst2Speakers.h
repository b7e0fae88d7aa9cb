#pragma once

// The VST2 interface definitions for the test host: Debian's fst headers, with
// the speaker arrangement as hosts really allocate it. fst declares its
// `speakers` member as a flexible array, so sizeof (VstSpeakerArrangement)
// covers no speaker at all; plug-ins and hosts built against the original
// interface expect room for eight. A host that allocates fst's size and lets
// the plug-in fill it corrupts its heap.

#define FST_DONT_DEPRECATE_UNKNOWN 1
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstddef>

namespace zelt::winhost
{

struct HostSpeakerArrangement
{
    VstInt32 type = kSpeakerArrEmpty;
    VstInt32 numChannels = 0;
    VstSpeakerProperties speakers[8] = {};
};

static_assert (offsetof (HostSpeakerArrangement, speakers) == offsetof (VstSpeakerArrangement, speakers),
               "the corrected arrangement keeps fst's layout up to the speakers");
static_assert (sizeof (VstSpeakerProperties) == 112, "speaker properties as the VST2 interface has them");

} // namespace zelt::winhost
