// Key sequences for the explorer's tests, written compactly: a printable character is
// itself, and <Tab>, <S-Tab>, <Up>, <S-Up>, <Down>, <S-Down>, <Left>, <Right>, <Enter>,
// <BS> and <Esc> are the named keys, e.g. "<Tab><Tab>12.5<Enter>k".
#pragma once

#include "explorer_state.h"

#include <cstring>
#include <string>
#include <vector>

inline std::vector<KeyPress> keysOf(const std::string& text)
{
    const struct {
        const char* name;
        KeyPress key;
    } NAMED[] = {{"<Tab>", {Key::Tab, 0, false}},        {"<S-Tab>", {Key::ShiftTab, 0, true}},
                 {"<Up>", {Key::Up, 0, false}},          {"<S-Up>", {Key::Up, 0, true}},
                 {"<Down>", {Key::Down, 0, false}},      {"<S-Down>", {Key::Down, 0, true}},
                 {"<Left>", {Key::Left, 0, false}},      {"<Right>", {Key::Right, 0, false}},
                 {"<Enter>", {Key::Enter, 0, false}},    {"<BS>", {Key::Backspace, 0, false}},
                 {"<Esc>", {Key::Escape, 0, false}}};
    std::vector<KeyPress> keys;
    for (size_t i = 0; i < text.size();) {
        bool found = false;
        for (const auto& n : NAMED) {
            if (text.compare(i, std::strlen(n.name), n.name) == 0) {
                keys.push_back(n.key);
                i += std::strlen(n.name);
                found = true;
                break;
            }
        }
        if (!found) keys.push_back({Key::Character, text[i++], false});
    }
    return keys;
}

inline std::string repeatKeys(const std::string& keys, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += keys;
    return all;
}
