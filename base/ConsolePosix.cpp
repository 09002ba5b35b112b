#include "base/Console.h"

#include <unistd.h>

bool StandardErrorIsTerminal() {
    return isatty(2) != 0;
}
