#pragma once

#include <functional>

namespace ModGlobal {

// What a form with a record number does once the number box is left: the form's own steps.
struct RecordSteps {
    std::function<void()> showRecord;        // shows the record of the number typed
    std::function<void()> clearForNew;       // clears the boxes for a new record
    std::function<void(bool)> enableDetails; // opens (true) or locks (false) the detail boxes
};

// A number already recorded is consulted: consult mode, the details locked, its record shown.
// Any other starts a new record: consult mode off, the boxes cleared, the details open. While
// the form is recording the boxes keep what they hold (neither shown nor cleared).
void consultOrNew(bool known, bool recording, bool &consultMode, const RecordSteps &steps);

} // namespace ModGlobal
