// Checks the shape of printed reports without their values: for views whose numbers
// are arbitrary or not finite.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

inline const char* const PARALLEL_TITLES[6] = {"Paso 1 T  = ", "Paso 2 R  = ", "Paso 3 Sh = ",
                                               "Paso 4 T  = ", "Paso 4 S  = ",
                                               "Transformacion Total "};
inline const char* const PERSPECTIVE_TITLES[6] = {"Paso 1 T  = ", "Paso 2 R  = ",
                                                  "Paso 3 T  = ", "Paso 4 Sh = ",
                                                  "Paso 5 S  = ", "Transformacion Total "};

// What is wrong with text as exactly six reports with these titles, each of four rows
// of four "%f " values (numbers, nan or inf); empty if nothing.
inline std::string reportShapeProblem(const std::string& text, const char* const (&titles)[6])
{
    std::istringstream in(text);
    const std::string banner(40, '*');
    std::string line;
    int number = 0;
    auto expectLine = [&](const std::string& wanted) {
        return std::getline(in, line) && line == wanted;
    };
    for (const char* title : titles) {
        const std::string where = "report " + std::to_string(++number) + ": ";
        if (!expectLine(banner) || !expectLine(title) || !expectLine(banner) || !expectLine("")) {
            return where + "bad header line \"" + line + "\"";
        }
        for (int row = 0; row < 4; ++row) {
            if (!std::getline(in, line) || line.empty() || line.back() != ' ') {
                return where + "bad row \"" + line + "\"";
            }
            std::istringstream values(line);
            std::string value;
            int count = 0;
            while (values >> value) {
                char* end = nullptr;
                std::strtod(value.c_str(), &end);
                if (end == value.c_str() || *end != '\0') {
                    return where + "not a value: \"" + value + "\"";
                }
                ++count;
            }
            if (count != 4) {
                return where + "row of " + std::to_string(count) + " values: \"" + line + "\"";
            }
        }
    }
    if (std::getline(in, line)) {
        return "text after six reports: \"" + line + "\"";
    }
    return "";
}
