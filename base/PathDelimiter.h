// The separator of the platform's own paths: what paths shown to the user
// are built with ('\' on Windows, '/' elsewhere; the OS seam takes both).
#pragma once

char PathDelimiter();
