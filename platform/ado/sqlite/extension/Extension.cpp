// The program's collations and functions (SqliteFunctions: VKTEXT, VKDATE, vkdate, like,
// the value conversions) as a loadable SQLite extension, so that the sqlite3 shell and
// other tools read and check an embedded database as the program does:
//
//     sqlite3 -cmd '.load /usr/local/lib/imaestros/imaestros-sqlite' suite.db 'PRAGMA integrity_check'

#include "platform/ado/sqlite/SqliteFunctions.h"

#include <sqlite3ext.h>

#include <dlfcn.h>

SQLITE_EXTENSION_INIT1

namespace {

// The optimisations the program's connections turn off (see SqliteFunctions). The routine
// table has no test control: it is asked of the process's SQLite only when that is the
// very library whose routines were handed over (a shell built with its own copy of SQLite
// keeps its optimisations).
void disableOptimizationsAsTheProgram(sqlite3 *db)
{
    using Version = const char *(*)();
    using TestControl = int (*)(int, ...);
    const auto version = reinterpret_cast<Version>(dlsym(RTLD_DEFAULT, "sqlite3_libversion"));
    const auto control = reinterpret_cast<TestControl>(dlsym(RTLD_DEFAULT, "sqlite3_test_control"));
    if (version && control && version == sqlite3_api->libversion)
        control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, ado::SqliteFunctions::kDisabledOptimizations);
}

int initialise(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = ado::SqliteFunctions::registerAll(db);
    if (rc != SQLITE_OK) {
        if (errorMessage)
            *errorMessage = sqlite3_mprintf("imaestros-sqlite: no se pudieron registrar las funciones (%d)", rc);
        return rc;
    }
    disableOptimizationsAsTheProgram(db);
    return SQLITE_OK;
}

} // namespace

// SQLite looks for sqlite3_extension_init first, then for the name it derives from the
// file's (imaestros-sqlite.so).
extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3 *db, char **errorMessage,
                                                                             const sqlite3_api_routines *api)
{
    return initialise(db, errorMessage, api);
}

extern "C" __attribute__((visibility("default"))) int sqlite3_imaestrossqlite_init(sqlite3 *db, char **errorMessage,
                                                                                   const sqlite3_api_routines *api)
{
    return initialise(db, errorMessage, api);
}
