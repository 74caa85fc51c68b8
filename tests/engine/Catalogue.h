#pragma once

// The catalogue under the name the rendered-bytes table has always included
// it by; found before any other because it sits beside the tests.
#include "catalogue/Catalogue.h"
