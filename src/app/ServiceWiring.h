// Connects services that are built apart and meet only at start-up: the texture `text` op
// draws through the text service, the OBJ loader and timelines read through the asset lookup.
#pragma once

namespace Orvanti::Sequencing::Timeline {
struct TimelineServices;
}

namespace Orvanti {
// Idempotent; called once by the program before the first frame (and by tests that need it).
void WireServices();

// A timeline reads through the asset lookup; a relative root path names a file in the assets
// tree (not the working folder), so its includes and soundtrack resolve against that folder.
Sequencing::Timeline::TimelineServices AssetTimelineServices();
} // namespace Orvanti
