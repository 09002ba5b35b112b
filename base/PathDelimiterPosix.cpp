/*
 * Gives POSIX builds a forward slash for the paths they display.
 */
#include "base/PathDelimiter.h"

char PathDelimiter() {
    return '/';
}
