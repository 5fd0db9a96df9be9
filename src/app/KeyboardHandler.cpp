/*
 * Turns two snapshots of key state into an ordered list of actions. A table key fires only on its
 * rising edge, down in current and up in previous, while a modifier counts as held if either of
 * its keys is down in current. Keys are tested in a fixed sequence: F1–F3, the F4 variants,
 * F5–F12, P, the letter rows, then grave accent, Escape and Alt+Enter. The output follows that
 * sequence, not the order in which keys went down. WatchedKeys lists every key this code reads,
 * table keys and modifiers alike.
 */
#include "app/KeyboardHandler.h"

#include <array>

namespace Orvanti {

namespace {

// Rows that map a key straight to one manual code, in the order they are tested
// relative to each other; the special rows are placed between them below.
struct CodeRow {
    int Key;
    int Code;
};

constexpr std::array<CodeRow, 3> kFirstRows = {{{GLFW_KEY_F1, 3}, {GLFW_KEY_F2, 4}, {GLFW_KEY_F3, 5}}};
// F4 is special (modifier variants), then:
constexpr std::array<CodeRow, 8> kFunctionRows = {{
    {GLFW_KEY_F5, 7}, {GLFW_KEY_F6, 8}, {GLFW_KEY_F7, 9}, {GLFW_KEY_F8, 32},
    {GLFW_KEY_F9, 33}, {GLFW_KEY_F10, 51}, {GLFW_KEY_F11, 52}, {GLFW_KEY_F12, 53},
}};
// P is special (texture first), then:
constexpr std::array<CodeRow, 25> kLetterRows = {{
    {GLFW_KEY_Z, 55}, {GLFW_KEY_X, 56}, {GLFW_KEY_B, 57}, {GLFW_KEY_V, 58}, {GLFW_KEY_M, 59},
    {GLFW_KEY_C, 63}, {GLFW_KEY_T, 66}, {GLFW_KEY_O, 67}, {GLFW_KEY_I, 68}, {GLFW_KEY_F, 69},
    {GLFW_KEY_L, 70}, {GLFW_KEY_J, 71}, {GLFW_KEY_K, 72}, {GLFW_KEY_Y, 73}, {GLFW_KEY_U, 74},
    {GLFW_KEY_E, 75}, {GLFW_KEY_R, 76}, {GLFW_KEY_Q, 77}, {GLFW_KEY_N, 64}, {GLFW_KEY_H, 65},
    {GLFW_KEY_K, 60}, {GLFW_KEY_G, 61}, {GLFW_KEY_D, 62}, {GLFW_KEY_TAB, 30}, {GLFW_KEY_SPACE, 12},
}};

constexpr int kWatched[] = {
    GLFW_KEY_F1, GLFW_KEY_F2, GLFW_KEY_F3, GLFW_KEY_F4, GLFW_KEY_F5, GLFW_KEY_F6, GLFW_KEY_F7,
    GLFW_KEY_F8, GLFW_KEY_F9, GLFW_KEY_F10, GLFW_KEY_F11, GLFW_KEY_F12, GLFW_KEY_P, GLFW_KEY_Z,
    GLFW_KEY_X, GLFW_KEY_B, GLFW_KEY_V, GLFW_KEY_M, GLFW_KEY_C, GLFW_KEY_T, GLFW_KEY_O, GLFW_KEY_I,
    GLFW_KEY_F, GLFW_KEY_L, GLFW_KEY_J, GLFW_KEY_K, GLFW_KEY_Y, GLFW_KEY_U, GLFW_KEY_E, GLFW_KEY_R,
    GLFW_KEY_Q, GLFW_KEY_N, GLFW_KEY_H, GLFW_KEY_G, GLFW_KEY_D, GLFW_KEY_TAB, GLFW_KEY_SPACE,
    GLFW_KEY_GRAVE_ACCENT, GLFW_KEY_ESCAPE, GLFW_KEY_ENTER, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT,
    GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT,
};

} // namespace

std::span<const int> KeyboardHandler::WatchedKeys() { return kWatched; }

void KeyboardHandler::CollectActions(const KeyState& current, const KeyState& previous, std::vector<KeyAction>& out) {
    // Clearing first keeps last period's actions from carrying over.
    out.clear();
    // Edge test: a key held across both snapshots fires nothing.
    auto pressed = [&](int key) { return current[static_cast<size_t>(key)] && !previous[static_cast<size_t>(key)]; };
    auto held = [&](int a, int b) { return current[static_cast<size_t>(a)] || current[static_cast<size_t>(b)]; };
    auto code = [&](int c) { out.push_back({KeyActionKind::ManualCode, c}); };
    auto rows = [&](std::span<const CodeRow> table) {
        for (const CodeRow& row : table)
            if (pressed(row.Key)) code(row.Code);
    };
    const bool shift = held(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
    const bool ctrl = held(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
    const bool alt = held(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);

    rows(kFirstRows);
    // Shift alone gives 27, Ctrl alone 28, both 29 and neither 6; Alt plays no part here.
    if (pressed(GLFW_KEY_F4)) code(shift && ctrl ? 29 : shift ? 27 : ctrl ? 28 : 6);
    rows(kFunctionRows);
    // P emits the texture action before its manual code 54, matching the header's enum note.
    if (pressed(GLFW_KEY_P)) {
        out.push_back({KeyActionKind::GenerateProceduralTexture, 0});
        code(54);
    }
    // K appears in two rows, so one K press yields code 72 and then code 60.
    rows(kLetterRows);
    // Shift picks the parallel toggle over the stage breakdown; they never fire together.
    if (pressed(GLFW_KEY_GRAVE_ACCENT))
        out.push_back({shift ? KeyActionKind::ToggleParallel : KeyActionKind::ToggleStageBreakdown, 0});
    if (pressed(GLFW_KEY_ESCAPE)) out.push_back({KeyActionKind::Close, 0});
    // Enter does nothing unless an Alt key is held.
    if (pressed(GLFW_KEY_ENTER) && alt) out.push_back({KeyActionKind::ToggleFullscreen, 0});
}

} // namespace Orvanti
