// The views of examples/house.view, oblique.view and above.view, as the tests use them.
#pragma once

#include "viewing.h"

namespace example_views {

const ViewSpec HOUSE = {{16, 0, 54}, {1, 0, 1}, {0, 1, 0}, {0, 25, 28.2f},
                        {-20, 20, -5, 35}, -1, -30};
const ViewSpec OBLIQUE = {{0, 0, 54}, {0, 0, 1}, {0, 1, 0}, {-10, -10, 24},
                          {-14, 18, -14, 18}, 1, -26};
const ViewSpec ABOVE = {{8, 16, 42}, {0, 1, 0}, {0, 0, -1}, {0, 0, 40}, {-12, 12, -16, 16}, 1, -20};

}  // namespace example_views
