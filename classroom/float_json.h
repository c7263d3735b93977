#pragma once

// JSON whose numbers are floats, so that each value is written as the shortest text that
// reads back as the same float (28.2, not 28.200000762939453); keys stay in the order they
// are set. The JSON report uses it, and so does the page's core for what it hands to the
// page: one kind of JSON, compiled once into the page.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

using FloatJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                       std::int64_t, std::uint64_t, float>;
