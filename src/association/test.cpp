#include "association/test.h"

namespace qt {

double test(DRow) { return 0; }

}  // namespace qt
