// The key table: which key presses (down now, up in the previous period) become which
// actions, in table order. It only decides; the window carries the actions out.
// Key codes are GLFW's, named after a US layout.
#pragma once

#include <bitset>
#include <span>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace Orvanti {

using KeyState = std::bitset<GLFW_KEY_LAST + 1>;

enum class KeyActionKind {
    ManualCode,                // Code goes to the manual sequencer
    GenerateProceduralTexture, // key P, before its manual code
    ToggleParallel,            // Shift + grave accent
    ToggleStageBreakdown,      // grave accent
    Close,                     // Escape
    ToggleFullscreen,          // Alt + Enter
};

struct KeyAction {
    KeyActionKind Kind = KeyActionKind::ManualCode;
    int Code = 0;
    bool operator==(const KeyAction&) const = default;
};

class KeyboardHandler {
public:
    // Every key whose state the window has to sample each period (table keys and modifiers).
    static std::span<const int> WatchedKeys();

    // Appends this period's actions to `out` (cleared first) in table order; a key
    // can appear in several rows and then fires each of them.
    static void CollectActions(const KeyState& current, const KeyState& previous, std::vector<KeyAction>& out);
};

} // namespace Orvanti
