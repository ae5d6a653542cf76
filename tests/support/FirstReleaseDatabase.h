#pragma once

#include <QString>

// An embedded database as a release before PRAGMA user_version recorded VKTEXT's order left it.
namespace testsupport {

// Runs `sql` on the SQLite file at `path` with VKTEXT comparing as that release's did
// (capitals of ASCII and Latin-1 folded, characters compared by code, blanks at the end
// aside), rebuilds every text index by that order and records version 0. Fails the test (and
// returns false) when a statement fails.
bool writeAsFirstRelease(const QString &path, const QString &sql);

} // namespace testsupport
