#include "hotkey/key_positions.h"

#include <array>

namespace quillet {

namespace {

struct Position {
    std::uint16_t keyCode;  // virtual key code
    std::uint8_t evdev;     // Linux input event code (KEY_*)
};

// The 36 named keys and Escape.
constexpr std::array<Position, 37> kPositions = {{
    {0, 30},   // a   KEY_A
    {11, 48},  // b   KEY_B
    {8, 46},   // c   KEY_C
    {2, 32},   // d   KEY_D
    {14, 18},  // e   KEY_E
    {3, 33},   // f   KEY_F
    {5, 34},   // g   KEY_G
    {4, 35},   // h   KEY_H
    {34, 23},  // i   KEY_I
    {38, 36},  // j   KEY_J
    {40, 37},  // k   KEY_K
    {37, 38},  // l   KEY_L
    {46, 50},  // m   KEY_M
    {45, 49},  // n   KEY_N
    {31, 24},  // o   KEY_O
    {35, 25},  // p   KEY_P
    {12, 16},  // q   KEY_Q
    {15, 19},  // r   KEY_R
    {1, 31},   // s   KEY_S
    {17, 20},  // t   KEY_T
    {32, 22},  // u   KEY_U
    {9, 47},   // v   KEY_V
    {13, 17},  // w   KEY_W
    {7, 45},   // x   KEY_X
    {16, 21},  // y   KEY_Y
    {6, 44},   // z   KEY_Z
    {29, 11},  // 0   KEY_0
    {18, 2},   // 1   KEY_1
    {19, 3},   // 2   KEY_2
    {20, 4},   // 3   KEY_3
    {21, 5},   // 4   KEY_4
    {23, 6},   // 5   KEY_5
    {22, 7},   // 6   KEY_6
    {26, 8},   // 7   KEY_7
    {28, 9},   // 8   KEY_8
    {25, 10},  // 9   KEY_9
    {53, 1},   // Escape KEY_ESC
}};

constexpr std::uint8_t kEvdevToX = 8;

}  // namespace

std::optional<std::uint8_t> xKeycodeForKeyCode(std::uint16_t keyCode) {
    for (const auto& p : kPositions)
        if (p.keyCode == keyCode) return static_cast<std::uint8_t>(p.evdev + kEvdevToX);
    return std::nullopt;
}

std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode) {
    for (const auto& p : kPositions)
        if (std::uint32_t{p.evdev} + kEvdevToX == xKeycode) return p.keyCode;
    return std::nullopt;
}

}  // namespace quillet
