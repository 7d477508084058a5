// The PC keyboard's scan codes (set 1), named once: the BIOS reads them, the front ends and the
// scripted keyboard send them.
#pragma once

#include <cstdint>

namespace machine::scan_code {

constexpr uint8_t EXTENDED_PREFIX = 0xE0;  // before the codes of the grey cursor keys and the like
constexpr uint8_t BREAK_BIT = 0x80;        // set in the code sent when a key is released

constexpr uint8_t ESCAPE = 0x01;
constexpr uint8_t DIGIT_1 = 0x02;  // 1..9 follow in order, then 0
constexpr uint8_t DIGIT_0 = 0x0B;
constexpr uint8_t MINUS = 0x0C;
constexpr uint8_t EQUALS = 0x0D;
constexpr uint8_t BACKSPACE = 0x0E;
constexpr uint8_t TAB = 0x0F;
constexpr uint8_t ENTER = 0x1C;  // extended: the keypad's Enter
constexpr uint8_t CTRL = 0x1D;   // extended: the right Ctrl
constexpr uint8_t LEFT_SHIFT = 0x2A;
constexpr uint8_t RIGHT_SHIFT = 0x36;
constexpr uint8_t ALT = 0x38;
constexpr uint8_t SPACE = 0x39;
constexpr uint8_t F1 = 0x3B;  // F1..F10 follow in order
constexpr uint8_t UP = 0x48;  // the cursor keys, extended on the grey block
constexpr uint8_t LEFT = 0x4B;
constexpr uint8_t RIGHT = 0x4D;
constexpr uint8_t DOWN = 0x50;

// The character the BIOS reports for each unshifted key (0 where the key has none).
constexpr char ASCII[0x3A] = {0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '-', '=',  8,
                              9,   'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p',  '[', ']', 13,   0,
                              'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',
                              'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',  0,   ' '};

}  // namespace machine::scan_code
