// The reports of the built-in view as a reader works them out by hand: vrp (16, 0, 54),
// vpn (1, 0, 1), vup (0, 1, 0), prp (0, 25, 28.2), window (-20, 20, -5, 35), F -1, B -30.
#pragma once

#include <string>
#include <vector>

struct ExpectedReport {
    const char* title;
    const char* rows[4];  // each "a b c d " with its trailing space
};

// The exact bytes printMatrixReport writes for one report.
inline std::string reportText(const ExpectedReport& r)
{
    const std::string banner(40, '*');
    std::string text = banner + "\n" + r.title + "\n" + banner + "\n";
    for (const char* row : r.rows) {
        text += std::string("\n") + row;
    }
    return text + "\n";
}

inline std::string reportsText(const std::vector<ExpectedReport>& reports)
{
    std::string text;
    for (const ExpectedReport& r : reports) {
        text += reportText(r);
    }
    return text;
}

inline const ExpectedReport HOUSE_T1 = {"Paso 1 T  = ",
    {"1.000000 0.000000 0.000000 -16.000000 ", "0.000000 1.000000 0.000000 0.000000 ",
     "0.000000 0.000000 1.000000 -54.000000 ", "0.000000 0.000000 0.000000 1.000000 "}};
inline const ExpectedReport HOUSE_R = {"Paso 2 R  = ",
    {"0.707107 0.000000 -0.707107 0.000000 ", "0.000000 1.000000 0.000000 0.000000 ",
     "0.707107 0.000000 0.707107 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}};

// Kind 3, perspective followed by the division matrix: what every redraw prints.
inline const std::vector<ExpectedReport> HOUSE_KIND3 = {
    HOUSE_T1,
    HOUSE_R,
    {"Paso 3 T  = ",
     {"1.000000 0.000000 0.000000 0.000000 ", "0.000000 1.000000 0.000000 -25.000000 ",
      "0.000000 0.000000 1.000000 -28.200001 ", "0.000000 0.000000 0.000000 1.000000 "}},
    {"Paso 4 Sh = ",
     {"1.000000 0.000000 0.296296 0.000000 ", "0.000000 1.000000 -0.277778 0.000000 ",
      "0.000000 0.000000 1.000000 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
    {"Paso 5 S  = ",
     {"0.024227 0.000000 0.000000 0.000000 ", "0.000000 0.024227 0.000000 0.000000 ",
      "0.000000 0.000000 0.017182 0.000000 ", "0.000000 0.000000 0.000000 1.000000 "}},
    {"Transformacion Total ",
     {"0.022207 0.000000 -0.012055 0.093239 ", "-0.004759 0.024227 -0.004759 -0.082792 ",
      "0.012150 0.000000 0.012150 -1.335008 ", "-0.012150 0.000000 -0.012150 1.335008 "}},
};
