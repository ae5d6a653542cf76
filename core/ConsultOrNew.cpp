#include "ConsultOrNew.h"

namespace ModGlobal {

void consultOrNew(bool known, bool recording, bool &consultMode, const RecordSteps &steps)
{
    consultMode = known;
    if (known) {
        steps.enableDetails(false);
        if (!recording)
            steps.showRecord();
        return;
    }
    if (!recording)
        steps.clearForNew();
    steps.enableDetails(true);
}

} // namespace ModGlobal
