#pragma once

// The SQLite interface of the collations and functions (SqliteFunctions,
// SqliteConversions). Built into the program they call the library directly; built into
// the loadable extension (IMAESTROS_SQLITE_EXTENSION) the same code calls whatever SQLite
// loads it, through the routine table it hands over.
#ifdef IMAESTROS_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif
