/*
 * Checks KeyboardHandler::CollectActions, which turns the key state of the current period and of
 * the previous period into an ordered list of actions. The helpers build key states from GLFW key
 * codes and call the handler with an empty previous state unless told otherwise, so every key
 * passed counts as newly pressed. The tests cover four things: the table of keys that each give
 * one manual code, and that each of those keys is in WatchedKeys; rows with more than one action
 * or with modifiers; firing on the press edge only; and the order of actions when several keys are
 * pressed in one period.
 */
#include "app/KeyboardHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace KeyboardHandlerTestFile {

using namespace Orvanti;

namespace {
// Sets one bit per key, with the GLFW key code as the bit index.
KeyState Keys(std::initializer_list<int> keys) {
    KeyState s;
    for (int k : keys) s.set(static_cast<size_t>(k));
    return s;
}

// A ManualCode action carries its number. Act builds the other kinds with a code of 0.
KeyAction Code(int c) { return {KeyActionKind::ManualCode, c}; }
KeyAction Act(KeyActionKind k) { return {k, 0}; }

// The previous state defaults to empty, which makes every key in down a fresh press.
std::vector<KeyAction> Press(std::initializer_list<int> down, std::initializer_list<int> before = {}) {
    std::vector<KeyAction> out;
    KeyboardHandler::CollectActions(Keys(down), Keys(before), out);
    return out;
}
} // namespace

TEST(KeyboardHandlerTest, EachKeyOfTheTableGivesItsCode) {
    struct Case {
        int Key;
        int Code;
    };
    // Each row pairs a key with the one manual code it gives when pressed alone.
    const Case cases[] = {
        {GLFW_KEY_F1, 3}, {GLFW_KEY_F2, 4}, {GLFW_KEY_F3, 5}, {GLFW_KEY_F4, 6}, {GLFW_KEY_F5, 7},
        {GLFW_KEY_F6, 8}, {GLFW_KEY_F7, 9}, {GLFW_KEY_F8, 32}, {GLFW_KEY_F9, 33}, {GLFW_KEY_F10, 51},
        {GLFW_KEY_F11, 52}, {GLFW_KEY_F12, 53}, {GLFW_KEY_Z, 55}, {GLFW_KEY_X, 56}, {GLFW_KEY_B, 57},
        {GLFW_KEY_V, 58}, {GLFW_KEY_M, 59}, {GLFW_KEY_C, 63}, {GLFW_KEY_T, 66}, {GLFW_KEY_O, 67},
        {GLFW_KEY_I, 68}, {GLFW_KEY_F, 69}, {GLFW_KEY_L, 70}, {GLFW_KEY_J, 71}, {GLFW_KEY_Y, 73},
        {GLFW_KEY_U, 74}, {GLFW_KEY_E, 75}, {GLFW_KEY_R, 76}, {GLFW_KEY_Q, 77}, {GLFW_KEY_N, 64},
        {GLFW_KEY_H, 65}, {GLFW_KEY_G, 61}, {GLFW_KEY_D, 62}, {GLFW_KEY_TAB, 30}, {GLFW_KEY_SPACE, 12},
    };
    const auto watched = KeyboardHandler::WatchedKeys();
    for (const Case& c : cases) {
        EXPECT_EQ(Press({c.Key}), std::vector<KeyAction>{Code(c.Code)}) << "key " << c.Key;
        // Each key in the table must also appear in the handler's WatchedKeys list.
        EXPECT_NE(std::find(watched.begin(), watched.end(), c.Key), watched.end()) << "key " << c.Key;
    }
}

TEST(KeyboardHandlerTest, SpecialRows) {
    using K = KeyActionKind;
    // K gives two codes, 72 and then 60, in that order, and P gives the texture action before code
    // 54.
    EXPECT_EQ(Press({GLFW_KEY_K}), (std::vector<KeyAction>{Code(72), Code(60)}));
    EXPECT_EQ(Press({GLFW_KEY_P}), (std::vector<KeyAction>{Act(K::GenerateProceduralTexture), Code(54)}));
    // With F4, Shift gives 27 instead of 6, Control gives 28, and both together give 29. The left
    // and right modifier keys count alike.
    EXPECT_EQ(Press({GLFW_KEY_F4, GLFW_KEY_LEFT_SHIFT}), std::vector<KeyAction>{Code(27)});
    EXPECT_EQ(Press({GLFW_KEY_F4, GLFW_KEY_RIGHT_CONTROL}), std::vector<KeyAction>{Code(28)});
    EXPECT_EQ(Press({GLFW_KEY_F4, GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_LEFT_CONTROL}), std::vector<KeyAction>{Code(29)});
    EXPECT_EQ(Press({GLFW_KEY_GRAVE_ACCENT}), std::vector<KeyAction>{Act(K::ToggleStageBreakdown)});
    // Shift switches grave from the stage breakdown to the parallel switch.
    EXPECT_EQ(Press({GLFW_KEY_GRAVE_ACCENT, GLFW_KEY_RIGHT_SHIFT}), std::vector<KeyAction>{Act(K::ToggleParallel)});
    EXPECT_EQ(Press({GLFW_KEY_ESCAPE}), std::vector<KeyAction>{Act(K::Close)});
    // Enter acts only while Alt is held, so plain Enter gives nothing.
    EXPECT_EQ(Press({GLFW_KEY_ENTER, GLFW_KEY_LEFT_ALT}), std::vector<KeyAction>{Act(K::ToggleFullscreen)});
    EXPECT_TRUE(Press({GLFW_KEY_ENTER}).empty());
    EXPECT_TRUE(Press({GLFW_KEY_KP_ENTER, GLFW_KEY_LEFT_ALT}).empty()); // keypad Enter is another key
}

TEST(KeyboardHandlerTest, FiresOnlyOnTheEdgeAndModifiersNeedNoEdge) {
    using K = KeyActionKind;
    // Held from the previous period: nothing.
    EXPECT_TRUE(Press({GLFW_KEY_F1}, {GLFW_KEY_F1}).empty());
    // Released: nothing.
    EXPECT_TRUE(Press({}, {GLFW_KEY_ESCAPE}).empty());
    // Alt held for a while, Enter newly pressed: fires.
    EXPECT_EQ(Press({GLFW_KEY_ENTER, GLFW_KEY_RIGHT_ALT}, {GLFW_KEY_RIGHT_ALT}),
              std::vector<KeyAction>{Act(K::ToggleFullscreen)});
    // Alt newly pressed while Enter is held: no edge on Enter, nothing.
    EXPECT_TRUE(Press({GLFW_KEY_ENTER, GLFW_KEY_LEFT_ALT}, {GLFW_KEY_ENTER}).empty());
}

TEST(KeyboardHandlerTest, SeveralKeysInOnePeriodActInTableOrder) {
    using K = KeyActionKind;
    // The keys are passed in one order but acted on in the handler's table order: F1 gives 3, F12
    // gives 53, P gives the texture action and 54, D gives 62, Space gives 12, and Escape comes
    // last with Close.
    const auto got = Press({GLFW_KEY_ESCAPE, GLFW_KEY_SPACE, GLFW_KEY_F1, GLFW_KEY_P, GLFW_KEY_D, GLFW_KEY_F12});
    EXPECT_EQ(got, (std::vector<KeyAction>{Code(3), Code(53), Act(K::GenerateProceduralTexture), Code(54), Code(62),
                                           Code(12), Act(K::Close)}));
}

} // namespace KeyboardHandlerTestFile
