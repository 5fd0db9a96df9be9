// Connects services that are built apart and meet only at start-up: the texture `text` op
// draws through the text service, the OBJ loader reads through the asset lookup.
#pragma once

namespace Orvanti {
// Idempotent; called once by the program before the first frame (and by tests that need it).
void WireServices();
} // namespace Orvanti
