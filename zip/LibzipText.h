#pragma once

#include <QString>

struct zip_error;

namespace ziplayer {

// libzip's error texts in Spanish: the operator never reads libzip's own (English) texts.
// `zipCode` is a ZIP_ER_* code; `detail` the errno or zlib code that goes with it (0: none).
QString libzipText(int zipCode, int detail = 0);
QString libzipText(const zip_error *error);

// A system error (errno) in Spanish, without depending on the machine's language.
QString systemErrorText(int errnum);

} // namespace ziplayer
