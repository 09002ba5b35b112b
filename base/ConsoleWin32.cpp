#include "base/Console.h"

#include <io.h>

bool StandardErrorIsTerminal() {
    return _isatty(2) != 0;
}
