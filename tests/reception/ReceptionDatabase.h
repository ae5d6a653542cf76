#pragma once

#include "tests/support/SuiteDatabase.h"

// The reception's tests run on the suite's database (see SuiteDatabase.h): the whole schema,
// gDB connected to it, a scripted operator and a program folder of their own.
using ReceptionDatabaseTest = testsupport::SuiteDatabaseTest;
