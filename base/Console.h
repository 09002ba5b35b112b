// Whether standard error is a terminal (a console on Windows): progress
// lines that rewrite themselves go only there.
#pragma once

bool StandardErrorIsTerminal();
